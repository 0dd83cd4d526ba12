/*
 * Copies the five punch clock tables from an Access file into a new SQLite file or an existing
 * ODBC data source, and checks the copy. run reads and checks every table of the file before it
 * opens the target, so a file it refuses touches no database. prepare makes or checks the target's
 * tables and begins one transaction. copyRows inserts each row and adds it to the file's checksum,
 * and readBack reads the target's rows into a second checksum. keep() commits only when every
 * table's check is equal; otherwise destroying the target rolls back, and for a new file the
 * temporary file goes too.
 */
#include "AccessImport.h"

#include "AccessReader.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "EngineError.h"
#include "OdbcDataSources.h"
#include "SchemaInstaller.h"
#include "SqlDialect.h"
#include "TableChecksum.h"
#include "Tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <memory>

namespace AccessImport {

namespace {

// Progress is reported every 256 rows and once at the end of each table: 600 rows give calls at
// 256, 512 and 600.
constexpr qint64 progressEvery = 256;

struct ProgramTable {
    QString name;
    FieldDefs columns; // those the punch clock declares
};

// This order is the order in which tables are checked, copied and listed in the result.
QList<ProgramTable> programTables()
{
    return {{QStringLiteral("employee"), Tables::employee()},
            {QStringLiteral("clock"), Tables::clock()},
            {QStringLiteral("pres_sys"), Tables::presSys()},
            {QStringLiteral("pre_over"), Tables::preOver()},
            {QStringLiteral("ptemp"), Tables::ptemp()}};
}

bool fits(FieldType needed, AccessColumn::Type found)
{
    // Kinds must match exactly, with no widening: an Integer field over an Access Float column
    // does not fit.
    switch (needed) {
    case FieldType::Text:
        return found == AccessColumn::Type::Text;
    case FieldType::Integer:
        return found == AccessColumn::Type::Integer;
    case FieldType::Float:
        return found == AccessColumn::Type::Float;
    case FieldType::Boolean:
        return found == AccessColumn::Type::Boolean;
    }
    return false;
}

QString fieldTypeName(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Text:
        return QStringLiteral("text");
    case FieldType::Integer:
        return QStringLiteral("integer");
    case FieldType::Float:
        return QStringLiteral("float");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    }
    return {};
}

const AccessColumn* findColumn(const AccessTable& table, const QString& name)
{
    // Matching ignores case, as Access does; the first match wins.
    for (const AccessColumn& column : table.columns) {
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    }
    return nullptr;
}

// The file must have the table, under any case of its name, as Access matches names.
void checkTableExists(const AccessReader& reader, const QString& table)
{
    for (const QString& name : reader.tableNames()) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return;
    }
    throw Error(QStringLiteral("'%1' has no table %2, which the punch clock needs").arg(reader.path(), table), table);
}

// Every column the site has is carried over, or nothing is.
void refuseUnreadColumns(const QString& file, const QString& table, const AccessTable& found)
{
    if (found.unreadColumns.isEmpty())
        return;
    // Only the first unread column is named in the error.
    const AccessUnreadColumn& column = found.unreadColumns.first();
    throw Error(QStringLiteral("'%1' has the column %2.%3 of the Access type %4, which the import does not carry over")
                    .arg(file, table, column.name, column.accessType),
                table);
}

// The punch clock's queries need every column they declare, with a fitting kind of value.
void checkNeededColumns(const QString& file, const ProgramTable& needed, const AccessTable& found)
{
    // Columns the file has beyond the declared ones pass this check; they are copied along with
    // the rest.
    for (const FieldDef& field : needed.columns) {
        const AccessColumn* column = findColumn(found, field.name);
        if (!column)
            throw Error(QStringLiteral("'%1': table %2 has no column %3, which the punch clock needs")
                            .arg(file, needed.name, field.name),
                        needed.name);
        if (!fits(field.type, column->type))
            throw Error(QStringLiteral("'%1': column %2.%3 is %4; the punch clock needs %5")
                            .arg(file, needed.name, column->name, column->typeName(), fieldTypeName(field)),
                        needed.name);
    }
}

