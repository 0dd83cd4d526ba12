#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

class QSqlDatabase;
class QSqlDriver;
class QSqlField;

// What differs between the engines that the punch clock works on, in one place: an SQLite file,
// and PostgreSQL or SQL Server through ODBC. The connection gives its own (Connection::dialect());
// whatever depends on the engine asks it, and nothing else tells the engines apart.
//
// Any other engine reached through ODBC is read and written by the record store's plain SQL;
// it has no schema script and takes no punches, and asking for either raises DatabaseError.
class SqlDialect {
public:
    enum Engine { SQLite, PostgreSQL, SqlServer, Other };

    // Not explicit, so that SqlDialect::SQLite names the dialect itself.
    SqlDialect(Engine engine);

    bool operator==(const SqlDialect& other) const = default;

    // "sqlite", "postgresql" or "sqlserver", as the schema scripts and punchclock-createdb name
    // them; the engine's own name for any other.
    QString name() const;
    // The engine's own name: "SQLite", "PostgreSQL", "Microsoft SQL Server", or what another
    // engine calls itself.
    const QString& productName() const { return productName_; }

    // Reaching the engine.

    // Whether the engine is reached through ODBC: its handles are ODBC handles, its errors carry
    // SQLSTATEs and its catalogue is ODBC's. Otherwise it is the SQLite library in this process,
    // with SQLite's result codes and pragmas.
    bool throughOdbc() const { return engine_ != SQLite; }
    // The Qt SQL driver that reaches the engine: Qt's ODBC driver, or its SQLite driver on the
    // system's SQLite library.
    QString qtDriver() const;
    // The type of a column's values as the table means it: Qt's ODBC driver hands SQL_BIT
    // columns (PostgreSQL's boolean, SQL Server's bit) over as unsigned integers.
    QMetaType::Type valueType(const QSqlField& column) const;
    // The statement that makes the server end one that waits longer than that for a lock, with
    // its own error, keeping the link; empty where there is none (an SQLite file is waited for
    // by the connection's busy handler).
    QString statementTimeout(int milliseconds) const;

    // The schema.

    // The resource of the script that creates the five tables with their keys and indexes.
    QString schemaScript() const;

    // Rows.

    // The column that names every row of a table, one without a key too, for as long as the row
    // lives: SQLite's rowid. Empty where the engine has none that lasts (PostgreSQL's ctid moves
    // with every change of the row).
    QString rowIdColumn() const;

    // The lock of a punch: a write transaction that holds its lock from the lookup of the
    // employee's row of the day to the commit, also when the day has no row yet.

    // The statement that begins such a transaction, or empty where the driver's own transaction
    // serves (the lookup itself takes the locks). SQLite's deferred transaction would read first
    // and then fail to take the write lock.
    QString lockingBegin() const;
    // A lock on a key of two texts until the transaction ends, for a row that may not exist yet:
    // a statement with two parameters, or empty where the lookup's lock covers a missing row
    // (SQLite's transaction locks the whole file, SQL Server's HOLDLOCK the range).
    QString keyLock() const;
    // The first row of `table` that meets `condition`, locked against every other writer until
    // the transaction ends, with `columns`. Where the engine identifies a locked row
    // (identifiesLockedRows), its identity comes first, before `columns`.
    QString selectFirstForUpdate(const QString& table, const QString& columns, const QString& condition) const;
    bool identifiesLockedRows() const;
    // Sets `assignments` in the row that selectFirstForUpdate locked: found by its identity,
    // bound after the assignments' values, or else by the same `condition` and its values,
    // under the locks that the select holds.
    QString updateLockedRow(const QString& table, const QString& assignments, const QString& condition) const;

    // The first row of `table` that meets `condition` (none: any row), with `columns`.
    QString selectFirst(const QString& table, const QString& columns, const QString& condition = {}) const;

    // The statement that reads the server's current date and time, or empty where the engine's
    // clock is the local one (an SQLite file).
    QString currentTimeStatement() const;

    // Texts.

    // A condition true where the column holds a text that is not a date written yyyy/mm/dd in
    // digits, the punch tables' form (NULL is neither). Another engine through ODBC has no
    // pattern of digits in plain SQL: there any text of ten characters with its slashes in
    // place counts as a date.
    QString notWrittenAsDay(const QString& column) const;

private:
    SqlDialect(Engine engine, const QString& productName);
    friend SqlDialect sqlDialectOf(const QSqlDriver* driver);

    // Raises DatabaseError for an engine that takes no punches.
    void requirePunches() const;

    Engine engine_;
    QString productName_;
};

// The dialect that "sqlite", "postgresql" or "sqlserver" names (SqlDialect::name()), or none
// for anything else.
std::optional<SqlDialect> findSqlDialectNamed(const QString& name);
// The same, raising DatabaseError for anything else.
SqlDialect sqlDialectNamed(const QString& name);

// The dialect of an open database: by the engine that its driver found when it connected, and
// for another engine through ODBC, by that engine's own name.
SqlDialect sqlDialectOf(const QSqlDriver* driver);
SqlDialect sqlDialectOf(const QSqlDatabase& db);
