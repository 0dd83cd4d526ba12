/*
 * Builds, prepares and runs the SQL of a punch on one database, asking SqlDialect for the parts
 * that differ between engines. Statements are looked up in prepared_ by purpose, table and column
 * names, and prepared from their text only the first time. They are kept in a deque, so references
 * handed out stay valid as more are added. A punch calls begin, then findDayRow, then append or
 * edit (a shift append first reads firstShiftDefinition), then commit or rollBack.
 * begunByStatement_ records whether the transaction is a dialect statement or the driver's own.
 */
#include "PunchStatements.h"

#include "DatabaseError.h"
#include "EngineError.h"
#include "Tables.h"

#include <QSqlDriver>
#include <QSqlRecord>

#include <algorithm>

namespace {

// A table that holds one row per employee and day, and the columns that find the day's row.
struct DayTableNames {
    QString name;
    QString employeeColumn;
    QString dayColumn;
};

const DayTableNames& namesOf(DayTable table)
{
    static const DayTableNames shift{QStringLiteral("clock"), QStringLiteral("clock_emp"),
                                     QStringLiteral("clock_dat1")};
    static const DayTableNames overtime{QStringLiteral("pre_over"), QStringLiteral("pres_emp"),
                                        QStringLiteral("pres_sdate")};
    return table == DayTable::Shift ? shift : overtime;
}

QString dayCondition(const DayTableNames& table)
{
    // For clock this gives "clock_emp = ? AND clock_dat1 = ?", bound with the employee number and
    // then the date.
    return table.employeeColumn + QStringLiteral(" = ? AND ") + table.dayColumn + QStringLiteral(" = ?");
}

QString columnNames(const ColumnValues& values, const QString& separator)
{
    QStringList names;
    names.reserve(qsizetype(values.size()));
    for (const auto& [name, value] : values)
        names.append(name);
    return names.join(separator);
}

} // namespace

PunchStatements::PunchStatements(const QSqlDatabase& db, const SqlDialect& dialect)
    : dialect_(dialect)
    , driver_(db.driver())
{
}

bool PunchStatements::belongTo(const QSqlDatabase& db) const
{
    // QPointer becomes null once the driver object is destroyed, so statements whose driver has
    // gone never match, even if another driver later sits at the same address.
    return !driver_.isNull() && driver_ == db.driver();
}

template <typename MakeText>
QSqlQuery& PunchStatements::statement(QSqlDatabase& db, Purpose purpose, DayTable table, const ColumnValues& columns,
                                      MakeText makeText)
{
    // Compares names in order and count: columns (a, b) do not match (b, a), so each column order
    // gets its own statement.
    const auto sameColumns = [&columns](const std::vector<QString>& names) {
        return std::equal(names.begin(), names.end(), columns.begin(), columns.end(),
                          [](const QString& name, const auto& column) { return name == column.first; });
    };
    for (Prepared& prepared : prepared_) {
        if (prepared.purpose == purpose && prepared.table == table && sameColumns(prepared.columns))
            return prepared.query;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // makeText runs only here, so the text building and checks inside it, such as checkColumns,
    // happen once for each cached statement.
    if (!query.prepare(makeText()))
        throw engineError(query);
    std::vector<QString> names;
    for (const auto& [name, value] : columns)
        names.push_back(name);
    prepared_.push_back({purpose, table, std::move(names), std::move(query)});
    return prepared_.back().query;
}

QSqlQuery& PunchStatements::execute(QSqlQuery& query, const QVariantList& values)
{
    return execute(query, {}, values);
}

QSqlQuery& PunchStatements::execute(QSqlQuery& query, const ColumnValues& values, const QVariantList& location)
{
    // Positional binding in the order of the ? marks: an edit with two values and a two-part
    // location binds the values at 0 and 1, and the employee and date at 2 and 3.
    int position = 0;
    for (const auto& [name, value] : values)
        query.bindValue(position++, value);
    for (const QVariant& value : location)
        query.bindValue(position++, value);
    if (!query.exec())
        throw engineError(query);
    return query;
}

void PunchStatements::begin(QSqlDatabase& db)
{
    // An empty text means the dialect has no locking begin, and the driver's transaction is used
    // instead.
    const QString begin = dialect_.lockingBegin();
    // Remembered so that commit and rollBack end the transaction the same way it was begun.
    begunByStatement_ = !begin.isEmpty();
    if (begunByStatement_)
        execute(statement(db, Purpose::Begin, [&] { return begin; }));
    else if (!db.transaction())
        throw engineError(db);
}

void PunchStatements::commit(QSqlDatabase& db)
{
    if (begunByStatement_)
        execute(statement(db, Purpose::Commit, [] { return QStringLiteral("COMMIT"); }));
    else if (!db.commit())
        throw engineError(db);
}

void PunchStatements::rollBack(QSqlDatabase& db) noexcept
{
    // A DatabaseError from preparing the rollback is swallowed. The results of exec() and
    // rollback() are ignored as well.
    try {
        if (begunByStatement_)
            statement(db, Purpose::Rollback, [] { return QStringLiteral("ROLLBACK"); }).exec();
        else
            db.rollback();
    } catch (const DatabaseError&) {
    }
}

// The punch screen has always declared every column of the tables it reads, so a table that
// lacks one stops the punch with the same words as before, when its first statement is prepared.
// A table that is missing altogether is left to the engine to name.
void PunchStatements::checkColumns(QSqlDatabase& db, const QString& table)
{
    // Each table is checked once for the life of these statements.
    if (checkedTables_.contains(table))
        return;
    struct Declared {
        QString table;
        QString queryName;
        FieldDefs columns;
    };
    static const Declared declared[] = {
        {QStringLiteral("clock"), QStringLiteral("clock_ADOQ"), Tables::clock()},
        {QStringLiteral("pres_sys"), QStringLiteral("temp_ADOQ"), Tables::presSys()},
        {QStringLiteral("pre_over"), QStringLiteral("over_ADOQ"), Tables::preOver()},
    };
    // QSqlDatabase::record gives an empty record for a table that does not exist, which skips the
    // check.
    const QSqlRecord record = db.record(table);
    for (const Declared& query : declared) {
        if (query.table != table || record.isEmpty())
            continue;
        for (const FieldDef& column : query.columns) {
            if (!record.contains(column.name))
                throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(query.queryName, column.name));
        }
    }
    // Reached only when every declared column is present. A table that failed is checked again by
    // the next statement prepared against it.
    checkedTables_.insert(table);
}