// A column name as SQL text: plain names as they are, so that every engine folds them as the
// schema's own; others quoted.
QString sqlName(const QString& name)
{
    // For example, emp_no stays as it is, emp no becomes "emp no", and a"b becomes "a""b".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch())
        return name;
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString columnList(const AccessTable& table)
{
    // The file's column order. The ? marks of the insert and each row's values follow the same
    // order.
    QStringList names;
    for (const AccessColumn& column : table.columns)
        names.append(sqlName(column.name));
    return names.join(QStringLiteral(", "));
}

// The SQLite type of a column the schema does not have, named as the schema names its own.
QString sqliteType(const AccessColumn& column)
{
    switch (column.type) {
    case AccessColumn::Type::Boolean:
        return QStringLiteral("boolean");
    case AccessColumn::Type::Integer:
        return QStringLiteral("integer");
    case AccessColumn::Type::Float:
        return QStringLiteral("float");
    case AccessColumn::Type::Text:
        // A width of 50 gives varchar(50).
        return QStringLiteral("varchar(%1)").arg(column.width);
    }
    return {};
}

// A value bound to a parameter: NULL as a typed NULL, so that every driver binds it as the
// column's kind; the empty text as a text that is not null.
QVariant boundValue(const AccessValue& value, AccessColumn::Type type)
{
    // monostate is the file's NULL. The typed null variant tells the driver the column's kind.
    if (std::holds_alternative<std::monostate>(value)) {
        switch (type) {
        case AccessColumn::Type::Boolean:
            return QVariant(QMetaType::fromType<bool>());
        case AccessColumn::Type::Integer:
            return QVariant(QMetaType::fromType<int>());
        case AccessColumn::Type::Float:
            return QVariant(QMetaType::fromType<double>());
        case AccessColumn::Type::Text:
            return QVariant(QMetaType::fromType<QString>());
        }
    }
    if (const bool* truth = std::get_if<bool>(&value))
        return *truth;
    if (const qint64* integer = std::get_if<qint64>(&value))
        return int(*integer); // Access integers have 32 bits at most
    if (const double* number = std::get_if<double>(&value))
        return *number;
    const QString& text = std::get<QString>(value);
    // An empty QString may be null, and drivers bind a null string as NULL. The literal is empty
    // but not null.
    return text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// A value read back from the target, as the column's kind: SQLite's 0 and 1, PostgreSQL's
// boolean and SQL Server's bit all as yes/no.
AccessValue readValue(const QSqlQuery& query, int index, AccessColumn::Type type)
{
    // NULL reads back as monostate, as on the file's side, so the two checksums see the same
    // value.
    if (query.isNull(index))
        return std::monostate();
    const QVariant value = query.value(index);
    switch (type) {
    case AccessColumn::Type::Boolean: {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        // Values are compared after trimming and lowering: "T", " 1 " and "true" are true, and
        // "0", "f" or anything else is false. An ODBC bit read as an unsigned 1 becomes "1".
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("1") || text == QLatin1String("t") || text == QLatin1String("true");
    }
    case AccessColumn::Type::Integer:
        // qint64, as the file's rows hold integers, so both checksums add the same type.
        return value.toLongLong();
    case AccessColumn::Type::Float:
        return value.toDouble();
    case AccessColumn::Type::Text:
        return value.toString();
    }
    return std::monostate();
}

// Where the rows go: a database open in one transaction, which keep() commits. Destroyed
// without keep(), it leaves nothing behind.
class TargetDatabase {
public:
    virtual ~TargetDatabase() = default;
    QSqlDatabase& db() { return db_; }
    // Makes or checks the tables for the file's tables, and begins the transaction.
    virtual void prepare(const QList<AccessTable>& tables) = 0;
    virtual void keep() = 0;

protected:
    void begin()
    {
        if (!db_.transaction())
            throw Error(QStringLiteral("Cannot begin the import's transaction: %1").arg(engineText(db_.lastError())));
    }
    void commit()
    {
        if (!db_.commit())
            throw Error(QStringLiteral("Cannot commit the import: %1").arg(engineText(db_.lastError())));
    }
    QSqlDatabase db_;
};

class NewSqliteFile : public TargetDatabase {
public:
    // The temporary file sits beside `path`, so the finished file only needs a rename within the
    // same directory.
    explicit NewSqliteFile(const QString& path)
        : path_(path)
        , temporary_(path + QStringLiteral(".XXXXXX"))
        , connectionName_(QStringLiteral("access-import-sqlite"))
    {
        // The import only makes new files: an existing path is refused before anything is created.
        if (QFileInfo::exists(path_))
            throw Error(QStringLiteral("'%1' exists already; the import makes a new file").arg(path_));
        if (!temporary_.open())
            throw Error(QStringLiteral("Cannot make a file beside '%1': %2").arg(path_, temporary_.errorString()));
        // Closed so that only the SQLite connection writes it. QTemporaryFile still owns the name
        // and deletes the file when destroyed, unless keep() stops it.
        temporary_.close();
        db_ = QSqlDatabase::addDatabase(dialect_.qtDriver(), connectionName_);
        db_.setDatabaseName(temporary_.fileName());
        if (!db_.open())
            throw Error(QStringLiteral("Cannot open '%1': %2").arg(temporary_.fileName(), engineText(db_.lastError())));
    }

    ~NewSqliteFile() override
    {
        // After keep() the database is closed already, so only an import that was not kept is
        // rolled back here.
        if (db_.isOpen()) {
            db_.rollback();
            db_.close();
        }
        // db_ is emptied before removeDatabase, so no handle still refers to the connection when
        // it is removed.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        // The rollback journal that SQLite keeps beside the file is removed too. The file itself
        // is deleted by temporary_ when it is destroyed.
        QFile::remove(temporary_.fileName() + QStringLiteral("-journal"));
    }

    void prepare(const QList<AccessTable>& tables) override
    {
        // The transaction begins before the tables are made, so the schema, the added columns and
        // the rows are all rolled back together.
        begin();
        try {
            createTables(db_, dialect_);
        } catch (const DatabaseError& error) {
            throw Error(QStringLiteral("Cannot create the tables: %1").arg(QString::fromUtf8(error.what())));
        }
        for (const AccessTable& table : tables) {
            const QSqlRecord schema = db_.record(table.name);
            // Columns the file has but the schema lacks are added with the type that sqliteType
            // gives.
            for (const AccessColumn& column : table.columns) {
                if (schema.contains(column.name))
                    continue;
                QSqlQuery add(db_);
                if (!add.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                  .arg(table.name, sqlName(column.name), sqliteType(column))))
                    throw Error(QStringLiteral("Cannot add the column %1.%2: %3")
                                    .arg(table.name, column.name, engineText(add.lastError())),
                                table.name);
            }
        }
    }

    void keep() override
    {
        commit();
        // Closed before the rename, so the file has no open connection when it moves.
        db_.close();
        // QFile::rename does not overwrite. If a file has appeared at `path` since the
        // constructor's check, the rename fails and the temporary file is left for deletion.
        if (!QFile::rename(temporary_.fileName(), path_))
            throw Error(
                QStringLiteral("Cannot rename '%1' to '%2' (does it exist now?)").arg(temporary_.fileName(), path_));
        // From here the file is the database at `path`; the temporary object no longer removes
        // anything.
        temporary_.setAutoRemove(false);
        // The temporary file was made for its owner only; the database gets the usual rights.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(path_).constData(), 0666 & ~mask);
    }

private:
    const SqlDialect dialect_ = SqlDialect::SQLite;
    QString path_;
    QTemporaryFile temporary_;
    QString connectionName_;
};

class DataSource : public TargetDatabase {
public:
    explicit DataSource(const QString& name)
        : name_(name)
        , connection_(QStringLiteral("access-import"))
    {
        // The data source is named in a connection string. Opening failures come as DatabaseError
        // from Connection and are rethrown as the import's Error.
        connection_.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=%1").arg(name));
        try {
            db_ = connection_.database();
        } catch (const DatabaseError& error) {
            throw Error(
                QStringLiteral("Cannot open the data source %1: %2").arg(name, QString::fromUtf8(error.what())));
        }
    }

    ~DataSource() override
    {
        // The transaction is rolled back only if it was begun and never committed.
        if (begun_ && !kept_)
            db_.rollback();
        db_ = QSqlDatabase(); // before the connection goes
    }

    void prepare(const QList<AccessTable>& tables) override
    {
        // Every table is checked before the transaction begins, so a refusal leaves nothing open.
        for (const AccessTable& table : tables) {
            const QSqlRecord record = db_.record(table.name);
            // An empty record means the data source has no such table.
            if (record.isEmpty())
                throw Error(QStringLiteral("The data source %1 has no table %2; create the tables with the schema "
                                           "script first")
                                .arg(name_, table.name),
                            table.name);
            for (const AccessColumn& column : table.columns) {
                if (!record.contains(column.name))
                    throw Error(QStringLiteral("Table %1 of the data source %2 has no column %3, which the Access "
                                               "file has; add it first")
                                    .arg(table.name, name_, column.name),
                                table.name);
            }
            QSqlQuery count(db_);
            if (!count.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table.name)) || !count.next())
                throw Error(engineText(count.lastError()), table.name);
            // The tables must be empty so that readBack reads exactly the rows the import wrote,
            // and the two checksums compare like with like.
            if (count.value(0).toLongLong() != 0)
                throw Error(QStringLiteral("Table %1 of the data source %2 holds %3 rows; the import fills empty "
                                           "tables only")
                                .arg(table.name, name_)
                                .arg(count.value(0).toLongLong()),
                            table.name);
        }
        begin();
        begun_ = true;
    }

    void keep() override
    {
        commit();
        kept_ = true;
    }

