#include "AttendanceReader.h"

#include "CheckPeriod.h"
#include "PunchTexts.h"
#include "RecordQuery.h"
#include "SqlText.h"
#include "Tables.h"

#include <QHash>

#include <optional>
#include <utility>

namespace {

constexpr int notSet = AttendanceRecords::notSet;
const QString dayForm = QStringLiteral("yyyy/mm/dd");
const QString timeForm = QStringLiteral("hh:nn");

// Opens the query on the declared columns of the table's rows that meet the conditions. The
// table's columns are checked first, on an empty result of all of them, so that a table lacking
// a declared column fails with the record store's error naming it, not with the engine's on the
// statement that names the column. The rows then bring the declared columns only.
void openDeclared(RecordQuery& query, const QString& table, const QStringList& conditions)
{
    query.sql() = {QStringLiteral("select * from ") + table, QStringLiteral("where 1 = 0")};
    query.open();
    query.close();
    QStringList columns;
    for (const FieldDef& field : query.fieldDefs())
        columns.append(field.name);
    query.sql() =
        QStringList{QStringLiteral("select ") + columns.join(QStringLiteral(", ")), QStringLiteral("from ") + table} +
        conditions;
    query.open();
}

QString literal(const QString& text)
{
    return QLatin1Char('\'') + sqlQuoted(text) + QLatin1Char('\'');
}

// Reads the texts of one row into the records, noting those it cannot read.
class RowReader {
public:
    RowReader(AttendanceRecords& records, int employee)
        : records_(records)
        , employee_(employee)
    {
    }

    // The day of the row, or nothing after noting it as unreadable.
    std::optional<int> day(const QString& column, const QString& text)
    {
        if (const std::optional<int> day = PunchTexts::day(QStringView(text))) {
            day_ = *day;
            dayText_ = text;
            return day;
        }
        const std::optional<int> meant = PunchTexts::lenientDay(QStringView(text));
        records_.unreadable.push_back(
            {employee_, notSet, meant.value_or(notSet), text, column, text, dayForm, /*punched=*/true});
        return std::nullopt;
    }

