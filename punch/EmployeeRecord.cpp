#include "EmployeeRecord.h"

#include "CheckSettings.h"
#include "EmployeeIdentification.h"
#include "LocalClock.h"
#include "PunchTexts.h"
#include "RecordQuery.h"
#include "SqlText.h"
#include "Tables.h"

#include <QStringList>

#include <map>

namespace {

QString dayText(const QDate& day)
{
    return LocalClock::dateText(day.startOfDay());
}

// The employee's rows of a table whose date text lies from first to last. Dates are written
// yyyy/mm/dd, so that the text order is the date order and the range can use the index on the
// employee and the date.
QStringList employeeRows(const QString& table, const QString& employeeColumn, const QString& dateColumn,
                         const QString& employee, const QDate& first, const QDate& last)
{
    return {QStringLiteral("select * from ") + table,
            QStringLiteral("where %1 = '%2'").arg(employeeColumn, sqlQuoted(employee)),
            QStringLiteral("and %1 >= '%2' and %1 <= '%3'").arg(dateColumn, dayText(first), dayText(last))};
}

enum class Keep { Earliest, Latest };

// Of the texts of one time column on a day's rows, the one the day shows: the earliest start or
// the latest end among those that read as hh:nn. A text that does not read is shown as it
// stands while no other is set, so that a value written another way is still seen.
void keep(QString& shown, const QString& text, Keep which)
{
    if (PunchTexts::isBlank(QStringView(text)))
        return;
    if (PunchTexts::isBlank(QStringView(shown))) {
        shown = text;
        return;
    }
    const std::optional<int> candidate = PunchTexts::minutes(QStringView(text));
    if (!candidate)
        return;
    const std::optional<int> current = PunchTexts::minutes(QStringView(shown));
    if (!current || (which == Keep::Earliest ? *candidate < *current : *candidate > *current))
        shown = text;
}

// The hours of one pre_over row.
struct RowHours {
    bool set = false;      // the row holds hours
    bool readable = false; // and they are a number
    double value = 0;
    QString text; // as the row holds them
};

RowHours hoursOf(const Field& field)
{
    const QVariant value = field.value();
    RowHours hours;
    hours.text = value.isNull() ? QString() : value.toString();
    hours.set = !hours.text.trimmed().isEmpty();
    if (hours.set)
        hours.value = value.toDouble(&hours.readable);
    return hours;
}

// The rows of one day. Two rows of the same table on a day (two terminals that punched at once
// before the punches were locked, or rows of another program) show as one line: the earliest
// start, the latest end and the hours of both together.
struct DayRows {
    EmployeeRecord::Day shown;
    bool hasHours = false;
    double hours = 0;
    QStringList unreadableHours;

    void addHours(const RowHours& row)
    {
        if (!row.set)
            return;
        if (!row.readable) {
            unreadableHours.append(row.text);
            return;
        }
        hasHours = true;
        hours += row.value;
    }

    EmployeeRecord::Day line() const
    {
        EmployeeRecord::Day day = shown;
        QStringList parts = unreadableHours;
        if (hasHours)
            parts.prepend(overtimeHoursText(hours));
        day.overtimeHours = parts.join(QStringLiteral(" + "));
        return day;
    }
};

using Days = std::map<QString, DayRows>;

DayRows& dayOf(Days& days, const QString& date)
{
    DayRows& day = days[date];
    day.shown.date = date;
    return day;
}

void readShifts(Connection& connection, const QString& employee, const QDate& first, const QDate& last, Days& days)
{
    enum { date, start, end };
    RecordQuery query(QStringLiteral("clock_ADOQ"), connection, RecordQuery::WriteMode::Batch,
                      Tables::only(Tables::clock(), {QStringLiteral("clock_dat1"), QStringLiteral("clock_stime2"),
                                                     QStringLiteral("clock_etime2")}));
    query.sql() = employeeRows(QStringLiteral("clock"), QStringLiteral("clock_emp"), QStringLiteral("clock_dat1"),
                               employee, first, last);
    query.open();
    for (int row = 0; row < query.rowCount(); ++row) {
        // A row without a punched time still shows its day: a day planned and not punched.
        DayRows& day = dayOf(days, query.textAt(row, date));
        keep(day.shown.shiftStart, query.textAt(row, start), Keep::Earliest);
        keep(day.shown.shiftEnd, query.textAt(row, end), Keep::Latest);
    }
}

// The overtime rows of last month and this month: their hours make the months' sums, and those
// of the record's days, which always lie within these two months, also make lines.
void readOvertime(Connection& connection, const QString& employee, EmployeeRecord& record, Days& days)
{
    enum { date, start, end, hours };
    RecordQuery query(QStringLiteral("over_ADOQ"), connection, RecordQuery::WriteMode::Batch,
                      Tables::only(Tables::preOver(), {QStringLiteral("pres_sdate"), QStringLiteral("pres_stime"),
                                                       QStringLiteral("pres_etime"), QStringLiteral("pres_hour")}));
    const QDate endOfThisMonth = record.thisMonth.first.addMonths(1).addDays(-1);
    query.sql() = employeeRows(QStringLiteral("pre_over"), QStringLiteral("pres_emp"), QStringLiteral("pres_sdate"),
                               employee, record.lastMonth.first, endOfThisMonth);
    query.open();
    const QString firstDayText = dayText(record.firstDay());
    const QString todayText = dayText(record.today);
    const QString thisMonthText = dayText(record.thisMonth.first);
    for (int row = 0; row < query.rowCount(); ++row) {
        query.moveTo(row);
        const QString dateText = query.textAt(row, date);
        const RowHours rowHours = hoursOf(query.field(hours));
        EmployeeRecord::Month& month = dateText >= thisMonthText ? record.thisMonth : record.lastMonth;
        if (rowHours.readable)
            month.overtimeHours += rowHours.value;
        else if (rowHours.set)
            ++month.unreadableHourValues;
        if (dateText < firstDayText || dateText > todayText)
            continue;
        DayRows& day = dayOf(days, dateText);
        keep(day.shown.overtimeStart, query.textAt(row, start), Keep::Earliest);
        keep(day.shown.overtimeEnd, query.textAt(row, end), Keep::Latest);
        day.addHours(rowHours);
    }
}

} // namespace

EmployeeRecord readEmployeeRecord(Connection& connection, const Employee& employee, const QDate& today,
                                  const CheckSettings& settings)
{
    EmployeeRecord record;
    record.employeeNumber = employee.number;
    record.employeeName = employee.name;
    record.today = today;
    record.monthlyCapHours = settings.monthlyOvertimeCapHours();
    record.thisMonth.first = QDate(today.year(), today.month(), 1);
    record.lastMonth.first = record.thisMonth.first.addMonths(-1);

    Days days;
    readShifts(connection, employee.number, record.firstDay(), today, days);
    readOvertime(connection, employee.number, record, days);
    for (const auto& [date, rows] : days)
        record.days.append(rows.line());
    return record;
}

QString overtimeHoursText(double hours)
{
    return QString::number(hours, 'f', 1);
}
