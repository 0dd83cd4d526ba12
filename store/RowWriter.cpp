/*
 * Writes a query's changed rows back to the table its statement names, as INSERT, UPDATE and
 * DELETE statements with positional bindings. insert keeps one prepared statement and builds it
 * again only when the row's assigned columns differ from the last row's. The dialect decides
 * whether that statement is a SqliteStatement or a QSqlQuery. update and remove build a WHERE
 * condition through locateCondition and pass it to execOnOneRow. That helper refuses any outcome
 * other than exactly one changed row. Failures are thrown as DatabaseError, many of them prefixed
 * with the query name through fail.
 */
#include "RowWriter.h"

#include "DatabaseError.h"
#include "EngineError.h"
#include "SqlDialect.h"
#include "SqliteStatement.h"

#include <QSqlDriver>

#include <algorithm>

namespace {

// Runs a statement that must change exactly one row of the table.
// Outside a batch it opens a transaction of its own, so that a statement that would change
// several rows is undone.
void execOnOneRow(QSqlDatabase& db, const QString& text, const QVariantList& bindings, const QString& notFound,
                  bool withinBatch)
{
    // A transaction is attempted only outside a batch. If the engine refuses to begin one, the
    // statement still runs, but nothing is rolled back or committed here.
    const bool ownTransaction = !withinBatch && db.transaction();
    QSqlQuery query(db);
    // A failed prepare is carried in ok, so exec is skipped and the query's error is reported
    // through the same branch.
    bool ok = query.prepare(text);
    for (const QVariant& value : bindings)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok) {
        // The error is taken from the query before any rollback, so the thrown error is the
        // statement's own.
        const DatabaseError error = engineError(query);
        if (ownTransaction)
            db.rollback();
        throw error;
    }
    // Any count other than 1 is refused, whether zero or a count the driver reports as negative.
    const int changed = query.numRowsAffected();
    // The query is finished before the rollback or commit, so no active statement is left on the
    // connection as the transaction ends.
    query.finish();
    if (changed != 1) {
        if (ownTransaction)
            db.rollback();
        // For example, an UPDATE whose condition matched 3 rows throws "3 rows match the row to be
        // written; none was changed". Outside a batch the change has already been undone; within a
        // batch the caller must roll back.
        throw DatabaseError(changed == 0 ? notFound
                                         : QStringLiteral("%1 rows match the row to be written; "
                                                          "none was changed")
                                               .arg(changed));
    }
    // A commit that fails is reported from the connection's own error.
    if (ownTransaction && !db.commit())
        throw engineError(db);
}

} // namespace

// Only references are kept, so the database, dialect, query name and rows must all outlive the
// writer.
RowWriter::RowWriter(QSqlDatabase& db, const SqlDialect& dialect, const QString& queryName, RecordRows& rows)
    : db_(db)
    , dialect_(dialect)
    , queryName_(queryName)
    , rows_(rows)
{
}

RowWriter::~RowWriter() = default;

void RowWriter::fail(const QString& message) const
{
    // For example, query name q and message m give "q: m".
    throw DatabaseError(queryName_ + QStringLiteral(": ") + message);
}

// The table of the statement as it was opened.
const QString& RowWriter::table() const
{
    // Without a table, every write fails here before any SQL is built.
    if (!rows_.table)
        fail(QStringLiteral("The statement names no table to write to"));
    return *rows_.table;
}

QVariant RowWriter::insert(const HeldRow& row)
{
    const QBitArray& assigned = row.state->assigned;
    const int count = int(rows_.columns.size());
    // The cached statement is reused while the assigned-column bits equal those of the previous
    // row. A differing set, or no statement yet, rebuilds the SQL and the cached asksInsertedId_
    // answer together.
    if ((!insert_ && !sqliteInsert_) || insertColumns_ != assigned) {
        QStringList names;
        QStringList marks;
        for (int c = 0; c < count; ++c) {
            if (assigned.testBit(c)) {
                names.append(rows_.columns[c].name);
                marks.append(QStringLiteral("?"));
            }
        }
        // With no assigned column, DEFAULT VALUES lets the table fill every column. Otherwise,
        // columns 0 and 2 named a and c give "INSERT INTO t (a,c) VALUES (?,?)".
        const QString text = names.isEmpty()
                                 ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table())
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table(), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        insertColumns_ = assigned;
        asksInsertedId_ = asksInsertedId(assigned);
        // Both statements are cleared, so after this block only the one for the current dialect
        // exists.
        sqliteInsert_.reset();
        insert_.reset();
        if (!dialect_.throughOdbc()) {
            sqliteInsert_ = std::make_unique<SqliteStatement>(db_, text);
        } else {
            insert_.emplace(db_);
            if (!insert_->prepare(text))
                throw engineError(*insert_);
        }
    }
    // Positions count assigned columns only, so the n-th '?' receives the value of the n-th
    // assigned column, in the same order the names were built.
    const auto bindAssigned = [&](auto&& bind) {
        int position = 0;
        for (int c = 0; c < count; ++c) {
            if (assigned.testBit(c))
                bind(position++, c);
        }
    };
    if (sqliteInsert_) {
        SqliteStatement& statement = *sqliteInsert_;
        bindAssigned([&](int position, int c) {
            if (const std::optional<QLatin1StringView> text = row.values.latin1View(c))
                statement.bindLatin1(position, *text);
            else
                statement.bind(position, row.values.at(c));
        });
        statement.run();
    } else {
        QSqlQuery& query = *insert_;
        bindAssigned([&](int position, int c) { query.bindValue(position, row.values.at(c)); });
        if (!query.exec())
            throw engineError(query);
    }
    // When no generated key is wanted, an invalid QVariant is returned without asking the engine.
    if (!asksInsertedId_)
        return {};
    return sqliteInsert_ ? sqliteInsert_->lastInsertId() : insert_->lastInsertId();
}

