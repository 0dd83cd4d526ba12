/*
 * Turns a failed Qt SQL statement or connection step into a DatabaseError that carries the
 * engine's wording and a Cause. Both engineError overloads pass through errorOf, which asks
 * sqlDialectOf for the driver's dialect. Over ODBC, errorOf also reads the SQLSTATE of the first
 * diagnostic record of the statement or connection handle. engineCause then reads SQLite's native
 * result code, or over ODBC the SQLSTATEs, and falls back to matching the message text when the
 * codes name no cause.
 */
#include "EngineError.h"

#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QStringList>
#include <QVariant>

#include <algorithm>

#include <sql.h>
#include <sqlext.h>

namespace {

// SQLite gives its result code; the primary code is its low byte.
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int sqliteIoError = 10;
constexpr int sqliteCantOpen = 14;

// Only the primary code counts, so an extended code is masked to its low byte. For example, 261 &
// 0xff is 5, which is Busy. A native code that is not a number reads as 0 and gives Other.
DatabaseError::Cause sqliteCause(int code)
{
    switch (code & 0xff) {
    case sqliteBusy:
    case sqliteLocked:
        return DatabaseError::Cause::Busy;
    case sqliteIoError:
    case sqliteCantOpen:
        return DatabaseError::Cause::ConnectionLost;
    default:
        return DatabaseError::Cause::Other;
    }
}

// Some ODBC drivers give SQLSTATEs, several joined by ';'.
DatabaseError::Cause sqlStateCause(const QStringList& states)
{
    // The first state that matches either group decides the cause. If no state matches, the result
    // is Other, and engineCause then falls back to reading the text.
    for (const QString& state : states) {
        // Class 08 is a connection exception; 57P01 to 57P03 a server shutting down or starting.
        if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
            state == QLatin1String("57P02") || state == QLatin1String("57P03"))
            return DatabaseError::Cause::ConnectionLost;
        // Serialization failure, deadlock, and PostgreSQL's lock not available.
        if (state == QLatin1String("40001") || state == QLatin1String("40P01") || state == QLatin1String("55P03"))
            return DatabaseError::Cause::Busy;
    }
    return DatabaseError::Cause::Other;
}

// Others give their own numbers, so the servers' and the drivers' wording is read instead.
DatabaseError::Cause textCause(const QString& text)
{
    // clang-format off
    static const char* const lostLink[] = {
        "server closed the connection unexpectedly",      // PostgreSQL's client library
        "terminating connection due to administrator command",
        "no connection to the server",
        "could not receive data from server",
        "could not send data to server",
        "Communication link failure",                      // SQL Server drivers
    };
    static const char* const busy[] = {
        "deadlock detected",                               // PostgreSQL
        "could not serialize access",
        "canceling statement due to lock timeout",
        "was deadlocked on lock resources",                // SQL Server
        "Lock request time out period exceeded",
    };
    // clang-format on
    for (const char* phrase : lostLink) {
        // Lost-link phrases are tested before busy ones, so a message that holds both is
        // ConnectionLost. Matching looks for the phrase anywhere in the text and ignores case.
        if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return DatabaseError::Cause::ConnectionLost;
    }
    for (const char* phrase : busy) {
        if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return DatabaseError::Cause::Busy;
    }
    return DatabaseError::Cause::Other;
}

// Only a list whose every item is five digits or capital letters is read as SQLSTATEs. For
// example, "08S01;HY000" passes. A driver's own number such as "-104" fails, so the text decides
// instead.
bool isSqlStateList(const QStringList& codes)
{
    return !codes.isEmpty() && std::all_of(codes.begin(), codes.end(), [](const QString& code) {
        return code.size() == 5 && std::all_of(code.begin(), code.end(), [](QChar c) {
                   return c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
               });
    });
}

} // namespace

QString engineText(const QSqlError& error)
{
    // The driver's part of the message is preferred. Qt's general text is used only when the
    // driver gave none.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

DatabaseError::Cause engineCause(const QSqlError& error, const SqlDialect& dialect, const QString& sqlState)
{
    const QString code = error.nativeErrorCode().trimmed();
    // SQLite reports no SQLSTATE, so any dialect that is not ODBC takes the SQLite reading of the
    // native code.
    if (!dialect.throughOdbc())
        return sqliteCause(code.toInt());
    // A SQLSTATE read from the handle wins. Otherwise the native code is split on ';' after
    // upper-casing, so lower-case states still pass isSqlStateList.
    QStringList codes =
        sqlState.isEmpty() ? code.toUpper().split(QLatin1Char(';'), Qt::SkipEmptyParts) : QStringList{sqlState};
    const DatabaseError::Cause byState = isSqlStateList(codes) ? sqlStateCause(codes) : DatabaseError::Cause::Other;
    // An Other from the codes is not final: the text may still name a lost link or a busy
    // database.
    return byState != DatabaseError::Cause::Other ? byState : textCause(engineText(error));
}

namespace {

// The SQLSTATE of the first diagnostic record of an ODBC handle, or empty. The driver keeps
// a failed call's records until the handle's next call.
QString sqlStateOf(const QVariant& handle, SQLSMALLINT handleType)
{
    // The handle is only used when the QVariant really holds an SQLHANDLE. A missing result or a
    // non-ODBC driver gives an empty QVariant, and so an empty state.
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return {};
    const SQLHANDLE odbcHandle = *static_cast<const SQLHANDLE*>(handle.constData());
    if (!odbcHandle)
        return {};
    // The array is zero-filled and one byte longer than a SQLSTATE, so the Latin-1 read always
    // ends at a terminator.
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER nativeCode = 0;
    SQLSMALLINT length = 0;
    // Passing no message buffer asks only for the five-character state of record 1; the message
    // text comes from QSqlError instead.
    if (!SQL_SUCCEEDED(SQLGetDiagRec(handleType, odbcHandle, 1, state, &nativeCode, nullptr, 0, &length)))
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(state));
}

DatabaseError errorOf(const QSqlError& error, const QSqlDriver* driver, const QVariant& handle, SQLSMALLINT handleType)
{
    const SqlDialect dialect = sqlDialectOf(driver);
    // Non-ODBC dialects never touch the handle; their cause comes from the native code alone.
    const QString state = dialect.throughOdbc() ? sqlStateOf(handle, handleType) : QString();
    return DatabaseError(engineText(error), engineCause(error, dialect, state));
}

} // namespace

DatabaseError engineError(const QSqlQuery& failed)
{
    const QSqlResult* result = failed.result();
    // A query with no result object passes an empty handle, so the cause comes from the native
    // code and the text.
    return errorOf(failed.lastError(), failed.driver(), result ? result->handle() : QVariant(), SQL_HANDLE_STMT);
}

DatabaseError engineError(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    // Transaction steps fail on the connection, so the connection handle's diagnostics are read,
    // not a statement's.
    return errorOf(db.lastError(), driver, driver ? driver->handle() : QVariant(), SQL_HANDLE_DBC);
}
