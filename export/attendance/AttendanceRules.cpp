#include "AttendanceRules.h"

#include "AttendanceRecords.h"
#include "CheckSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr qint64 dayMinutes = 24 * 60;
constexpr int notSet = AttendanceRecords::notSet;
// How far back a run of days in a row is counted: a month, or the limit when that is longer.
constexpr int runLookBackDays = 31;
// Overtime hours are compared with a cap after summing: sums of values that are not halves
// carry a rounding error far below this.
constexpr double hoursTolerance = 1e-9;

qint64 minutesOf(double hours)
{
    return std::llround(hours * 60);
}

// A time as minutes from the start of Julian day 0, so that spans may cross midnight.
qint64 at(int day, int minutes)
{
    return qint64(day) * dayMinutes + minutes;
}

QDate dateOf(int day)
{
    return QDate::fromJulianDay(day);
}

QString timeText(int minutes)
{
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A duration as hours and minutes, "12:01".
QString durationText(qint64 minutes)
{
    minutes = std::max<qint64>(minutes, 0);
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString hoursText(double hours)
{
    return QString::number(hours, 'f', 1) + QStringLiteral(" 小時");
}

QString daysText(qint64 days)
{
    return QStringLiteral("%1 天").arg(days);
}

QDate monthStart(const QDate& day)
{
    return {day.year(), day.month(), 1};
}

// The first month of the three months that the month belongs to, counted from the set month.
QDate threeMonthStart(const QDate& month, int firstMonth)
{
    return monthStart(month).addMonths(-((month.month() - firstMonth + 12) % 3));
}

struct Span {
    qint64 from;
    qint64 to;
    qint64 length() const { return to - from; }
};

// The spans joined where they overlap or touch, in order.
std::vector<Span> joined(std::vector<Span> spans)
{
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    std::vector<Span> result;
    for (const Span& span : spans) {
        if (!result.empty() && span.from <= result.back().to)
            result.back().to = std::max(result.back().to, span.to);
        else
            result.push_back(span);
    }
    return result;
}

// How much of the span lies in none of the joined spans.
qint64 uncovered(const Span& span, const std::vector<Span>& covers)
{
    qint64 length = span.length();
    for (const Span& cover : covers)
        length -= std::max<qint64>(0, std::min(span.to, cover.to) - std::max(span.from, cover.from));
    return length;
}

// One day of one employee as the rules see it.
struct Day {
    std::optional<Span> shift;  // the shift that started on it, to its end (the next day for a night shift)
    std::optional<Span> plan;   // its planned shift
    std::vector<Span> overtime; // its overtime rows that hold a start and a later end
    bool worked = false;        // a shift, an overtime or a lone punch started on it
};

// The rules for the rows of one employee.
class EmployeeRules {
public:
    EmployeeRules(const CheckPeriod& period, const CheckSettings& settings, const QDateTime& now,
                  AttendanceFindings& findings)
        : settings_(settings)
        , firstDay_(int(period.first.toJulianDay()))
        , lastDay_(int(period.last.toJulianDay()))
        , today_(int(now.date().toJulianDay()))
        , now_(at(today_, now.time().hour() * 60 + now.time().minute()))
        , period_(period)
        , findings_(findings)
    {
    }

    void check(const QString& employee, const QString& name, std::vector<const AttendanceRecords::Shift*>& shifts,
               std::vector<const AttendanceRecords::Overtime*>& overtimes,
               const std::vector<const AttendanceRecords::Unreadable*>& unreadable)
    {
        employee_ = employee;
        name_ = name;
        days_.clear();
        pairShifts(shifts);
        addOvertime(overtimes);
        for (const AttendanceRecords::Unreadable* row : unreadable)
            addUnreadable(*row);
        checkDays();
        checkDaysInARow();
        checkOvertimeCaps(overtimes);
    }

private:
    bool inPeriod(int day) const { return day >= firstDay_ && day <= lastDay_; }

    void found(AttendanceRule rule, const QString& when, int sortDay, const QString& figure, const QString& limit)
    {
        findings_.append({employee_, name_, when, rule, figure, limit, sortDay});
    }

    void foundOn(int day, AttendanceRule rule, const QString& figure, const QString& limit)
    {
        found(rule, CheckTexts::dayText(dateOf(day)), day, figure, limit);
    }

    // Rows of one day are taken together, the earliest start and the latest end, as two
    // terminals that punched the same day at once leave them. A start with no end on its own
    // row waits for the next day's row: an end there, earlier than the start, closes it as one
    // shift across midnight.
    void pairShifts(std::vector<const AttendanceRecords::Shift*>& rows)
    {
        std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->day < b->day; });
        std::optional<std::pair<int, int>> open; // the day and time of a start that waits for its end
        const auto endMissing = [&] {
            if (open && inPeriod(open->first) && now_ >= at(open->first + 1, open->second))
                foundOn(open->first, AttendanceRule::MissingPunch,
                        QStringLiteral("上班 %1，下班未打卡").arg(timeText(open->second)), {});
            open.reset();
        };
        for (std::size_t i = 0; i < rows.size();) {
            const int day = rows[i]->day;
            int start = notSet;
            int end = notSet;
            Day& record = days_[day];
            for (; i < rows.size() && rows[i]->day == day; ++i) {
                const AttendanceRecords::Shift& row = *rows[i];
                if (row.start != notSet && (start == notSet || row.start < start))
                    start = row.start;
                end = std::max(end, row.end);
                if (!record.plan && row.plannedStart != notSet && row.plannedEnd != notSet &&
                    row.plannedStart != row.plannedEnd) {
                    const int plannedEnd = row.plannedEnd + (row.plannedEnd < row.plannedStart ? int(dayMinutes) : 0);
                    record.plan = Span{at(day, row.plannedStart), at(day, plannedEnd)};
                }
            }
            if (start != notSet && end != notSet && end >= start) {
                endMissing();
                record.shift = Span{at(day, start), at(day, end)};
                record.worked = true;
                continue;
            }
            if (end != notSet) {
                if (open && open->first == day - 1 && end < open->second) {
                    days_[day - 1].shift = Span{at(day - 1, open->second), at(day, end)};
                    open.reset();
                } else {
                    endMissing();
                    record.worked = true;
                    if (inPeriod(day) && day < today_)
                        foundOn(day, AttendanceRule::MissingPunch,
                                QStringLiteral("下班 %1，上班未打卡").arg(timeText(end)), {});
                }
            }
            if (start != notSet) {
                endMissing();
                open = std::make_pair(day, start);
                record.worked = true;
            }
        }
        endMissing();
    }

    void addOvertime(const std::vector<const AttendanceRecords::Overtime*>& rows)
    {
        for (const AttendanceRecords::Overtime* row : rows) {
            if (row->start == notSet && row->end == notSet)
                continue;
            Day& day = days_[row->day];
            day.worked = true;
            if (row->start != notSet && row->end != notSet && row->end >= row->start)
                day.overtime.push_back({at(row->day, row->start), at(row->day, row->end)});
            if (row->start != notSet && row->end == notSet && inPeriod(row->day) && row->day < today_)
                foundOn(row->day, AttendanceRule::MissingPunch,
                        QStringLiteral("加班開始 %1，加班結束未打卡").arg(timeText(row->start)), {});
        }
    }

    // Found in the period of its day; a date that cannot be read is placed by the day it clearly
    // means, and one that means no single day is found in every period, so that it is mended.
    void addUnreadable(const AttendanceRecords::Unreadable& row)
    {
        if (row.punched && row.day != notSet)
            days_[row.day].worked = true;
        const int placed = row.day != notSet ? row.day : row.lenientDay;
        if (placed != notSet && !inPeriod(placed))
            return;
        const QString when = row.day != notSet ? CheckTexts::dayText(dateOf(row.day)) : row.dayText;
        found(AttendanceRule::UnreadableTime, when, placed != notSet ? placed : INT_MAX,
              QStringLiteral("%1「%2」").arg(row.column, row.text), row.expected);
    }

    // The day's presence: its shift and the overtime that lies outside it, less the break.
    void checkDays()
    {
        const qint64 dailyLimit = minutesOf(settings_.dailyHours);
        const qint64 breakAfter = minutesOf(settings_.breakAfterHours);
        const qint64 restLimit = minutesOf(settings_.restHours);
        std::optional<qint64> previousEnd;
        for (const auto& [day, record] : days_) {
            std::vector<Span> parts = record.overtime;
            if (record.shift)
                parts.push_back(*record.shift);
            if (parts.empty())
                continue;
            const std::vector<Span> presence = joined(std::move(parts));
            qint64 present = 0;
            for (const Span& part : presence)
                present += part.length();
            if (inPeriod(day)) {
                const qint64 worked = present - (present > breakAfter ? settings_.breakMinutes : 0);
                if (worked > dailyLimit)
                    foundOn(day, AttendanceRule::DailyHours, durationText(worked), durationText(dailyLimit));
                checkPlan(day, record);
                if (settings_.restCheck && previousEnd && presence.front().from - *previousEnd < restLimit)
                    foundOn(day, AttendanceRule::ShortRest, durationText(presence.front().from - *previousEnd),
                            durationText(restLimit));
            }
            previousEnd = std::max(previousEnd.value_or(presence.back().to), presence.back().to);
        }
    }

    // Presence before the planned start and after the planned end, less what overtime rows cover.
    void checkPlan(int day, const Day& record)
    {
        if (!record.shift || !record.plan)
            return;
        const Span& shift = *record.shift;
        const Span& plan = *record.plan;
        const std::vector<Span> covers = joined(record.overtime);
        qint64 outside = 0;
        if (shift.from < plan.from)
            outside += uncovered({shift.from, std::min(shift.to, plan.from)}, covers);
        if (shift.to > plan.to)
            outside += uncovered({std::max(shift.from, plan.to), shift.to}, covers);
        if (outside > settings_.beyondShiftMinutes)
            foundOn(day, AttendanceRule::UnrecordedOvertime, durationText(outside),
                    durationText(settings_.beyondShiftMinutes));
    }

    // A run is found when one of its days in the period is past the limit; it shows from its
    // first day (at most a month before the period) to its last in the period.
    void checkDaysInARow()
    {
        const int limit = settings_.workDaysInARow;
        std::optional<std::pair<int, int>> run;
        const auto endRun = [&] {
            if (!run)
                return;
            const int last = std::min(run->second, lastDay_);
            if (std::max(run->first + limit, firstDay_) <= last)
                found(AttendanceRule::DaysInARow,
                      CheckTexts::dayText(dateOf(run->first)) + QLatin1Char('~') + CheckTexts::dayText(dateOf(last)),
                      run->first, daysText(last - run->first + 1), daysText(limit));
            run.reset();
        };
        for (const auto& [day, record] : days_) {
            if (!record.worked)
                continue;
            if (run && run->second == day - 1) {
                run->second = day;
                continue;
            }
            endRun();
            run = std::make_pair(day, day);
        }
        endRun();
    }

    // The hours of pres_hour, summed by month.
    void checkOvertimeCaps(const std::vector<const AttendanceRecords::Overtime*>& rows)
    {
        std::map<int, double> monthly; // by months since year 0
        const auto monthIndex = [](const QDate& day) { return day.year() * 12 + day.month() - 1; };
        for (const AttendanceRecords::Overtime* row : rows)
            monthly[monthIndex(dateOf(row->day))] += row->hours;
        const auto hoursOf = [&](const QDate& month) {
            const auto entry = monthly.find(monthIndex(month));
            return entry == monthly.end() ? 0.0 : entry->second;
        };

        const double cap = settings_.monthlyOvertimeCapHours();
        const QDate lastMonth = monthStart(period_.last);
        for (QDate month = monthStart(period_.first); month <= lastMonth; month = month.addMonths(1)) {
            const double hours = hoursOf(month);
            if (hours - cap > hoursTolerance)
                found(AttendanceRule::MonthlyOvertime, CheckTexts::monthText(month), int(month.toJulianDay()),
                      hoursText(hours), hoursText(cap));
        }
        if (!settings_.overtimeConsent)
            return;
        const double threeMonthCap = settings_.consentThreeMonthOvertimeHours;
        for (QDate first = threeMonthStart(period_.first, settings_.firstMonthOfThreeMonths); first <= lastMonth;
             first = first.addMonths(3)) {
            // The months so far: those after the period are not over yet.
            double hours = 0;
            for (QDate month = first; month < first.addMonths(3) && month <= lastMonth; month = month.addMonths(1))
                hours += hoursOf(month);
            if (hours - threeMonthCap > hoursTolerance)
                found(AttendanceRule::ThreeMonthOvertime,
                      CheckTexts::monthText(first) + QLatin1Char('~') + CheckTexts::monthText(first.addMonths(2)),
                      int(first.toJulianDay()), hoursText(hours), hoursText(threeMonthCap));
        }
    }

    const CheckSettings& settings_;
    const int firstDay_;
    const int lastDay_;
    const int today_;
    const qint64 now_;
    const CheckPeriod& period_;
    AttendanceFindings& findings_;
    QString employee_;
    QString name_;
    std::map<int, Day> days_;
};

} // namespace

