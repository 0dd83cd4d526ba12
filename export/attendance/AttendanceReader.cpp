#include "AttendanceReader.h"

#include "CheckPeriod.h"
#include "Connection.h"
#include "PunchTexts.h"
#include "RecordQuery.h"
#include "SqlDialect.h"
#include "SqlText.h"
#include "SqliteStatement.h"
#include "Tables.h"

#include <QHash>

#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

constexpr int notSet = AttendanceRecords::notSet;
const QString dayForm = QStringLiteral("yyyy/mm/dd");
const QString timeForm = QStringLiteral("hh:nn");

QString literal(const QString& text)
{
    return QLatin1Char('\'') + sqlQuoted(text) + QLatin1Char('\'');
}

// The query's declared columns, checked first on an empty result of all the table's columns, so
// that a table lacking one fails with the record store's error naming it, not with the engine's
// on the statement that names the column.
QStringList checkedColumns(RecordQuery& query, const QString& table)
{
    query.sql() = {QStringLiteral("select * from ") + table, QStringLiteral("where 1 = 0")};
    query.open();
    query.close();
    QStringList columns;
    for (const FieldDef& field : query.fieldDefs())
        columns.append(field.name);
    return columns;
}

// A row of an SQLite statement: its texts are views of SQLite's own bytes.
class StatementRow {
public:
    explicit StatementRow(const SqliteStatement& statement)
        : statement_(statement)
    {
    }
    std::string_view text(int column) const { return statement_.textAt(column); }
    QString string(int column) const
    {
        const std::string_view bytes = text(column);
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
    double number(int column) const { return statement_.numberAt(column); }

private:
    const SqliteStatement& statement_;
};

// A row that the record store holds.
class HeldRow {
public:
    HeldRow(RecordQuery& query, int row)
        : query_(query)
        , row_(row)
    {
    }
    QString text(int column) const { return query_.textAt(row_, column); }
    QString string(int column) const { return text(column); }
    double number(int column) const
    {
        query_.moveTo(row_);
        return query_.field(column).asFloat();
    }

private:
    RecordQuery& query_;
    int row_;
};

// Hands each row of the table that meets the conditions, with the query's declared columns, to
// read(row): row.text(column) is the value's text as cheaply as the engine gives it,
// row.string(column) a copy, row.number(column) its number. An SQLite file is read through the
// engine's own statement, straight from its bytes, which takes a fraction of the record store's
// time: the store copies every value into a QVariant and a row of its own before it is read.
template <typename Read>
void forEachRow(Connection& connection, RecordQuery& query, const QString& table, const QStringList& conditions,
                Read read)
{
    const QStringList statement =
        QStringList{QStringLiteral("select ") + checkedColumns(query, table).join(QStringLiteral(", ")),
                    QStringLiteral("from ") + table} +
        conditions;
    const QSqlDatabase db = connection.database();
    if (!connection.dialect().throughOdbc()) {
        SqliteStatement rows(db, statement.join(QLatin1Char(' ')));
        while (rows.nextRow())
            read(StatementRow(rows));
        return;
    }
    query.sql() = statement;
    query.open();
    for (int row = 0; row < query.rowCount(); ++row)
        read(HeldRow(query, row));
}

// Reads the employees, days and times of a table's rows into the records, noting the dates
// and times it cannot read.
class RowReader {
public:
    // The table's column names, by the query's column order; first and last bound the days
    // whose rows are taken.
    RowReader(AttendanceRecords& records, const QStringList& columns, int dateColumn, const QDate& first,
              const QDate& last)
        : records_(records)
        , columns_(columns)
        , dateColumn_(dateColumn)
        , firstDay_(int(first.toJulianDay()))
        , lastDay_(int(last.toJulianDay()))
    {
    }

