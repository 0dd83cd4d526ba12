#include "SchemaInstaller.h"

#include "DatabaseError.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <sql.h>
#include <sqlext.h>

#include <array>

namespace {

// Values are bound positionally in list order. A failed prepare skips exec, and the thrown message
// holds both the engine's error and the statement text.
void runStatement(QSqlDatabase& db, const QString& text, const QVariantList& bindings = {})
{
    QSqlQuery query(db);
    bool ok = query.prepare(text);
    for (const QVariant& value : bindings)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok)
        throw DatabaseError(query.lastError().text() + QStringLiteral("\n") + text);
}

} // namespace

// The statements of the dialect's schema script, without their comment lines. Outside the
// unnamed namespace, as Q_INIT_RESOURCE declares a function of the global one.
static QStringList schemaStatements(const SqlDialect& dialect)
{
    // Registers the compiled-in resource named schema, so the ":/schema/..." path from
    // schemaScript can be opened.
    Q_INIT_RESOURCE(schema);
    QFile script(dialect.schemaScript());
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DatabaseError(QStringLiteral("The schema script %1 is missing").arg(script.fileName()));
    const QString text = QString::fromUtf8(script.readAll());
    QStringList statements;
    // A statement ends only at a semicolon that starts a line, so a ';' inside a line does not
    // split it; empty pieces are skipped.
    for (const QString& statement : text.split(QStringLiteral("\n;"), Qt::SkipEmptyParts)) {
        QString body;
        for (const QString& line : statement.split(QLatin1Char('\n'))) {
            // Only lines whose first non-blank text is "--" are dropped; a comment after code on
            // the same line stays.
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                body += line + QLatin1Char('\n');
        }
        // A piece holding nothing but comment lines leaves an empty body and adds no statement.
        if (!body.trimmed().isEmpty())
            statements.append(body.trimmed());
    }
    return statements;
}

namespace {

// Index name -> its columns in order.
using TableIndexes = QMap<QString, QStringList>;

TableIndexes sqliteIndexes(QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    bool ok = query.prepare(QStringLiteral("SELECT il.name, ii.name FROM pragma_index_list(?) AS il, "
                                           "pragma_index_info(il.name) AS ii ORDER BY il.seq, ii.seqno"));
    query.addBindValue(table);
    if (!ok || !query.exec())
        throw DatabaseError(query.lastError().text());
    TableIndexes indexes;
    // The first column of an index creates its list, and later columns are appended in order.
    while (query.next())
        indexes[query.value(0).toString()].append(query.value(1).toString());
    return indexes;
}

SQLHDBC odbcHandle(QSqlDatabase& db)
{
    // Reads the ODBC connection handle out of the QVariant that the driver's handle returns.
    return *static_cast<const SQLHDBC*>(db.driver()->handle().constData());
}

QString odbcText(SQLHSTMT statement, SQLUSMALLINT column)
{
    // The zero-filled buffer keeps the text terminated. A failed read or a NULL value yields an
    // empty string.
    std::array<SQLCHAR, 256> text{};
    SQLLEN length = 0;
    if (!SQL_SUCCEEDED(SQLGetData(statement, column, SQL_C_CHAR, text.data(), SQLLEN(text.size()), &length)) ||
        length == SQL_NULL_DATA)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()));
}