// The engine is asked only when the row left its key to the database: PostgreSQL answers with
// the session's last sequence value, and fails (with a warning) where none was used. The answer
// holds for every row that sets the same columns.
bool RowWriter::asksInsertedId(const QBitArray& assigned)
{
    // A rowid column among the rows means the new rowid is always asked for, whichever columns the
    // row set.
    if (rows_.rowidColumn >= 0)
        return true;
    const QStringList& keys = rows_.keyColumns(db_, table());
    // A single last-insert id can fill only a one-column key, and only when the driver offers the
    // feature.
    if (keys.size() != 1 || !db_.driver()->hasFeature(QSqlDriver::LastInsertId))
        return false;
    for (int c = 0; c < int(rows_.columns.size()); ++c) {
        // Names are compared case-insensitively. The id is asked for only when the row left that
        // key column unassigned.
        if (rows_.columns[c].name.compare(keys.first(), Qt::CaseInsensitive) == 0 && !assigned.testBit(c))
            return true;
    }
    return false;
}

void RowWriter::update(const HeldRow& row, bool withinBatch)
{
    // Only the columns the row assigned are written; a row with none returns without touching the
    // database.
    QStringList sets;
    QVariantList bindings;
    for (int c = 0; c < int(rows_.columns.size()); ++c) {
        if (row.assigned(c)) {
            sets.append(rows_.columns[c].name + QStringLiteral(" = ?"));
            bindings.append(row.values.at(c));
        }
    }
    if (sets.isEmpty())
        return;
    // The condition is built after the SET values, so its bindings follow them in the same order
    // as the '?' marks in the text.
    const QString condition = locateCondition(row, true, bindings);
    execOnOneRow(db_,
                 QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table(), sets.join(QStringLiteral(", ")), condition),
                 bindings,
                 QStringLiteral("Row cannot be located for updating. Some values may have been "
                                "changed since it was last read."),
                 withinBatch);
}

void RowWriter::remove(const HeldRow& row, bool withinBatch)
{
    QVariantList bindings;
    // Without changed columns, the row is located only by its rowid, its key or all the values it
    // was read with.
    const QString condition = locateCondition(row, false, bindings);
    execOnOneRow(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table(), condition), bindings,
                 QStringLiteral("Row cannot be located for deleting. Some values may have been "
                                "changed since it was last read."),
                 withinBatch);
}

// Finds the row by its rowid or key (and, for an update, the columns it changes) or, in a table
// without either, by all the values it was read with.
QString RowWriter::locateCondition(const HeldRow& row, bool withChangedColumns, QVariantList& bindings)
{
    const int columnCount = int(rows_.columns.size());
    QStringList terms;
    std::vector<int> locating;
    // The rowid is used only when this row holds a non-null one; otherwise the key is tried.
    if (rows_.rowidColumn >= 0 && !row.values.at(rows_.rowidColumn).isNull()) {
        terms.append(dialect_.rowIdColumn() + QStringLiteral(" = ?"));
        bindings.append(row.values.at(rows_.rowidColumn));
    } else {
        for (const QString& key : rows_.keyColumns(db_, table())) {
            const int c = rows_.columnIndex(key);
            // A key column that is missing from the query, unknown in this row, or read as NULL
            // drops the whole key, because a partial key need not single out one row.
            if (c < 0 || !row.known(c) || row.original(c).isNull()) {
                locating.clear();
                break;
            }
            locating.push_back(c);
        }
    }
    // With neither a rowid nor a full key, every known column locates the row. For example, known
    // columns a and b read as 1 and NULL give "a = ? AND b IS NULL" with 1 bound.
    if (terms.isEmpty() && locating.empty()) {
        for (int c = 0; c < columnCount; ++c) {
            if (row.known(c))
                locating.push_back(c);
        }
    } else if (withChangedColumns) {
        // As optimistic locking does: a change that someone else made to the same columns
        // since the row was read leaves no row to update, instead of being overwritten.
        for (int c = 0; c < columnCount; ++c) {
            // Changed columns that are already among the key columns are not added twice.
            if (row.assigned(c) && row.known(c) && std::find(locating.begin(), locating.end(), c) == locating.end())
                locating.push_back(c);
        }
    }
    for (int c : locating) {
        // A NULL read value is matched with IS NULL, because "= NULL" never matches a row.
        if (row.original(c).isNull()) {
            terms.append(rows_.columns[c].name + QStringLiteral(" IS NULL"));
        } else {
            terms.append(rows_.columns[c].name + QStringLiteral(" = ?"));
            bindings.append(row.original(c));
        }
    }
    // This is reached only when there is no rowid and no column of the row is known.
    if (terms.isEmpty())
        fail(QStringLiteral("Row cannot be located for updating"));
    return terms.join(QStringLiteral(" AND "));
}