ReadWindow readWindow(const CheckPeriod& period, const CheckSettings& settings)
{
    ReadWindow window;
    window.shiftsFirst = period.first.addDays(-std::max(runLookBackDays, settings.workDaysInARow));
    window.shiftsLast = period.last.addDays(1);
    const QDate capsFirst = settings.overtimeConsent ? threeMonthStart(period.first, settings.firstMonthOfThreeMonths)
                                                     : monthStart(period.first);
    window.overtimeFirst = std::min(window.shiftsFirst, capsFirst);
    window.overtimeLast = std::max(window.shiftsLast, monthStart(period.last).addMonths(1).addDays(-1));
    return window;
}

AttendanceFindings applyAttendanceRules(const AttendanceRecords& records, const CheckPeriod& period,
                                        const CheckSettings& settings, const QDateTime& now)
{
    const std::size_t employees = std::size_t(records.employees.size());
    std::vector<std::vector<const AttendanceRecords::Shift*>> shifts(employees);
    std::vector<std::vector<const AttendanceRecords::Overtime*>> overtimes(employees);
    std::vector<std::vector<const AttendanceRecords::Unreadable*>> unreadable(employees);
    for (const AttendanceRecords::Shift& row : records.shifts)
        shifts[std::size_t(row.employee)].push_back(&row);
    for (const AttendanceRecords::Overtime& row : records.overtimes)
        overtimes[std::size_t(row.employee)].push_back(&row);
    for (const AttendanceRecords::Unreadable& row : records.unreadable)
        unreadable[std::size_t(row.employee)].push_back(&row);

    AttendanceFindings findings;
    EmployeeRules rules(period, settings, now, findings);
    for (std::size_t e = 0; e < employees; ++e) {
        const QString& employee = records.employees.at(qsizetype(e));
        rules.check(employee, records.names.value(employee), shifts[e], overtimes[e], unreadable[e]);
    }
    sortFindings(findings);
    return findings;
}