DayRow PunchStatements::findDayRow(QSqlDatabase& db, DayTable table, const QString& employeeNo, const QString& date)
{
    const DayTableNames& names = namesOf(table);
    // With a key lock, the table name, a slash and the employee (employee 1234 of clock gives
    // "clock/1234"), together with the date, are locked before the lookup. Two writers of a day
    // that has no row yet then still wait for each other.
    const QString lock = dialect_.keyLock();
    if (!lock.isEmpty()) {
        QSqlQuery& locked = statement(db, Purpose::KeyLock, [&] { return lock; });
        // finish() releases the result, so the cached lock statement can run again.
        execute(locked, {names.name + QLatin1Char('/') + employeeNo, date}).finish();
    }
    const QVariantList day{employeeNo, date};
    QSqlQuery& find =
        execute(statement(db, Purpose::FindDayRow, table, {},
                          [&] {
                              checkColumns(db, names.name);
                              // Any column serves the shift's lookup: it is after the row and its lock.
                              const QString columns =
                                  table == DayTable::Shift ? names.employeeColumn : QStringLiteral("pres_stime");
                              return dialect_.selectFirstForUpdate(names.name, columns, dayCondition(names));
                          }),
                day);
    DayRow row;
    // Only the first row is read. If next() is false, the day has no row.
    row.found = find.next();
    if (row.found) {
        // How the edit finds the row again: by its identity in front, or by the same condition
        // under the locks that the lookup took.
        const bool identified = dialect_.identifiesLockedRows();
        // With identified rows, column 0 is the row's identity and the data starts at 1. Otherwise
        // the data is at 0, and the edit finds the row again by the employee and the date.
        row.location = identified ? QVariantList{find.value(0)} : day;
        if (table == DayTable::Overtime)
            row.startTime = find.value(identified ? 1 : 0).toString();
    }
    // Releases the result set so the cached query can run again on the next punch.
    find.finish();
    return row;
}

ShiftDefinition PunchStatements::firstShiftDefinition(QSqlDatabase& db, bool endOfShift)
{
    const QString table = QStringLiteral("pres_sys");
    QSqlQuery& definition =
        execute(statement(db, endOfShift ? Purpose::EndOfShiftDefinition : Purpose::ShiftDefinition, [&] {
            checkColumns(db, table);
            return dialect_.selectFirst(table, QStringLiteral("class_no, class_item, work1, work2"),
                                        endOfShift ? QStringLiteral("comp = ''") : QString());
        }));
    ShiftDefinition planned;
    // With no definition, every planned text stays empty.
    if (definition.next()) {
        planned = {definition.value(0).toString(), definition.value(1).toString(), definition.value(2).toString(),
                   definition.value(3).toString()};
    }
    definition.finish();
    return planned;
}

void PunchStatements::append(QSqlDatabase& db, DayTable table, const ColumnValues& values)
{
    // Cached by table and column list, so appends that set different columns get separate
    // statements.
    execute(statement(db, Purpose::Append, table, values,
                      [&] {
                          QStringList marks;
                          // One ? for each column: three values give "INSERT INTO pre_over
                          // (pres_sdate, pres_stime, pres_sn) VALUES (?, ?, ?)".
                          marks.fill(QStringLiteral("?"), qsizetype(values.size()));
                          return QStringLiteral("INSERT INTO ") + namesOf(table).name + QStringLiteral(" (") +
                                 columnNames(values, QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                 marks.join(QStringLiteral(", ")) + QStringLiteral(")");
                      }),
            values, {});
}

void PunchStatements::edit(QSqlDatabase& db, DayTable table, const ColumnValues& values, const DayRow& row)
{
    execute(statement(db, Purpose::Edit, table, values,
                      [&] {
                          const DayTableNames& names = namesOf(table);
                          // Names are joined with " = ?, " and closed with " = ?": pres_sdate and
                          // pres_stime give "pres_sdate = ?, pres_stime = ?". execute binds
                          // row.location after these values.
                          return dialect_.updateLockedRow(
                              names.name, columnNames(values, QStringLiteral(" = ?, ")) + QStringLiteral(" = ?"),
                              dayCondition(names));
                      }),
            values, row.location);
}