private:
    QString name_;
    Connection connection_;
    bool begun_ = false;
    bool kept_ = false;
};

std::unique_ptr<TargetDatabase> openTarget(const Target& target)
{
    // Any target that is not a new SQLite file is opened as an ODBC data source.
    if (target.kind == Target::Kind::NewSqliteFile)
        return std::make_unique<NewSqliteFile>(target.name);
    return std::make_unique<DataSource>(target.name);
}

// Copies the rows of one table, one prepared statement for all of them, and adds each to the
// file's side of the table's check.
void copyRows(const AccessReader& reader, const AccessTable& table, QSqlDatabase& db, TableChecksum& source,
              const Progress& progress)
{
    // One mark per column of the file: three columns give "?, ?, ?".
    QStringList marks;
    for (qsizetype i = 0; i < table.columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QString programName = table.name.toLower();
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(programName, columnList(table), marks.join(QStringLiteral(", ")))))
        throw Error(engineText(insert.lastError()), programName);
    // The count the file records is used for progress only; the row count that is reported and
    // checked is `row`.
    const qint64 expected = reader.recordedRowCount(table.name);
    qint64 row = 0;
    try {
        reader.readRows(table.name, [&](const AccessRow& values) {
            ++row;
            // The row enters the file's checksum before the insert. A failed insert throws and
            // ends the import anyway.
            source.add(values);
            for (qsizetype i = 0; i < table.columns.size(); ++i)
                insert.bindValue(int(i), boundValue(values[std::size_t(i)], table.columns.at(i).type));
            if (!insert.exec())
                throw Error(
                    QStringLiteral("%1, row %2: %3").arg(programName).arg(row).arg(engineText(insert.lastError())),
                    programName, row);
            if (progress && row % progressEvery == 0)
                progress(programName, row, expected);
        });
    } catch (const AccessFileError& error) {
        // A read error comes while reading the row after the last one counted: a failure after 10
        // good rows reports row 11.
        throw Error(QStringLiteral("%1, row %2: %3").arg(programName).arg(row + 1).arg(QString::fromUtf8(error.what())),
                    programName, row + 1);
    }
    // A final report with the real count, even for a table of no rows.
    if (progress)
        progress(programName, row, expected);
}

