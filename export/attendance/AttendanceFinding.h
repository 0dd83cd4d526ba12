#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

// The rules the attendance check holds the punches against, in the order they are counted.
enum class AttendanceRule {
    MissingPunch,       // a start without end or an end without start, an overtime start without end
    DailyHours,         // a day's presence, less the break, over the daily limit
    MonthlyOvertime,    // a month's overtime hours over the cap
    ThreeMonthOvertime, // three months' overtime hours over the cap (with consent only)
    UnrecordedOvertime, // presence beyond the planned shift that no overtime row covers
    ShortRest,          // less rest than the limit between two days' presence
    DaysInARow,         // more days with a punch in a row than the limit
    UnreadableTime,     // a date or time that is not written yyyy/mm/dd or hh:nn
};

inline constexpr std::array<AttendanceRule, 8> attendanceRules{
    AttendanceRule::MissingPunch,       AttendanceRule::DailyHours,         AttendanceRule::MonthlyOvertime,
    AttendanceRule::ThreeMonthOvertime, AttendanceRule::UnrecordedOvertime, AttendanceRule::ShortRest,
    AttendanceRule::DaysInARow,         AttendanceRule::UnreadableTime,
};

// The rule's name, as the command, the window and the workbook show it.
QString ruleName(AttendanceRule rule);

// One day or period of one employee that the punches put outside a rule.
struct AttendanceFinding {
    QString employee; // emp_no
    QString name;     // emp_name, empty for a number that employee does not hold
    QString when;     // yyyy/mm/dd, a month yyyy/mm, or a span "first~last"
    AttendanceRule rule = AttendanceRule::MissingPunch;
    QString figure;  // what the punches give
    QString limit;   // what the rule allows
    int sortDay = 0; // the first day of `when` as a Julian day, for the order of the findings

    bool operator==(const AttendanceFinding&) const = default;
};

using AttendanceFindings = QList<AttendanceFinding>;

// Sorted by employee, then day, then rule.
void sortFindings(AttendanceFindings& findings);

// Each rule with its number of findings, every rule in its order.
QList<std::pair<AttendanceRule, int>> countByRule(const AttendanceFindings& findings);

// The column titles of a finding's table and a finding's cells under them: employee, name,
// day, rule, figure, limit.
QStringList findingTitles();
QStringList findingCells(const AttendanceFinding& finding);