// The engine's own catalog of the table's indexes, as ODBC's SQLStatistics gives it.
TableIndexes odbcIndexes(QSqlDatabase& db, const QString& table)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, odbcHandle(db), &statement)))
        throw DatabaseError(QStringLiteral("Cannot read the indexes of %1").arg(table));
    QByteArray name = table.toUtf8();
    TableIndexes indexes;
    // If SQLStatistics fails, an empty map is returned rather than an error, and the statement
    // handle is still freed below.
    if (SQL_SUCCEEDED(SQLStatistics(statement, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS,
                                    SQL_INDEX_ALL, SQL_QUICK))) {
        // These are the positions of INDEX_NAME and COLUMN_NAME in the SQLStatistics result set.
        constexpr SQLUSMALLINT indexNameColumn = 6;
        constexpr SQLUSMALLINT columnNameColumn = 9;
        // Rows come ordered by index name and position; the table's own statistics row has no name.
        while (SQL_SUCCEEDED(SQLFetch(statement))) {
            const QString index = odbcText(statement, indexNameColumn);
            if (!index.isEmpty())
                indexes[index].append(odbcText(statement, columnNameColumn));
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return indexes;
}

bool startsWithColumns(const QStringList& columns, const QStringList& leading)
{
    // For example, an index on (a, b) starts with (a) and matches, while (b, a) does not; an empty
    // leading list matches any index.
    if (columns.size() < leading.size())
        return false;
    for (qsizetype i = 0; i < leading.size(); ++i) {
        if (columns.at(i).compare(leading.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

} // namespace

void createTables(QSqlDatabase& db, const SqlDialect& dialect)
{
    for (const QString& statement : schemaStatements(dialect))
        runStatement(db, statement);
}

QList<SchemaIndex> schemaIndexes(const SqlDialect& dialect)
{
    // Only a statement exactly of the form "CREATE INDEX name ON table (cols)" is listed. The
    // column list is split on commas and trimmed.
    static const QRegularExpression createIndex(QStringLiteral("^CREATE INDEX (\\w+) ON (\\w+) \\(([^)]*)\\)$"));
    QList<SchemaIndex> indexes;
    for (const QString& statement : schemaStatements(dialect)) {
        const QRegularExpressionMatch match = createIndex.match(statement);
        if (!match.hasMatch())
            continue;
        QStringList columns;
        for (const QString& column : match.captured(3).split(QLatin1Char(',')))
            columns.append(column.trimmed());
        indexes.append({match.captured(1), match.captured(2), columns});
    }
    return indexes;
}

QString existingIndexFor(QSqlDatabase& db, const SchemaIndex& index)
{
    const TableIndexes indexes =
        sqlDialectOf(db).throughOdbc() ? odbcIndexes(db, index.table) : sqliteIndexes(db, index.table);
    for (auto it = indexes.cbegin(); it != indexes.cend(); ++it) {
        // QMap iterates in sorted key order, so the first matching index in that order is
        // returned. A name match counts whatever its columns are.
        if (it.key().compare(index.name, Qt::CaseInsensitive) == 0 || startsWithColumns(it.value(), index.columns))
            return it.key();
    }
    return {};
}

QStringList addMissingIndexes(QSqlDatabase& db)
{
    const QList<SchemaIndex> indexes = schemaIndexes(sqlDialectOf(db));
    QStringList report;
    // A failing lookup or CREATE INDEX rolls back the transaction and rethrows, so no report is
    // returned for that run.
    if (!db.transaction())
        throw DatabaseError(db.lastError().text());
    try {
        for (const SchemaIndex& index : indexes) {
            const QString definition =
                QStringLiteral("%1 ON %2 (%3)").arg(index.name, index.table, index.columns.join(QStringLiteral(", ")));
            const QString existing = existingIndexFor(db, index);
            if (!existing.isEmpty()) {
                report.append(QStringLiteral("%1: present as %2").arg(definition, existing));
                continue;
            }
            runStatement(db, QStringLiteral("CREATE INDEX ") + definition);
            report.append(QStringLiteral("%1: added").arg(definition));
        }
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw DatabaseError(db.lastError().text());
    return report;
}

void addDemoRows(QSqlDatabase& db)
{
    // Each demo row is its own positional insert. The rows run in whatever transaction the caller
    // holds, which installSchema opens.
    const QString employee =
        QStringLiteral("INSERT INTO employee (emp_no, emp_name, clock_no, pres_lv) VALUES (?, ?, ?, ?)");
    runStatement(db, employee,
                 {QStringLiteral("A001"), QStringLiteral("王小明"), QStringLiteral("1001"), QStringLiteral("A")});
    runStatement(db, employee,
                 {QStringLiteral("A002"), QStringLiteral("陳美玲"), QStringLiteral("1002"), QStringLiteral("B")});
    runStatement(db, employee, {QStringLiteral("A003"), QStringLiteral("林志豪"), QStringLiteral("1003"), QString()});
    runStatement(db, employee, {QStringLiteral("B001"), QStringLiteral("張雅婷"), QStringLiteral("2001"), QString()});
    runStatement(db,
                 QStringLiteral("INSERT INTO pres_sys (comp, class_no, class_item, days, work1, work2, "
                                "rest1, rest2, week1, week2, hours) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {QString(QLatin1String("")), QStringLiteral("01"), QStringLiteral("日班"), 5, QStringLiteral("08:00"),
                  QStringLiteral("17:00"), QStringLiteral("12:00"), QStringLiteral("13:00"), QStringLiteral("1"),
                  QStringLiteral("5"), 8.0});
}

void installSchema(QSqlDatabase& db, const SqlDialect& dialect, bool withDemoRows)
{
    // The tables and demo rows share one transaction. Any exception rolls it back, and a failed
    // commit still throws.
    if (!db.transaction())
        throw DatabaseError(db.lastError().text());
    try {
        createTables(db, dialect);
        if (withDemoRows)
            addDemoRows(db);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw DatabaseError(db.lastError().text());
}

void installSchemaAt(const SqlDialect& dialect, const QString& target, bool withDemoRows)
{
    // Declared first, so that the connection is removed after the database object below is gone,
    // whichever way the function ends.
    struct Removal {
        QString name;
        ~Removal() { QSqlDatabase::removeDatabase(name); }
    } removal{QStringLiteral("schema-installer")};
    // A fixed connection name keeps this connection apart from the application's default
    // connection.
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.qtDriver(), removal.name);
    db.setDatabaseName(target);
    // The message names the target, which is a file path or a connection string.
    if (!db.open())
        throw DatabaseError(QStringLiteral("Cannot open '%1': %2").arg(target, db.lastError().text()));
    installSchema(db, dialect, withDemoRows);
    db.close();
}
