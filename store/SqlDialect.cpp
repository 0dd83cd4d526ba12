/*
 * Captures how the supported engines differ and produces the SQL text each one needs. A dialect is
 * an engine value plus a product name. It is chosen by its lower-case name, or from a live Qt
 * driver, where an engine Qt does not classify becomes Other, named by what its ODBC driver
 * reports. The remaining methods switch on the engine to give driver names, schema paths,
 * timeouts, locking and selecting statements, and day-format tests. Those used for writing punches
 * call requirePunches and throw DatabaseError for Other.
 */
#include "SqlDialect.h"

#include "DatabaseError.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QVariant>

#include <array>

#include <sql.h>
#include <sqlext.h>

namespace {

QString productNameOf(SqlDialect::Engine engine)
{
    // Only the known engines have names here; Other gets its name from the driver instead.
    switch (engine) {
    case SqlDialect::SQLite:
        return QStringLiteral("SQLite");
    case SqlDialect::PostgreSQL:
        return QStringLiteral("PostgreSQL");
    case SqlDialect::SqlServer:
        return QStringLiteral("Microsoft SQL Server");
    case SqlDialect::Other:
        break;
    }
    return {};
}

// The name that an ODBC driver gives its engine, or empty.
QString odbcProductName(const QSqlDriver& driver)
{
    const QVariant handle = driver.handle();
    // Only a driver whose handle holds an SQLHANDLE is asked; any other driver yields an empty
    // name.
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return {};
    const SQLHANDLE connection = *static_cast<const SQLHANDLE*>(handle.constData());
    std::array<SQLCHAR, 128> name{};
    SQLSMALLINT length = 0;
    // A null connection or a failed SQLGetInfo gives an empty name; the zero-filled buffer keeps a
    // reported name terminated.
    if (!connection ||
        !SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name.data(), SQLSMALLINT(name.size()), &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(name.data()));
}

} // namespace

SqlDialect::SqlDialect(Engine engine)
    : SqlDialect(engine, productNameOf(engine))
{
}

SqlDialect::SqlDialect(Engine engine, const QString& productName)
    : engine_(engine)
    , productName_(productName)
{
}

std::optional<SqlDialect> findSqlDialectNamed(const QString& name)
{
    // Other is not tried, so its product names never match here. For example, "postgresql" returns
    // the PostgreSQL dialect through the conversion from Engine.
    for (SqlDialect::Engine engine : {SqlDialect::SQLite, SqlDialect::PostgreSQL, SqlDialect::SqlServer}) {
        if (name == SqlDialect(engine).name())
            return engine;
    }
    return std::nullopt;
}

SqlDialect sqlDialectNamed(const QString& name)
{
    if (const std::optional<SqlDialect> dialect = findSqlDialectNamed(name))
        return *dialect;
    throw DatabaseError(QStringLiteral("Unknown SQL dialect '%1' (sqlite, postgresql, sqlserver)").arg(name));
}

SqlDialect sqlDialectOf(const QSqlDriver* driver)
{
    // Without a driver, the dialect is Other with an empty product name.
    if (!driver)
        return SqlDialect(SqlDialect::Other, QString());
    // Qt's ODBC driver asks the engine's name when it connects.
    switch (driver->dbmsType()) {
    case QSqlDriver::SQLite:
        return SqlDialect::SQLite;
    case QSqlDriver::PostgreSQL:
        return SqlDialect::PostgreSQL;
    case QSqlDriver::MSSqlServer:
        return SqlDialect::SqlServer;
    default:
        // Any other driver type is Other, named by its ODBC product, or with an empty name when
        // the handle is not an ODBC one.
        return SqlDialect(SqlDialect::Other, odbcProductName(*driver));
    }
}

SqlDialect sqlDialectOf(const QSqlDatabase& db)
{
    return sqlDialectOf(db.driver());
}

QString SqlDialect::name() const
{
    switch (engine_) {
    case SQLite:
        return QStringLiteral("sqlite");
    case PostgreSQL:
        return QStringLiteral("postgresql");
    case SqlServer:
        return QStringLiteral("sqlserver");
    case Other:
        break;
    }
    // For Other, the product name is returned as the name.
    return productName_;
}

QString SqlDialect::qtDriver() const
{
    // Every dialect that throughOdbc reports uses QODBC; the rest use QSQLITE.
    return throughOdbc() ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE");
}

QMetaType::Type SqlDialect::valueType(const QSqlField& column) const
{
    // ODBC BIT columns are read as Bool; every other column keeps Qt's own type for the field.
    if (throughOdbc() && column.typeID() == SQL_BIT)
        return QMetaType::Bool;
    return QMetaType::Type(column.metaType().id());
}

