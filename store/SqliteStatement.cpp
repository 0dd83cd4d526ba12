/*
 * Prepares and runs statements directly on the sqlite3 connection that Qt's SQLite driver holds,
 * without going through QSqlQuery. handleOf takes that connection out of the driver's handle
 * variant, and the constructor compiles the text on it. The bind functions attach values by
 * zero-based position. run and nextRow step the statement and reset it, so it can run again with
 * new values. Every failing SQLite result code goes through fail, which builds the same QSqlError
 * the driver would and throws it as a DatabaseError.
 */
#include "SqliteStatement.h"

#include "DatabaseError.h"
#include "EngineError.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>

namespace {

// NULL as Qt's drivers read it: a null variant, or a null string or byte array in one.
bool isNullValue(const QVariant& value)
{
    if (value.isNull())
        return true;
    // A variant holding a null QString or QByteArray is not null itself, so the payload is checked
    // as well; an empty but non-null string stays a value, not NULL.
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    default:
        return false;
    }
}

} // namespace

// The type of the handle of Qt's SQLite driver, as the driver declares it.
Q_DECLARE_OPAQUE_POINTER(sqlite3*)
Q_DECLARE_METATYPE(sqlite3*)

sqlite3* SqliteStatement::handleOf(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    if (!driver || !db.isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    // Another driver's handle, such as an ODBC one, has a different metatype, so the result is
    // null rather than a misread pointer.
    if (handle.metaType() != QMetaType::fromType<sqlite3*>())
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteStatement::SqliteStatement(const QSqlDatabase& db, const QString& text)
    : connection_(handleOf(db))
{
    if (!connection_)
        throw DatabaseError(QStringLiteral("The database is not an open SQLite connection."));
    // The length is in bytes, two per UTF-16 unit: 10 characters give 20. Only the first statement
    // in `text` is compiled, because no tail pointer is asked for.
    const int code = sqlite3_prepare16_v3(connection_, text.utf16(), int(text.size() * sizeof(char16_t)),
                                          SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (code != SQLITE_OK)
        fail(code);
}

SqliteStatement::~SqliteStatement()
{
    // sqlite3_finalize does nothing for a null statement, so a constructor that failed to prepare
    // leaves nothing to undo.
    sqlite3_finalize(statement_);
}

void SqliteStatement::bind(int position, const QVariant& value)
{
    // SQLite numbers parameters from 1, so position 0 binds parameter 1.
    const int parameter = position + 1;
    int code = SQLITE_OK;
    if (isNullValue(value)) {
        code = sqlite3_bind_null(statement_, parameter);
    } else {
        switch (value.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because `bytes` goes out of scope at
            // the end of this case.
            code = sqlite3_bind_blob(statement_, parameter, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Int:
        // SQLite has no boolean type: true and false are bound as 1 and 0.
        case QMetaType::Bool:
            code = sqlite3_bind_int(statement_, parameter, value.toInt());
            break;
        case QMetaType::Double:
            code = sqlite3_bind_double(statement_, parameter, value.toDouble());
            break;
        // A UInt can exceed int's range (4294967295, for example), so it is bound as 64 bits, like
        // LongLong.
        case QMetaType::UInt:
        case QMetaType::LongLong:
            code = sqlite3_bind_int64(statement_, parameter, value.toLongLong());
            break;
        default: {
            // Valid text is bound as UTF-8 from a buffer of this statement's, which spares
            // SQLite a conversion and a copy of its own; it stores the same characters. Text
            // with a stray surrogate goes to SQLite's own conversion, as the driver's does.
            const QString text = value.toString();
            if (QStringView(text).isValidUtf16()) {
                bindUtf8(position, text);
                return;
            }
            // This path copies the text (SQLITE_TRANSIENT) because `text` is local.
            code = sqlite3_bind_text16(statement_, parameter, text.utf16(), int(text.size() * sizeof(char16_t)),
                                       SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (code != SQLITE_OK)
        fail(code);
}

void SqliteStatement::bindUtf8(int position, const QString& text)
{
    // Each position gets its own buffer: binding position 3 first makes four slots.
    if (std::size_t(position) >= boundTexts_.size())
        boundTexts_.resize(std::size_t(position) + 1);
    QByteArray& bytes = boundTexts_[std::size_t(position)];
    bytes = text.toUtf8();
    // SQLITE_STATIC means no copy. The buffer in boundTexts_ lives until the same position is
    // bound again or the statement is destroyed.
    const int code = sqlite3_bind_text(statement_, position + 1, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    if (code != SQLITE_OK)
        fail(code);
}

void SqliteStatement::bindLatin1(int position, QLatin1StringView text)
{
    const int parameter = position + 1;
    // ASCII bytes are the same in Latin-1 and UTF-8. A byte such as 0xE9 ('é' in Latin-1) is not
    // valid UTF-8 on its own, so such text is converted first.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (!ascii) {
        bindUtf8(position, QString(text));
        return;
    }
    const int code = sqlite3_bind_text(statement_, parameter, text.data(), int(text.size()), SQLITE_STATIC);
    if (code != SQLITE_OK)
        fail(code);
}

void SqliteStatement::run()
{
    // Any rows the statement yields are stepped past and discarded.
    int code = sqlite3_step(statement_);
    while (code == SQLITE_ROW)
        code = sqlite3_step(statement_);
    // Resetting readies the statement for another run; the bound values stay bound. The check
    // below uses the step's code, not the reset's.
    sqlite3_reset(statement_);
    if (code != SQLITE_DONE)
        fail(code);
}

QVariant SqliteStatement::lastInsertId() const
{
    // The rowid comes from the last insert of any statement on this connection, not only this one.
    return QVariant(qint64(sqlite3_last_insert_rowid(connection_)));
}

bool SqliteStatement::nextRow()
{
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    // Reset after the last row or an error, so that the next nextRow or run starts from the
    // beginning.
    sqlite3_reset(statement_);
    if (code != SQLITE_DONE)
        fail(code);
    return false;
}

std::string_view SqliteStatement::textAt(int column) const
{
    // The text is fetched before its length, so that the length counts the UTF-8 form. NULL gives
    // a null pointer and so an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!text)
        return {};
    return {text, std::size_t(sqlite3_column_bytes(statement_, column))};
}

double SqliteStatement::numberAt(int column) const
{
    // NULL reads as 0.0; text is converted by SQLite's own rules.
    return sqlite3_column_double(statement_, column);
}

void SqliteStatement::fail(int code) const
{
    // The same text and native code as the driver's own errors, read by the same rules.
    const QSqlError error(QString(), QString::fromUtf8(sqlite3_errmsg(connection_)), QSqlError::StatementError,
                          QString::number(code));
    throw DatabaseError(engineText(error), engineCause(error, SqlDialect::SQLite));
}