// The target's side of the table's check: its rows read back, as the file's columns.
void readBack(const AccessTable& table, QSqlDatabase& db, TableChecksum& target)
{
    const QString programName = table.name.toLower();
    QSqlQuery select(db);
    // A single forward pass, so the driver need not keep rows it has already returned.
    select.setForwardOnly(true);
    if (!select.exec(QStringLiteral("SELECT %1 FROM %2").arg(columnList(table), programName)))
        throw Error(
            QStringLiteral("%1: cannot read the rows back: %2").arg(programName, engineText(select.lastError())),
            programName);
    // One row buffer is reused, and every slot is overwritten for each row.
    AccessRow row(std::size_t(table.columns.size()));
    while (select.next()) {
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            row[std::size_t(i)] = readValue(select, int(i), table.columns.at(i).type);
        target.add(row);
    }
    // next() returns false both at the end and on an error; lastError tells the two apart.
    if (select.lastError().isValid())
        throw Error(
            QStringLiteral("%1: cannot read the rows back: %2").arg(programName, engineText(select.lastError())),
            programName);
}

} // namespace

Target Target::sqliteFile(const QString& path)
{
    return {Kind::NewSqliteFile, path};
}

Target Target::dataSource(const QString& name)
{
    return {Kind::OdbcDataSource, name};
}

