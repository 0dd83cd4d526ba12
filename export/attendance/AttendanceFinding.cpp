/*
 * Gives each attendance rule its shown name, orders findings by employee, day and rule, counts the
 * findings of each rule, and turns a finding into the six text cells of a table row. The cells
 * line up with the titles column for column, and the rule's cell holds its name.
 */
#include "AttendanceFinding.h"

#include <algorithm>
#include <tuple>

QString ruleName(AttendanceRule rule)
{
    switch (rule) {
    case AttendanceRule::MissingPunch:
        return QStringLiteral("缺卡");
    case AttendanceRule::DailyHours:
        return QStringLiteral("單日工時超過上限");
    case AttendanceRule::MonthlyOvertime:
        return QStringLiteral("每月加班超過上限");
    case AttendanceRule::ThreeMonthOvertime:
        return QStringLiteral("三個月加班超過上限");
    case AttendanceRule::UnrecordedOvertime:
        return QStringLiteral("未申報加班");
    case AttendanceRule::ShortRest:
        return QStringLiteral("休息不足");
    case AttendanceRule::DaysInARow:
        return QStringLiteral("連續工作日超過上限");
    case AttendanceRule::UnreadableTime:
        return QStringLiteral("無法辨識的時間");
    }
    // Reached only for a value that matches no enumerator, which gets an empty name.
    return {};
}

void sortFindings(AttendanceFindings& findings)
{
    // Stable, so findings equal in employee, day and rule keep the order they were appended in;
    // employees compare as strings, so "10" sorts before "9".
    std::stable_sort(findings.begin(), findings.end(), [](const AttendanceFinding& a, const AttendanceFinding& b) {
        return std::tie(a.employee, a.sortDay, a.rule) < std::tie(b.employee, b.sortDay, b.rule);
    });
}

QList<std::pair<AttendanceRule, int>> countByRule(const AttendanceFindings& findings)
{
    QList<std::pair<AttendanceRule, int>> counts;
    for (const AttendanceRule rule : attendanceRules) {
        // A rule without findings still gets its pair, with a count of zero.
        const auto count = std::count_if(findings.begin(), findings.end(),
                                         [rule](const AttendanceFinding& finding) { return finding.rule == rule; });
        counts.append({rule, int(count)});
    }
    return counts;
}

QStringList findingTitles()
{
    return {QStringLiteral("員工編號"), QStringLiteral("員工名稱"), QStringLiteral("日期"),
            QStringLiteral("規則"),     QStringLiteral("數值"),     QStringLiteral("上限")};
}

QStringList findingCells(const AttendanceFinding& finding)
{
    return {finding.employee, finding.name, finding.when, ruleName(finding.rule), finding.figure, finding.limit};
}
