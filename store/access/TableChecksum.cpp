/*
 * Turns each table row into a compact JSON array of UTF-8 bytes, with doubles written as Python's
 * repr writes them, and stores those texts in a temporary SQLite table on disk; sha256 then reads
 * them back in byte order, joins them with newlines and hashes the result. The constructor opens
 * the database, starts one transaction and prepares the insert statement that add reuses for each
 * row. Every SQLite failure throws through fail with SQLite's own message. Because the rows are
 * sorted before hashing, the same rows added in any order give the same digest.
 */
#include "TableChecksum.h"

#include <QCryptographicHash>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// Python writes a double in positional notation while the digits before its decimal point
// number more than this lowest and at most this highest (0.0001 and 1234567890123456.0, but
// 1e-05 and 1e+16).
constexpr int positionalPointAbove = -4;
constexpr int positionalPointAtMost = 16;

void appendJsonString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char byte : text.toUtf8()) {
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // Where char is signed, the bytes of multi-byte UTF-8 sequences are negative, and the
            // byte >= 0 test keeps them out of this escape.
            if (byte >= 0 && byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += byte;
            }
        }
    }
    out += '"';
}

} // namespace

QByteArray shortestDoubleText(double value)
{
    // These are the spellings Python's json module uses for non-finite values, which have no JSON
    // number form.
    if (std::isnan(value))
        return QByteArrayLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("Infinity");
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const QByteArray scientific(buffer, written.ptr - buffer); // "-d.ddde+XX"
    const qsizetype e = scientific.indexOf('e');
    QByteArray mantissa = scientific.left(e);
    // The exponent text after 'e' keeps its sign, so "+16" gives 16 and "-05" gives -5.
    const int exponent = std::atoi(scientific.constData() + e + 1);
    QByteArray text;
    if (mantissa.startsWith('-')) {
        text += '-';
        mantissa.remove(0, 1);
    }
    // The point is dropped from the significant digits: 1.5e-05 gives "15", and 8e+00 gives "8".
    const QByteArray digits = mantissa.replace(".", "");
    const int point = exponent + 1; // digits before the decimal point
    // 0.0001 is 1e-04, so point is -3 and it goes positional as "0." + "000" + "1". 1e-05 has
    // point -4 and goes to the exponent form. 8.0 has point 1 and digits "8", so the branch for
    // point >= size appends ".0".
    if (point > positionalPointAbove && point <= positionalPointAtMost) {
        if (point <= 0)
            text += "0." + QByteArray(-point, '0') + digits;
        else if (point >= digits.size())
            text += digits + QByteArray(point - digits.size(), '0') + ".0";
        else
            text += digits.left(point) + '.' + digits.mid(point);
        return text;
    }
    text += digits.left(1);
    if (digits.size() > 1)
        text += '.' + digits.mid(1);
    text += exponent < 0 ? "e-" : "e+";
    const QByteArray magnitude = QByteArray::number(std::abs(exponent));
    // The exponent is padded to at least two digits: 1e+16 keeps "16", and 1.5e-05 gets "05".
    text += (magnitude.size() < 2 ? QByteArray("0") : QByteArray()) + magnitude;
    return text;
}

// Writes the row as [a,b,...] with no spaces. The variant is tried as null, bool, qint64 and
// double in that order, and any other value is read as its QString.
QByteArray checksumRowText(const AccessRow& row)
{
    QByteArray text;
    text += '[';
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            text += ',';
        const AccessValue& value = row[i];
        if (std::holds_alternative<std::monostate>(value))
            text += "null";
        else if (const bool* truth = std::get_if<bool>(&value))
            text += *truth ? "true" : "false";
        else if (const qint64* integer = std::get_if<qint64>(&value))
            text += QByteArray::number(*integer);
        else if (const double* number = std::get_if<double>(&value))
            text += shortestDoubleText(*number);
        else
            appendJsonString(text, std::get<QString>(value));
    }
    text += ']';
    return text;
}

// cache_size -2048 limits the page cache to about 2 MiB. temp_store = FILE keeps the ORDER BY sort
// on disk as well. journal_mode OFF skips the rollback journal. BEGIN holds one transaction open
// for every insert, so a row does not cost a commit of its own.
TableChecksum::TableChecksum()
{
    // An empty name is a private database in a temporary file, removed when it is closed.
    if (sqlite3_open_v2("", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_,
                     "PRAGMA cache_size = -2048; PRAGMA temp_store = FILE; PRAGMA journal_mode = OFF; "
                     "CREATE TABLE line (text BLOB); BEGIN",
                     nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "INSERT INTO line VALUES (?)", -1, &insert_, nullptr) != SQLITE_OK)
        fail();
}

TableChecksum::~TableChecksum()
{
    // The statement is finalized first; sqlite3_close refuses to close a connection that still has
    // prepared statements.
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
}

void TableChecksum::fail() const
{
    // sqlite3_errmsg reports the most recent error on db_, so fail must be called right after the
    // call that failed.
    throw std::runtime_error(std::string("The table checksum's temporary database failed: ") + sqlite3_errmsg(db_));
}

void TableChecksum::add(const AccessRow& row)
{
    const QByteArray text = checksumRowText(row);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because text is freed when add returns. The
    // reset readies the same statement for the next row.
    if (sqlite3_bind_blob(insert_, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_step(insert_) != SQLITE_DONE || sqlite3_reset(insert_) != SQLITE_OK)
        fail();
    ++rows_;
}

QString TableChecksum::sha256()
{
    // Blobs sort byte by byte, and UTF-8 in byte order is text in code point order.
    sqlite3_stmt* sorted = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT text FROM line ORDER BY text", -1, &sorted, nullptr) != SQLITE_OK)
        fail();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool first = true;
    int step = SQLITE_ROW;
    // The newline goes only between texts: rows A and B hash as "A\nB". With no rows at all, the
    // digest is that of empty input.
    while ((step = sqlite3_step(sorted)) == SQLITE_ROW) {
        if (!first)
            hash.addData(QByteArrayView("\n"));
        first = false;
        hash.addData(
            QByteArrayView(static_cast<const char*>(sqlite3_column_blob(sorted, 0)), sqlite3_column_bytes(sorted, 0)));
    }
    sqlite3_finalize(sorted);
    // Any step result other than SQLITE_DONE is an error, and it throws only after the statement
    // has been finalized.
    if (step != SQLITE_DONE)
        fail();
    return QString::fromLatin1(hash.result().toHex());
}
