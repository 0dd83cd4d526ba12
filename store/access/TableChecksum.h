#pragma once

#include "AccessReader.h"

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The checksum of a table that does not depend on the order of its rows: each row becomes a
// compact JSON array of its values (NULL as null, text as a JSON string of its characters,
// integers, a double as the shortest decimal that reads back as the same double, always with a
// decimal point or an exponent, yes/no as true/false); the row texts, sorted by code point and
// joined by newlines, are hashed with SHA-256.
//
// The row texts wait for their sorting in a private temporary SQLite database on disk, so that
// the memory the checksum takes does not grow with the number of rows.
class TableChecksum {
public:
    TableChecksum();
    ~TableChecksum();
    TableChecksum(const TableChecksum&) = delete;
    TableChecksum& operator=(const TableChecksum&) = delete;

    void add(const AccessRow& row);
    qint64 rowCount() const { return rows_; }
    // Lowercase hexadecimal. Ends the adding.
    QString sha256();

private:
    [[noreturn]] void fail() const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    qint64 rows_ = 0;
};

// The row's JSON text, as the checksum hashes it (UTF-8).
QByteArray checksumRowText(const AccessRow& row);

// A double as Python's repr writes it: "8.0", "1.3333333333333333", "1e+16", "1.5e-05".
QByteArray shortestDoubleText(double value);