QString SqlDialect::statementTimeout(int milliseconds) const
{
    switch (engine_) {
    case PostgreSQL:
        // For example, 5000 gives "SET statement_timeout = 5000" on PostgreSQL and "SET
        // LOCK_TIMEOUT 5000" on SQL Server; other engines get no statement.
        return QStringLiteral("SET statement_timeout = %1").arg(milliseconds);
    case SqlServer:
        return QStringLiteral("SET LOCK_TIMEOUT %1").arg(milliseconds);
    default:
        return {};
    }
}

QString SqlDialect::schemaScript() const
{
    // For example, PostgreSQL gives ":/schema/postgresql.sql", while Other throws instead of
    // naming a resource.
    if (engine_ == Other)
        throw DatabaseError(QStringLiteral("The punch clock has no schema for the engine '%1'").arg(productName_));
    return QStringLiteral(":/schema/%1.sql").arg(name());
}

QString SqlDialect::rowIdColumn() const
{
    return engine_ == SQLite ? QStringLiteral("rowid") : QString();
}

void SqlDialect::requirePunches() const
{
    if (engine_ == Other) {
        throw DatabaseError(
            QStringLiteral("Punches are written to SQLite, PostgreSQL or SQL Server databases, not to %1")
                .arg(productName_));
    }
}

QString SqlDialect::lockingBegin() const
{
    requirePunches();
    // BEGIN IMMEDIATE takes SQLite's write lock at once; the other engines need no special begin.
    return engine_ == SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QString();
}

QString SqlDialect::keyLock() const
{
    requirePunches();
    // On PostgreSQL, two bound texts are hashed into an advisory lock held until the transaction
    // ends.
    return engine_ == PostgreSQL ? QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?), hashtext(?))") : QString();
}

bool SqlDialect::identifiesLockedRows() const
{
    requirePunches();
    // On SQL Server the select gives no row identifier, so updateLockedRow locates the row by the
    // condition again.
    return engine_ != SqlServer;
}

// SQLite's rowid, and PostgreSQL's ctid, which stays while the row is locked.
QString SqlDialect::selectFirstForUpdate(const QString& table, const QString& columns, const QString& condition) const
{
    requirePunches();
    // The condition is always used here, unlike selectFirst, which omits WHERE when the condition
    // is empty.
    const QString where = QStringLiteral(" WHERE ") + condition;
    switch (engine_) {
    case SQLite:
        return QStringLiteral("SELECT rowid, ") + columns + QStringLiteral(" FROM ") + table + where +
               QStringLiteral(" LIMIT 1");
    case PostgreSQL:
        return QStringLiteral("SELECT ctid, ") + columns + QStringLiteral(" FROM ") + table + where +
               QStringLiteral(" LIMIT 1 FOR UPDATE");
    default:
        // UPDLOCK together with HOLDLOCK keeps the selected row locked for the rest of the
        // transaction.
        return QStringLiteral("SELECT TOP (1) ") + columns + QStringLiteral(" FROM ") + table +
               QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)") + where;
    }
}

QString SqlDialect::updateLockedRow(const QString& table, const QString& assignments, const QString& condition) const
{
    requirePunches();
    switch (engine_) {
    case SQLite:
        return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments +
               QStringLiteral(" WHERE rowid = ?");
    case PostgreSQL:
        return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments +
               QStringLiteral(" WHERE ctid = CAST(? AS tid)");
    default:
        // The row is located by the condition again, and at most one row is updated.
        return QStringLiteral("UPDATE TOP (1) ") + table + QStringLiteral(" SET ") + assignments +
               QStringLiteral(" WHERE ") + condition;
    }
}

QString SqlDialect::selectFirst(const QString& table, const QString& columns, const QString& condition) const
{
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    // SQL Server limits rows with TOP (1); the other engines use LIMIT 1.
    if (engine_ == SqlServer)
        return QStringLiteral("SELECT TOP (1) ") + columns + QStringLiteral(" FROM ") + table + where;
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + where + QStringLiteral(" LIMIT 1");
}

QString SqlDialect::currentTimeStatement() const
{
    switch (engine_) {
    case PostgreSQL:
        // psqlODBC hands a timestamp with time zone over without its zone; as text it keeps it.
        return QStringLiteral("SELECT CAST(CURRENT_TIMESTAMP AS VARCHAR(40))");
    case SqlServer:
        return QStringLiteral("SELECT GETDATE()");
    default:
        return {};
    }
}

QString SqlDialect::notWrittenAsDay(const QString& column) const
{
    // The pattern is four digits, a slash, two digits, a slash and two digits. Other falls back to
    // LIKE with '_' wildcards, which accept any character in those places.
    const QString digits = QStringLiteral("'[0-9][0-9][0-9][0-9]/[0-9][0-9]/[0-9][0-9]'");
    switch (engine_) {
    case SQLite:
        return column + QStringLiteral(" not glob ") + digits;
    case PostgreSQL:
        return column + QStringLiteral(" not similar to ") + digits;
    case SqlServer:
        return column + QStringLiteral(" not like ") + digits;
    case Other:
        break;
    }
    return column + QStringLiteral(" not like '____/__/__'");
}
