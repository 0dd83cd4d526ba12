#include "PunchStatements.h"

#include "DatabaseError.h"
#include "EngineError.h"
#include "Tables.h"

#include <QSqlDriver>
#include <QSqlRecord>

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
    return table.employeeColumn + QStringLiteral(" = ? AND ") + table.dayColumn + QStringLiteral(" = ?");
}

QStringList columnNames(const ColumnValues& values)
{
    QStringList names;
    names.reserve(qsizetype(values.size()));
    for (const auto& [name, value] : values)
        names.append(name);
    return names;
}

QVariantList valuesOf(const ColumnValues& values)
{
    QVariantList list;
    list.reserve(qsizetype(values.size()));
    for (const auto& [name, value] : values)
        list.append(value);
    return list;
}

} // namespace

PunchStatements::PunchStatements(const QSqlDatabase& db, const SqlDialect& dialect)
    : dialect_(dialect)
    , driver_(db.driver())
{
}

bool PunchStatements::belongTo(const QSqlDatabase& db) const
{
    return !driver_.isNull() && driver_ == db.driver();
}

QSqlQuery& PunchStatements::prepared(QSqlDatabase& db, const QString& text)
{
    auto found = prepared_.find(text);
    if (found == prepared_.end()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(text))
            throw engineError(query);
        found = prepared_.emplace(text, std::move(query)).first;
    }
    return found->second;
}

QSqlQuery& PunchStatements::execute(QSqlDatabase& db, const QString& text, const QVariantList& values)
{
    QSqlQuery& query = prepared(db, text);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        throw engineError(query);
    return query;
}

void PunchStatements::begin(QSqlDatabase& db)
{
    const QString begin = dialect_.lockingBegin();
    begunByStatement_ = !begin.isEmpty();
    if (begunByStatement_)
        execute(db, begin);
    else if (!db.transaction())
        throw engineError(db);
}

void PunchStatements::commit(QSqlDatabase& db)
{
    if (begunByStatement_)
        execute(db, QStringLiteral("COMMIT"));
    else if (!db.commit())
        throw engineError(db);
}

void PunchStatements::rollBack(QSqlDatabase& db) noexcept
{
    try {
        if (begunByStatement_)
            prepared(db, QStringLiteral("ROLLBACK")).exec();
        else
            db.rollback();
    } catch (const DatabaseError&) {
    }
}

// The punch screen has always declared every column of the tables it reads, so a table that
// lacks one stops the punch with the same words as before. A table that is missing altogether
// is left to the engine to name.
void PunchStatements::checkColumns(QSqlDatabase& db, const QString& table)
{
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
    const QSqlRecord record = db.record(table);
    for (const Declared& query : declared) {
        if (query.table != table || record.isEmpty())
            continue;
        for (const FieldDef& column : query.columns) {
            if (!record.contains(column.name))
                throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(query.queryName, column.name));
        }
    }
    checkedTables_.insert(table);
}

DayRow PunchStatements::findDayRow(QSqlDatabase& db, DayTable table, const QString& employeeNo, const QString& date)
{
    const DayTableNames& names = namesOf(table);
    const QString lock = dialect_.keyLock();
    if (!lock.isEmpty())
        execute(db, lock, {names.name + QLatin1Char('/') + employeeNo, date}).finish();
    checkColumns(db, names.name);
    // Any column serves the shift's lookup: it is after the row and its lock.
    const QString columns = table == DayTable::Shift ? names.employeeColumn : QStringLiteral("pres_stime");
    const QVariantList day{employeeNo, date};
    QSqlQuery& find = execute(db, dialect_.selectFirstForUpdate(names.name, columns, dayCondition(names)), day);
    DayRow row;
    row.found = find.next();
    if (row.found) {
        // How the edit finds the row again: by its identity in front, or by the same condition
        // under the locks that the lookup took.
        const bool identified = dialect_.identifiesLockedRows();
        row.location = identified ? QVariantList{find.value(0)} : day;
        if (table == DayTable::Overtime)
            row.startTime = find.value(identified ? 1 : 0).toString();
    }
    find.finish();
    return row;
}

ShiftDefinition PunchStatements::firstShiftDefinition(QSqlDatabase& db, bool endOfShift)
{
    const QString table = QStringLiteral("pres_sys");
    checkColumns(db, table);
    QSqlQuery& definition =
        execute(db, dialect_.selectFirst(table, QStringLiteral("class_no, class_item, work1, work2"),
                                         endOfShift ? QStringLiteral("comp = ''") : QString()));
    ShiftDefinition planned;
    if (definition.next()) {
        planned = {definition.value(0).toString(), definition.value(1).toString(), definition.value(2).toString(),
                   definition.value(3).toString()};
    }
    definition.finish();
    return planned;
}

void PunchStatements::append(QSqlDatabase& db, DayTable table, const ColumnValues& values)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), qsizetype(values.size()));
    execute(db,
            QStringLiteral("INSERT INTO ") + namesOf(table).name + QStringLiteral(" (") +
                columnNames(values).join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
            valuesOf(values));
}

void PunchStatements::edit(QSqlDatabase& db, DayTable table, const ColumnValues& values, const DayRow& row)
{
    const DayTableNames& names = namesOf(table);
    const QString assignments = columnNames(values).join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ?");
    execute(db, dialect_.updateLockedRow(names.name, assignments, dayCondition(names)),
            valuesOf(values) + row.location);
}