    // Starts a row: its employee, and its day or nothing. A date that cannot be read is noted
    // with the day it clearly means; a readable one outside the window belongs to another
    // period (it is read for being written another way) and leaves the row out unnoted.
    template <typename Row> std::optional<int> startRow(const Row& row, int employeeColumn)
    {
        employee_ = records_.employeeIndex(row.string(employeeColumn));
        const auto text = row.text(dateColumn_);
        if (const std::optional<int> day = PunchTexts::day(text)) {
            day_ = *day;
            if (day_ < firstDay_ || day_ > lastDay_)
                return std::nullopt;
            return day;
        }
        day_ = notSet;
        const QString written = row.string(dateColumn_);
        records_.unreadable.push_back({employee_, notSet, PunchTexts::lenientDay(text).value_or(notSet), written,
                                       columns_[dateColumn_], written, dayForm, /*punched=*/true});
        return std::nullopt;
    }

    int employee() const { return employee_; }

    // The minutes of a time, notSet for a blank one, or nothing after noting it as unreadable.
    template <typename Row> std::optional<int> time(const Row& row, int column, bool punched)
    {
        const auto text = row.text(column);
        if (PunchTexts::isBlank(text))
            return notSet;
        if (const std::optional<int> minutes = PunchTexts::minutes(text))
            return minutes;
        records_.unreadable.push_back({employee_, day_, notSet, row.string(dateColumn_), columns_[column],
                                       row.string(column), timeForm, punched});
        return std::nullopt;
    }

private:
    AttendanceRecords& records_;
    const QStringList& columns_;
    const int dateColumn_;
    const int firstDay_;
    const int lastDay_;
    int employee_ = 0;
    int day_ = notSet;
};

using Plan = std::pair<int, int>;

// The planned start and end of each shift definition by its class_no; the first definition of
// a class counts, as the punches take the first one the database returns.
QHash<QString, Plan> readPlans(Connection& connection)
{
    enum { classNo, work1, work2 };
    RecordQuery query(QStringLiteral("temp_ADOQ"), connection, RecordQuery::WriteMode::Batch,
                      Tables::only(Tables::presSys(),
                                   {QStringLiteral("class_no"), QStringLiteral("work1"), QStringLiteral("work2")}));
    QHash<QString, Plan> plans;
    forEachRow(connection, query, QStringLiteral("pres_sys"), {}, [&](const auto& row) {
        const std::optional<int> start = PunchTexts::minutes(row.text(work1));
        const std::optional<int> end = PunchTexts::minutes(row.text(work2));
        const QString shift = row.string(classNo);
        if (start && end && !plans.contains(shift))
            plans.insert(shift, {*start, *end});
    });
    return plans;
}

void readNames(Connection& connection, AttendanceRecords& records)
{
    enum { empNo, empName };
    RecordQuery query(QStringLiteral("emp_ADOQ"), connection, RecordQuery::WriteMode::Batch,
                      Tables::only(Tables::employee(), {QStringLiteral("emp_no"), QStringLiteral("emp_name")}));
    forEachRow(connection, query, QStringLiteral("employee"), {}, [&](const auto& row) {
        const QString number = row.string(empNo);
        if (!records.names.contains(number))
            records.names.insert(number, row.string(empName));
    });
}

void readShifts(Connection& connection, const ReadWindow& window, AttendanceRecords& records)
{
    enum { employee, classNo, plannedStart, plannedEnd, date, start, end };
    const QStringList columns{QStringLiteral("clock_emp"),    QStringLiteral("class_no"),
                              QStringLiteral("clock_stime1"), QStringLiteral("clock_etime1"),
                              QStringLiteral("clock_dat2"),   QStringLiteral("clock_stime2"),
                              QStringLiteral("clock_etime2")};
    const QHash<QString, Plan> plans = readPlans(connection);
    RecordQuery query(QStringLiteral("clock_ADOQ"), connection, RecordQuery::WriteMode::Batch,
                      Tables::only(Tables::clock(), columns));
    RowReader reader(records, columns, date, window.shiftsFirst, window.shiftsLast);
    const QStringList conditions =
        windowConditions(connection.dialect(), columns[date], window.shiftsFirst, window.shiftsLast);
    forEachRow(connection, query, QStringLiteral("clock"), conditions, [&](const auto& row) {
        // A row without a punched time is a planned day and holds no punch.
        if (PunchTexts::isBlank(row.text(start)) && PunchTexts::isBlank(row.text(end)))
            return;
        const std::optional<int> day = reader.startRow(row, employee);
        if (!day)
            return;
        const std::optional<int> startMinutes = reader.time(row, start, true);
        const std::optional<int> endMinutes = reader.time(row, end, true);
        if (!startMinutes || !endMinutes)
            return;
        AttendanceRecords::Shift shift;
        shift.employee = reader.employee();
        shift.day = *day;
        shift.start = *startMinutes;
        shift.end = *endMinutes;
        const auto plannedStartText = row.text(plannedStart);
        const auto plannedEndText = row.text(plannedEnd);
        if (PunchTexts::isBlank(plannedStartText) && PunchTexts::isBlank(plannedEndText)) {
            const auto plan = plans.constFind(row.string(classNo));
            if (plan != plans.constEnd())
                std::tie(shift.plannedStart, shift.plannedEnd) = *plan;
        } else {
            const std::optional<int> from = reader.time(row, plannedStart, false);
            const std::optional<int> to = reader.time(row, plannedEnd, false);
            if (from && to) {
                shift.plannedStart = *from;
                shift.plannedEnd = *to;
            }
        }
        records.shifts.push_back(shift);
    });
}

void readOvertime(Connection& connection, const ReadWindow& window, AttendanceRecords& records)
{
    enum { employee, date, start, end, hours };
    const QStringList columns{QStringLiteral("pres_emp"), QStringLiteral("pres_sdate"), QStringLiteral("pres_stime"),
                              QStringLiteral("pres_etime"), QStringLiteral("pres_hour")};
    RecordQuery query(QStringLiteral("over_ADOQ"), connection, RecordQuery::WriteMode::Batch,
                      Tables::only(Tables::preOver(), columns));
    RowReader reader(records, columns, date, window.overtimeFirst, window.overtimeLast);
    const QStringList conditions =
        windowConditions(connection.dialect(), columns[date], window.overtimeFirst, window.overtimeLast);
    forEachRow(connection, query, QStringLiteral("pre_over"), conditions, [&](const auto& row) {
        AttendanceRecords::Overtime overtime;
        overtime.hours = row.number(hours);
        // A row with neither a punched time nor hours holds nothing to check.
        if (PunchTexts::isBlank(row.text(start)) && PunchTexts::isBlank(row.text(end)) && overtime.hours == 0)
            return;
        const std::optional<int> day = reader.startRow(row, employee);
        if (!day)
            return;
        overtime.employee = reader.employee();
        overtime.day = *day;
        const std::optional<int> startMinutes = reader.time(row, start, true);
        const std::optional<int> endMinutes = reader.time(row, end, true);
        // A time that cannot be read leaves the row's span out; its hours still count towards
        // the caps, as payroll pays them.
        if (startMinutes && endMinutes) {
            overtime.start = *startMinutes;
            overtime.end = *endMinutes;
        }
        records.overtimes.push_back(overtime);
    });
}

} // namespace

QStringList windowConditions(const SqlDialect& dialect, const QString& dateColumn, const QDate& first,
                             const QDate& last)
{
    return {
        QStringLiteral("where (%1 >= %2 and %1 <= %3)")
            .arg(dateColumn, literal(CheckTexts::dayText(first)), literal(CheckTexts::dayText(last))),
        QStringLiteral("or %1 is null").arg(dateColumn),
        QStringLiteral("or ") + dialect.notWrittenAsDay(dateColumn),
    };
}

AttendanceRecords readAttendance(Connection& connection, const ReadWindow& window)
{
    AttendanceRecords records;
    readNames(connection, records);
    readShifts(connection, window, records);
    readOvertime(connection, window, records);
    return records;
}
