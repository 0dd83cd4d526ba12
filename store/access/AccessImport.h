#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class AccessReader;

// Brings an existing site's Access database (Jet 4 .mdb) across into the punch clock's tables:
// `employee`, `clock`, `pres_sys`, `pre_over` and `ptemp`, every column the site has and every
// row, values as they were (text character for character, the empty text apart from NULL,
// integers, doubles bit for bit, yes/no as the target's truth value). After the copy each
// table's row count and checksum (TableChecksum), read back from the target, are compared with
// the file's. All or nothing: a new SQLite file is written under a temporary name beside it and
// takes its name only when every table is equal; on a server the copy is one transaction,
// committed only then.
namespace AccessImport {

struct Target {
    enum class Kind { NewSqliteFile, OdbcDataSource };
    Kind kind = Kind::NewSqliteFile;
    QString name; // the file's path, or the data source's name

    // A new SQLite file, made from the schema with its indexes; it must not exist yet.
    static Target sqliteFile(const QString& path);
    // A database reached through an ODBC data source, whose five tables exist and are empty.
    static Target dataSource(const QString& name);
    // The data source of that name when the user's or the system's odbc.ini defines one, else
    // a new SQLite file, as the command line reads its TARGET.
    static Target named(const QString& text);
};

// One table's comparison, the file's side against the target's.
struct TableCheck {
    QString table;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
    QString sourceSha256;
    QString targetSha256;

    bool equal() const { return sourceRows == targetRows && sourceSha256 == targetSha256; }
};

struct Result {
    QList<TableCheck> tables; // in the order of tableNames()

    // The target was kept only when this is true.
    bool allEqual() const;
};

// Told the rows of `table` copied so far, and how many the file's definition of the table
// records (a hint that a damaged file may get wrong); called every few hundred rows and once
// when a table is done.
using Progress = std::function<void(const QString& table, qint64 rowsDone, qint64 rowsExpected)>;

// Why the import was refused or failed; nothing was kept. Names the table and the row (counted
// from 1 in the file's order) when the failure belongs to one.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text, const QString& table = {}, qint64 row = 0);
    const QString& table() const { return table_; }
    qint64 row() const { return row_; }

private:
    QString table_;
    qint64 row_;
};

// The five tables, in the order they are copied.
QStringList tableNames();

// Runs the import. Raises Error when it is refused (the file cannot be read, lacks a table or a
// column the punch clock needs or has a column of a kind the tables do not hold, the SQLite file
// exists already, the server's tables are missing, not empty or lack a column of the file) or
// fails; returns the checks otherwise.
Result run(const QString& accessFile, const Target& target, const Progress& progress = {});
// The same on a file that `reader` has open.
Result run(const AccessReader& reader, const Target& target, const Progress& progress = {});

} // namespace AccessImport