Target Target::named(const QString& text)
{
    // Text that isOdbcDataSource accepts names a data source; any other text is taken as the path
    // of a new SQLite file.
    return isOdbcDataSource(text) ? dataSource(text) : sqliteFile(text);
}

bool Result::allEqual() const
{
    for (const TableCheck& check : tables) {
        if (!check.equal())
            return false;
    }
    // An empty list counts as not equal, so a run that checked no tables keeps nothing.
    return !tables.isEmpty();
}

Error::Error(const QString& text, const QString& table, qint64 row)
    : std::runtime_error(text.toStdString())
    , table_(table)
    , row_(row)
{
}

QStringList tableNames()
{
    QStringList names;
    for (const ProgramTable& table : programTables())
        names.append(table.name);
    return names;
}

Result run(const QString& accessFile, const Target& target, const Progress& progress)
{
    std::unique_ptr<AccessReader> reader;
    try {
        // Errors from opening the file carry no table name.
        reader = openAccessFile(accessFile);
    } catch (const AccessFileError& error) {
        throw Error(QString::fromUtf8(error.what()));
    }
    return run(*reader, target, progress);
}

Result run(const AccessReader& reader, const Target& target, const Progress& progress)
{
    QList<AccessTable> tables;
    for (const ProgramTable& needed : programTables()) {
        // All five tables are read and checked before any target is opened.
        checkTableExists(reader, needed.name);
        AccessTable table;
        try {
            table = reader.table(needed.name);
        } catch (const AccessFileError& error) {
            throw Error(QString::fromUtf8(error.what()), needed.name);
        }
        refuseUnreadColumns(reader.path(), needed.name, table);
        checkNeededColumns(reader.path(), needed, table);
        table.name = needed.name; // the target's spelling; the reader matches either
        tables.append(table);
    }

    // Opening and preparing the target may throw; the target is then destroyed, which undoes
    // whatever it began.
    std::unique_ptr<TargetDatabase> database = openTarget(target);
    database->prepare(tables);
    Result result;
    for (const AccessTable& table : tables) {
        TableChecksum source;
        TableChecksum copied;
        copyRows(reader, table, database->db(), source, progress);
        readBack(table, database->db(), copied);
        result.tables.append({table.name, source.rowCount(), copied.rowCount(), source.sha256(), copied.sha256()});
    }
    // Without a match the database is destroyed on return, which rolls back the import. The result
    // is still returned, so the caller sees which tables differ.
    if (result.allEqual())
        database->keep();
    return result;
}

} // namespace AccessImport