    // The minutes of a time, notSet for a blank one, or nothing after noting it as unreadable.
    std::optional<int> time(const QString& column, const QString& text, bool punched)
    {
        if (PunchTexts::isBlank(QStringView(text)))
            return notSet;
        if (const std::optional<int> minutes = PunchTexts::minutes(QStringView(text)))
            return minutes;
        records_.unreadable.push_back({employee_, day_, notSet, dayText_, column, text, timeForm, punched});
        return std::nullopt;
    }

private:
    AttendanceRecords& records_;
    int employee_;
    int day_ = notSet;
    QString dayText_;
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
    openDeclared(query, QStringLiteral("pres_sys"), {});
    QHash<QString, Plan> plans;
    for (int row = 0; row < query.rowCount(); ++row) {
        const std::optional<int> start = PunchTexts::minutes(QStringView(query.textAt(row, work1)));
        const std::optional<int> end = PunchTexts::minutes(QStringView(query.textAt(row, work2)));
        if (start && end && !plans.contains(query.textAt(row, classNo)))
            plans.insert(query.textAt(row, classNo), {*start, *end});
    }
    return plans;
}

void readNames(Connection& connection, AttendanceRecords& records)
{
    enum { empNo, empName };
    RecordQuery query(QStringLiteral("emp_ADOQ"), connection, RecordQuery::WriteMode::Batch,
                      Tables::only(Tables::employee(), {QStringLiteral("emp_no"), QStringLiteral("emp_name")}));
    openDeclared(query, QStringLiteral("employee"), {});
    for (int row = 0; row < query.rowCount(); ++row) {
        const QString number = query.textAt(row, empNo);
        if (!records.names.contains(number))
            records.names.insert(number, query.textAt(row, empName));
    }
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
    openDeclared(query, QStringLiteral("clock"),
                 windowConditions(columns[date], columns[start], columns[end], window.shiftsFirst, window.shiftsLast));
    records.shifts.reserve(std::size_t(query.rowCount()));
    for (int row = 0; row < query.rowCount(); ++row) {
        const QString startText = query.textAt(row, start);
        const QString endText = query.textAt(row, end);
        // A row without a punched time is a planned day and holds no punch.
        if (PunchTexts::isBlank(QStringView(startText)) && PunchTexts::isBlank(QStringView(endText)))
            continue;
        AttendanceRecords::Shift shift;
        shift.employee = records.employeeIndex(query.textAt(row, employee));
        RowReader reader(records, shift.employee);
        const std::optional<int> day = reader.day(columns[date], query.textAt(row, date));
        if (!day)
            continue;
        shift.day = *day;
        const std::optional<int> startMinutes = reader.time(columns[start], startText, true);
        const std::optional<int> endMinutes = reader.time(columns[end], endText, true);
        if (!startMinutes || !endMinutes)
            continue;
        shift.start = *startMinutes;
        shift.end = *endMinutes;
        const QString plannedStartText = query.textAt(row, plannedStart);
        const QString plannedEndText = query.textAt(row, plannedEnd);
        if (PunchTexts::isBlank(QStringView(plannedStartText)) && PunchTexts::isBlank(QStringView(plannedEndText))) {
            const auto plan = plans.constFind(query.textAt(row, classNo));
            if (plan != plans.constEnd())
                std::tie(shift.plannedStart, shift.plannedEnd) = *plan;
        } else {
            const std::optional<int> from = reader.time(columns[plannedStart], plannedStartText, false);
            const std::optional<int> to = reader.time(columns[plannedEnd], plannedEndText, false);
            if (from && to) {
                shift.plannedStart = *from;
                shift.plannedEnd = *to;
            }
        }
        records.shifts.push_back(shift);
    }
}

void readOvertime(Connection& connection, const ReadWindow& window, AttendanceRecords& records)
{
    enum { employee, date, start, end, hours };
    const QStringList columns{QStringLiteral("pres_emp"), QStringLiteral("pres_sdate"), QStringLiteral("pres_stime"),
                              QStringLiteral("pres_etime"), QStringLiteral("pres_hour")};
    RecordQuery query(QStringLiteral("over_ADOQ"), connection, RecordQuery::WriteMode::Batch,
                      Tables::only(Tables::preOver(), columns));
    openDeclared(
        query, QStringLiteral("pre_over"),
        windowConditions(columns[date], columns[start], columns[end], window.overtimeFirst, window.overtimeLast));
    records.overtimes.reserve(std::size_t(query.rowCount()));
    for (int row = 0; row < query.rowCount(); ++row) {
        query.moveTo(row);
        const QString startText = query.textAt(row, start);
        const QString endText = query.textAt(row, end);
        AttendanceRecords::Overtime overtime;
        overtime.hours = query.field(hours).asFloat();
        // A row with neither a punched time nor hours holds nothing to check.
        if (PunchTexts::isBlank(QStringView(startText)) && PunchTexts::isBlank(QStringView(endText)) &&
            overtime.hours == 0)
            continue;
        overtime.employee = records.employeeIndex(query.textAt(row, employee));
        RowReader reader(records, overtime.employee);
        const std::optional<int> day = reader.day(columns[date], query.textAt(row, date));
        if (!day)
            continue;
        overtime.day = *day;
        const std::optional<int> startMinutes = reader.time(columns[start], startText, true);
        const std::optional<int> endMinutes = reader.time(columns[end], endText, true);
        // A time that cannot be read leaves the row's span out; its hours still count towards
        // the caps, as payroll pays them.
        if (startMinutes && endMinutes) {
            overtime.start = *startMinutes;
            overtime.end = *endMinutes;
        }
        records.overtimes.push_back(overtime);
    }
}

} // namespace

QStringList windowConditions(const QString& dateColumn, const QString& startColumn, const QString& endColumn,
                             const QDate& first, const QDate& last)
{
    const QString& date = dateColumn;
    return {
        QStringLiteral("where (%1 >= %2 and %1 <= %3)")
            .arg(date, literal(CheckTexts::dayText(first)), literal(CheckTexts::dayText(last))),
        QStringLiteral("or (%1 >= %2 and %1 < %3 and %1 not like '____/__/__')")
            .arg(date, literal(QString::number(first.year())), literal(QString::number(last.year() + 1))),
        QStringLiteral("or (%1 is null and (%2 <> '' or %3 <> ''))").arg(date, startColumn, endColumn),
        QStringLiteral("or (%1 = '' and (%2 <> '' or %3 <> ''))").arg(date, startColumn, endColumn),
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
