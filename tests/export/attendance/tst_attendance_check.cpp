// The attendance check against real databases: a table of cases at each rule's edge, each on a
// fresh SQLite file; the sample month on SQLite and on PostgreSQL through ODBC; tables that
// lack a column the check reads.
#include "AttendanceCheck.h"
#include "AttendanceFixture.h"
#include "CheckPeriod.h"
#include "CheckSettings.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "LocalClock.h"
#include "OtherProgram.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"

#include <QFile>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using AttendanceFixture::ClockRows;
using AttendanceFixture::OvertimeRows;

namespace {

// The first day of the month that the limits, sampleMonth and missingColumn cases all check,
// through CheckPeriod::month(may).
const QDate may(2024, 5, 1);

// A shift row of E01 on a day of May 2024, without a plan unless one is given.
QStringList shift(int day, const QString& start, const QString& end, const QString& plannedStart = {},
                  const QString& plannedEnd = {})
{
    // The columns follow the fixture's clock row order: E01, an empty class_no (written as NULL),
    // the planned start and end, the day, then the start and end punches. The day is zero-padded,
    // so day 6 becomes "2024/05/06"; the unpadded forms are tested as raw rows further down.
    return {u"E01"_s, QString(), plannedStart, plannedEnd, u"2024/05/%1"_s.arg(day, 2, 10, QLatin1Char('0')),
            start,    end};
}

QStringList overtime(int day, const QString& start, const QString& end, const QString& hours)
{
    // A pre_over row of E01 on a day of May. Empty texts become NULL, and the hours are kept as
    // written, e.g. "23.5".
    return {u"E01"_s, u"2024/05/%1"_s.arg(day, 2, 10, QLatin1Char('0')), start, end, hours};
}

// Findings of E01 as "day|rule|figure|limit".
QStringList found(std::initializer_list<const char*> lines)
{
    // Turns UTF-8 literals into QStrings so the Chinese rule names can be written as plain char
    // literals. The order is kept, because QCOMPARE on the list also checks the order of the
    // findings.
    QStringList result;
    for (const char* line : lines)
        result.append(QString::fromUtf8(line));
    return result;
}

QStringList cellsOf(const AttendanceFindings& findings, bool withEmployee)
{
    // Joins each finding's cells with '|' in the order the check returned them. Without the
    // employee, the first two cells (employee and name, as the command prints them) are dropped,
    // leaving "day|rule|figure|limit".
    QStringList lines;
    for (const AttendanceFinding& finding : findings) {
        QStringList cells = findingCells(finding);
        if (!withEmployee)
            cells = cells.mid(2);
        lines.append(cells.join(QLatin1Char('|')));
    }
    return lines;
}

void writeFile(const QString& path, const QByteArray& content)
{
    // A short write counts as a failure too. qFatal ends the whole run instead of one row, so a
    // half-written check.ini never quietly changes the settings of a case.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("Cannot write %s", qPrintable(path));
}

} // namespace

class AttendanceCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void limits_data();
    void limits();
    void sampleMonth_data();
    void sampleMonth();
    void missingColumn_data();
    void missingColumn();
    void defaultPeriod_data();
    void defaultPeriod();

private:
    // Runs the check on a Connection of its own, made for this call and gone when it returns. The
    // database is therefore read only through the code under test.
    AttendanceFindings check(const QString& connectionString, const CheckPeriod& period, const CheckSettings& settings,
                             const QDateTime& now);

    // Hands out a new connection string on each fresh() call, so no case sees another's rows.
    TestDatabases databases_;
};

AttendanceFindings AttendanceCheckTest::check(const QString& connectionString, const CheckPeriod& period,
                                              const CheckSettings& settings, const QDateTime& now)
{
    Connection connection(u"attendance-check"_s);
    connection.setConnectionString(connectionString);
    return checkAttendance(connection, period, settings, now);
}

void AttendanceCheckTest::limits_data()
{
    QTest::addColumn<QByteArray>("ini"); // check.ini; empty: no file
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<ClockRows>("shifts");
    QTest::addColumn<OvertimeRows>("overtimes");
    QTest::addColumn<QStringList>("expected");

    // June 10 lies after every day of May, so no case here depends on a day still running. The
    // cases about a night or a day not yet over set their own time.
    const QDateTime june(QDate(2024, 6, 10), QTime(10, 0));
    const QByteArray noFile;
    // Six days in a row, May 6 to 11, are exactly the limit of 6. sevenDays adds May 12 to go one
    // over.
    ClockRows sixDays;
    for (int day = 6; day <= 11; ++day)
        sixDays.append(shift(day, u"08:00"_s, u"17:00"_s));
    const ClockRows sevenDays = sixDays + ClockRows{shift(12, u"08:00"_s, u"17:00"_s)};

    // clang-format off
    // Hours a day: the presence less 60 minutes once it is over 4 hours.
    QTest::newRow("12:00 after the break: not found") << noFile << june
        << ClockRows{shift(6, u"07:00"_s, u"20:00"_s)} << OvertimeRows{} << QStringList{};
    // 07:00 to 20:01 is 13:01 of presence; less the 60-minute break, that is 12:01, one minute
    // over. The row above gives exactly 12:00 and finds nothing, so the limit itself is allowed.
    QTest::newRow("12:01 after the break: found") << noFile << june
        << ClockRows{shift(6, u"07:00"_s, u"20:01"_s)} << OvertimeRows{}
        << found({"2024/05/06|單日工時超過上限|12:01|12:00"});
    // The shift 08:00–17:00 and the overtime 16:00–21:01 make one presence of 08:00–21:01, which
    // is 13:01, less 60 minutes gives 12:01. The overlapping hour counts once, and the row's 5.0
    // hours are not simply added.
    QTest::newRow("overtime outside the shift counts") << noFile << june
        << ClockRows{shift(6, u"08:00"_s, u"17:00"_s)} << OvertimeRows{overtime(6, u"16:00"_s, u"21:01"_s, u"5.0"_s)}
        << found({"2024/05/06|單日工時超過上限|12:01|12:00"});
    // 07:00 to 19:31 is 12:31; less the configured 30 minutes, that is 12:01.
    QTest::newRow("a break of 30 minutes") << QByteArray("breakMinutes=30\n") << june
        << ClockRows{shift(6, u"07:00"_s, u"19:31"_s)} << OvertimeRows{}
        << found({"2024/05/06|單日工時超過上限|12:01|12:00"});
    // With a limit of 3 hours, exactly 4:00 of presence keeps its whole time and is reported as
    // 4:00. 4:01 is over 4 hours, so 60 minutes come off and 3:01 is reported.
    QTest::newRow("the break from over 4 hours on") << QByteArray("dailyHours=3\n") << june
        << ClockRows{shift(6, u"08:00"_s, u"12:00"_s), shift(8, u"08:00"_s, u"12:01"_s)} << OvertimeRows{}
        << found({"2024/05/06|單日工時超過上限|4:00|3:00", "2024/05/08|單日工時超過上限|3:01|3:00"});

    // Overtime of a month: 46 hours, 54 with consent, and then 138 for three months.
    QTest::newRow("46.0 h in a month: not found") << noFile << june << ClockRows{}
        << OvertimeRows{overtime(6, {}, {}, u"23.0"_s), overtime(20, {}, {}, u"23.0"_s)} << QStringList{};
    // The hours of rows without times still count: 23.0 + 23.5 = 46.5 is over 46.0, while the row
    // above, at exactly 46.0, is not found.
    QTest::newRow("46.5 h in a month: found") << noFile << june << ClockRows{}
        << OvertimeRows{overtime(6, {}, {}, u"23.0"_s), overtime(20, {}, {}, u"23.5"_s)}
        << found({"2024/05|每月加班超過上限|46.5 小時|46.0 小時"});
    // Consent raises the monthly limit, so the same 46.5 hours pass.
    QTest::newRow("46.5 h with consent: not found") << QByteArray("overtimeConsent=true\n") << june << ClockRows{}
        << OvertimeRows{overtime(6, {}, {}, u"23.0"_s), overtime(20, {}, {}, u"23.5"_s)} << QStringList{};
    // 27.0 + 27.5 = 54.5, half an hour over the limit that holds with consent.
    QTest::newRow("54.5 h with consent: found") << QByteArray("overtimeConsent=true\n") << june << ClockRows{}
        << OvertimeRows{overtime(6, {}, {}, u"27.0"_s), overtime(20, {}, {}, u"27.5"_s)}
        << found({"2024/05|每月加班超過上限|54.5 小時|54.0 小時"});
    // With the three-month period starting in March, 46 + 46 + 46 = 138.0 equals the limit and is
    // not found. Each month stays under 54 because consent is on.
    QTest::newRow("138.0 h in March to May: not found")
        << QByteArray("overtimeConsent=true\nfirstMonthOfThreeMonths=3\n") << june << ClockRows{}
        << OvertimeRows{{u"E01"_s, u"2024/03/05"_s, {}, {}, u"46.0"_s}, {u"E01"_s, u"2024/04/05"_s, {}, {}, u"46.0"_s},
                        overtime(6, {}, {}, u"46.0"_s)}
        << QStringList{};
    // 46 + 46 + 46.5 = 138.5. The finding names the period from its first month to its last.
    QTest::newRow("138.5 h in March to May: found")
        << QByteArray("overtimeConsent=true\nfirstMonthOfThreeMonths=3\n") << june << ClockRows{}
        << OvertimeRows{{u"E01"_s, u"2024/03/05"_s, {}, {}, u"46.0"_s}, {u"E01"_s, u"2024/04/05"_s, {}, {}, u"46.0"_s},
                        overtime(6, {}, {}, u"46.5"_s)}
        << found({"2024/03~2024/05|三個月加班超過上限|138.5 小時|138.0 小時"});
    // These are the same rows as above, but without firstMonthOfThreeMonths. As the row's name
    // says, the periods then run from January, so March and April–May fall in different periods
    // and neither reaches 138.
    QTest::newRow("138.5 h across two periods from January: not found") << QByteArray("overtimeConsent=true\n")
        << june << ClockRows{}
        << OvertimeRows{{u"E01"_s, u"2024/03/05"_s, {}, {}, u"46.0"_s}, {u"E01"_s, u"2024/04/05"_s, {}, {}, u"46.0"_s},
                        overtime(6, {}, {}, u"46.5"_s)}
        << QStringList{};

    // Presence beyond the planned shift: 30 minutes are allowed, then an overtime row must cover it.
    QTest::newRow("08:00-19:00 on a plan to 17:00, no overtime: found") << noFile << june
        << ClockRows{shift(6, u"08:00"_s, u"19:00"_s, u"08:00"_s, u"17:00"_s)} << OvertimeRows{}
        << found({"2024/05/06|未申報加班|2:00|0:30"});
    // Overtime over the whole span beyond the plan leaves nothing unreported.
    QTest::newRow("08:00-19:00 with overtime 17:00-19:00: not found") << noFile << june
        << ClockRows{shift(6, u"08:00"_s, u"19:00"_s, u"08:00"_s, u"17:00"_s)}
        << OvertimeRows{overtime(6, u"17:00"_s, u"19:00"_s, u"2.0"_s)} << QStringList{};
    // Only 18:00–19:00 is left uncovered; 1:00 is over the 0:30 allowed.
    QTest::newRow("overtime covering part of it: found") << noFile << june
        << ClockRows{shift(6, u"08:00"_s, u"19:00"_s, u"08:00"_s, u"17:00"_s)}
        << OvertimeRows{overtime(6, u"17:00"_s, u"18:00"_s, u"1.0"_s)}
        << found({"2024/05/06|未申報加班|1:00|0:30"});
    // 15 minutes early plus 15 minutes late is exactly the 30 allowed.
    QTest::newRow("30 minutes beyond: not found") << noFile << june
        << ClockRows{shift(6, u"07:45"_s, u"17:15"_s, u"08:00"_s, u"17:00"_s)} << OvertimeRows{} << QStringList{};
    // 15 minutes early plus 16 late makes 31. The two ends are added together, although neither
    // alone is over 30.
    QTest::newRow("31 minutes beyond, both ends together: found") << noFile << june
        << ClockRows{shift(6, u"07:45"_s, u"17:16"_s, u"08:00"_s, u"17:00"_s)} << OvertimeRows{}
        << found({"2024/05/06|未申報加班|0:31|0:30"});
    // The row has no planned times of its own but names shift definition 01, so the plan comes
    // from that definition. The fixture gives 08:00–17:00, and 19:00 is then 2:00 beyond.
    QTest::newRow("the plan of the row's shift definition") << noFile << june
        << ClockRows{{u"E01"_s, u"01"_s, {}, {}, u"2024/05/06"_s, u"08:00"_s, u"19:00"_s}} << OvertimeRows{}
        << found({"2024/05/06|未申報加班|2:00|0:30"});

    // Rest between two days' presence.
    QTest::newRow("11:00 of rest: not found") << noFile << june
        << ClockRows{shift(6, u"10:00"_s, u"21:00"_s), shift(7, u"08:00"_s, u"17:00"_s)} << OvertimeRows{}
        << QStringList{};
    // Rest runs from 21:00 to 07:59 the next day, which is 10:59, and the finding goes on the
    // later day. The row above, with exactly 11:00, is not found.
    QTest::newRow("10:59 of rest: found") << noFile << june
        << ClockRows{shift(6, u"10:00"_s, u"21:00"_s), shift(7, u"07:59"_s, u"17:00"_s)} << OvertimeRows{}
        << found({"2024/05/07|休息不足|10:59|11:00"});
    // The day's presence ends with the overtime at 21:00, not the shift at 17:00, so rest is
    // counted from 21:00.
    QTest::newRow("10:59 of rest after overtime: found") << noFile << june
        << ClockRows{shift(6, u"08:00"_s, u"17:00"_s), shift(7, u"07:59"_s, u"17:00"_s)}
        << OvertimeRows{overtime(6, u"18:00"_s, u"21:00"_s, u"3.0"_s)}
        << found({"2024/05/07|休息不足|10:59|11:00"});
    // The same 10:59 as two rows above, with the rest rule turned off.
    QTest::newRow("10:59 of rest, check off") << QByteArray("restCheck=false\n") << june
        << ClockRows{shift(6, u"10:00"_s, u"21:00"_s), shift(7, u"07:59"_s, u"17:00"_s)} << OvertimeRows{}
        << QStringList{};

    // Days in a row with a punch.
    QTest::newRow("six days in a row: not found") << noFile << june << sixDays << OvertimeRows{} << QStringList{};
    // The finding spans the first to the last day of the run.
    QTest::newRow("seven days in a row: found") << noFile << june << sevenDays << OvertimeRows{}
        << found({"2024/05/06~2024/05/12|連續工作日超過上限|7 天|6 天"});
    // A day with only an overtime row counts as a day of work, making the seventh after sixDays.
    QTest::newRow("an overtime day makes the seventh") << noFile << june << sixDays
        << OvertimeRows{overtime(12, u"09:00"_s, u"12:00"_s, u"3.0"_s)}
        << found({"2024/05/06~2024/05/12|連續工作日超過上限|7 天|6 天"});
    // The run started in April but reaches into May, so May's check reports it with its whole
    // span. The check therefore looks back before the first day of the period.
    QTest::newRow("a run from April, found in May") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u"2024/04/28"_s, u"08:00"_s, u"17:00"_s},
                     {u"E01"_s, {}, {}, {}, u"2024/04/29"_s, u"08:00"_s, u"17:00"_s},
                     {u"E01"_s, {}, {}, {}, u"2024/04/30"_s, u"08:00"_s, u"17:00"_s},
                     shift(1, u"08:00"_s, u"17:00"_s), shift(2, u"08:00"_s, u"17:00"_s), shift(3, u"08:00"_s, u"17:00"_s),
                     shift(4, u"08:00"_s, u"17:00"_s)}
        << OvertimeRows{} << found({"2024/04/28~2024/05/04|連續工作日超過上限|7 天|6 天"});

    // Missing punches; a night shift across midnight is one shift.
    QTest::newRow("night shift across midnight: not missing") << noFile << june
        << ClockRows{shift(6, u"22:00"_s, {}), shift(7, {}, u"06:00"_s)} << OvertimeRows{} << QStringList{};
    // In the middle row, the 06:00 end closes the night begun on the 6th, and its 22:00 start
    // opens the night that ends on the 8th.
    QTest::newRow("night shifts in a row: not missing") << noFile << june
        << ClockRows{shift(6, u"22:00"_s, {}), shift(7, u"22:00"_s, u"06:00"_s), shift(8, {}, u"06:00"_s)}
        << OvertimeRows{} << QStringList{};
    // The figure cell carries the message, and the limit cell stays empty.
    QTest::newRow("a start with no end: found") << noFile << june
        << ClockRows{shift(6, u"08:00"_s, {})} << OvertimeRows{}
        << found({"2024/05/06|缺卡|上班 08:00，下班未打卡|"});
    QTest::newRow("an end with no start: found") << noFile << june
        << ClockRows{shift(6, {}, u"17:00"_s)} << OvertimeRows{}
        << found({"2024/05/06|缺卡|下班 17:00，上班未打卡|"});
    // 23:00 the next day is later than the 22:00 start, so it does not close that night. Both
    // halves are reported on their own days.
    QTest::newRow("next day's end later than the start: both found") << noFile << june
        << ClockRows{shift(6, u"22:00"_s, {}), shift(7, {}, u"23:00"_s)} << OvertimeRows{}
        << found({"2024/05/06|缺卡|上班 22:00，下班未打卡|", "2024/05/07|缺卡|下班 23:00，上班未打卡|"});
    // The start on May 31 at 22:00 has not yet had a full day; at 21:59 on June 1 its end may
    // still come.
    QTest::newRow("the night's end may still come: not found") << noFile
        << QDateTime(QDate(2024, 6, 1), QTime(21, 59)) << ClockRows{shift(31, u"22:00"_s, {})} << OvertimeRows{}
        << QStringList{};
    // At exactly 22:00, 24 hours after the start, the missing end is reported.
    QTest::newRow("the night's end did not come: found") << noFile << QDateTime(QDate(2024, 6, 1), QTime(22, 0))
        << ClockRows{shift(31, u"22:00"_s, {})} << OvertimeRows{}
        << found({"2024/05/31|缺卡|上班 22:00，下班未打卡|"});
    // The time is on the row's own day, within May, and an end without a start on that day is not
    // yet reported.
    QTest::newRow("today's end may still get its start: not found") << noFile
        << QDateTime(QDate(2024, 5, 6), QTime(23, 0)) << ClockRows{shift(6, {}, u"17:00"_s)} << OvertimeRows{}
        << QStringList{};
    // A start in one row and an end in another row of the same day pair up as one shift.
    QTest::newRow("two rows of one day make one shift") << noFile << june
        << ClockRows{shift(6, u"08:00"_s, {}), shift(6, {}, u"17:00"_s)} << OvertimeRows{} << QStringList{};
    QTest::newRow("an overtime start with no end: found") << noFile << june << ClockRows{}
        << OvertimeRows{overtime(6, u"18:00"_s, {}, {})}
        << found({"2024/05/06|缺卡|加班開始 18:00，加班結束未打卡|"});
    // An overtime end without a start is not reported, unlike an overtime start without an end in
    // the row above.
    QTest::newRow("an overtime end with no start: not found") << noFile << june << ClockRows{}
        << OvertimeRows{overtime(6, {}, u"20:00"_s, u"0"_s)} << QStringList{};

    // Dates and times written another way.
    QTest::newRow("unreadable time") << noFile << june
        << ClockRows{shift(6, u"8:05"_s, u"17:00"_s)} << OvertimeRows{}
        << found({"2024/05/06|無法辨識的時間|clock_stime2「8:05」|hh:nn"});
    // A planned time needs two digits for the hour, so "8:00" is reported under its column,
    // clock_stime1. The punches are still read, and the day's hours are found before the
    // unreadable time.
    QTest::newRow("unreadable planned time; the punches still count") << noFile << june
        << ClockRows{shift(6, u"07:00"_s, u"20:01"_s, u"8:00"_s, u"17:00"_s)} << OvertimeRows{}
        << found({"2024/05/06|單日工時超過上限|12:01|12:00", "2024/05/06|無法辨識的時間|clock_stime1「8:00」|hh:nn"});
    // "2400" cannot be read as a time, but pres_hour is still added to the month's overtime.
    QTest::newRow("unreadable overtime time; its hours still count") << noFile << june << ClockRows{}
        << OvertimeRows{overtime(6, u"18:00"_s, u"2400"_s, u"46.5"_s)}
        << found({"2024/05|每月加班超過上限|46.5 小時|46.0 小時",
                  "2024/05/06|無法辨識的時間|pres_etime「2400」|hh:nn"});
    // Blanks around a time are trimmed before it is read.
    QTest::newRow("a time padded with spaces is read") << noFile << june
        << ClockRows{shift(6, u"07:00 "_s, u" 20:01"_s)} << OvertimeRows{}
        << found({"2024/05/06|單日工時超過上限|12:01|12:00"});
    // A date written with dashes is reported with the raw text in the day cell.
    QTest::newRow("unreadable date of May") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u"2024-05-06"_s, u"08:00"_s, u"17:00"_s}} << OvertimeRows{}
        << found({"2024-05-06|無法辨識的時間|clock_dat2「2024-05-06」|yyyy/mm/dd"});
    // "2024/05/32" falls within May by its text but is not a real date, so it is reported in May.
    QTest::newRow("impossible date in May's range") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u"2024/05/32"_s, u"08:00"_s, u"17:00"_s}} << OvertimeRows{}
        << found({"2024/05/32|無法辨識的時間|clock_dat2「2024/05/32」|yyyy/mm/dd"});
    // The unpadded "2024/6/6" is not one of May's dates, so May's check leaves it alone.
    QTest::newRow("unreadable date of June: not May's") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u"2024/6/6"_s, u"08:00"_s, u"17:00"_s}} << OvertimeRows{}
        << QStringList{};
    QTest::newRow("a year of the Republic of China: found in its month") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u"113/05/06"_s, u"08:00"_s, u"17:00"_s}} << OvertimeRows{}
        << found({"113/05/06|無法辨識的時間|clock_dat2「113/05/06」|yyyy/mm/dd"});
    // The same form as above, but naming June, is not reported in May.
    QTest::newRow("a year of the Republic of China: not found in another month") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u"113/06/06"_s, u"08:00"_s, u"17:00"_s}} << OvertimeRows{}
        << QStringList{};
    // A two-digit year gives no single day, so every month's check reports it.
    QTest::newRow("a year of two digits means no single day: found in every month") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u"13/06/06"_s, u"08:00"_s, u"17:00"_s}} << OvertimeRows{}
        << found({"13/06/06|無法辨識的時間|clock_dat2「13/06/06」|yyyy/mm/dd"});
    // 05/08/2024 reads as May 8 or August 5, and 06/07/2019 as June 7 or July 6. Dates that can be
    // read both ways are reported in every month, even when neither reading falls in May.
    QTest::newRow("month and day both ways: found in every month") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u"05/08/2024"_s, u"08:00"_s, u"17:00"_s},
                     {u"E01"_s, {}, {}, {}, u"06/07/2019"_s, u"08:00"_s, u"17:00"_s}}
        << OvertimeRows{}
        << found({"05/08/2024|無法辨識的時間|clock_dat2「05/08/2024」|yyyy/mm/dd",
                  "06/07/2019|無法辨識的時間|clock_dat2「06/07/2019」|yyyy/mm/dd"});
    // 13/05/2024 can only be May 13, so it is reported in May. 06/13/2024 can only be June 13, so
    // it is not.
    QTest::newRow("the year last, one way only: found in its month") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u"13/05/2024"_s, u"08:00"_s, u"17:00"_s},
                     {u"E01"_s, {}, {}, {}, u"06/13/2024"_s, u"08:00"_s, u"17:00"_s}}
        << OvertimeRows{} << found({"13/05/2024|無法辨識的時間|clock_dat2「13/05/2024」|yyyy/mm/dd"});
    // The leading blank is dropped, so the May row is read and checked for its hours. The June row
    // is outside the period.
    QTest::newRow("a blank before the date: read") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u" 2024/05/07"_s, u"07:00"_s, u"20:01"_s},
                     {u"E01"_s, {}, {}, {}, u" 2024/06/07"_s, u"07:00"_s, u"20:01"_s}}
        << OvertimeRows{}
        << found({"2024/05/07|單日工時超過上限|12:01|12:00"});
    // Blanks in place of the leading zeros make the date unreadable, yet it is still reported in
    // May, the month it names.
    QTest::newRow("digits and blanks in the date's places: found in the month meant") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, u"2024/ 5/ 7"_s, u"08:00"_s, u"17:00"_s}} << OvertimeRows{}
        << found({"2024/ 5/ 7|無法辨識的時間|clock_dat2「2024/ 5/ 7」|yyyy/mm/dd"});
    // A row with no date at all is reported in every month, with an empty day cell.
    QTest::newRow("no date at all: found in every month") << noFile << june
        << ClockRows{{u"E01"_s, {}, {}, {}, {}, u"08:00"_s, u"17:00"_s}} << OvertimeRows{}
        << found({"|無法辨識的時間|clock_dat2「」|yyyy/mm/dd"});
    // Rows with planned times but no punches give nothing, not even for the unpadded date
    // "2024/5/7".
    QTest::newRow("a row without punches is no punch") << noFile << june
        << ClockRows{{u"E01"_s, {}, u"08:00"_s, u"17:00"_s, u"2024/05/06"_s, {}, {}},
                     {u"E01"_s, {}, {}, {}, u"2024/5/7"_s, {}, {}}}
        << OvertimeRows{} << QStringList{};
    // clang-format on
}

void AttendanceCheckTest::limits()
{
    QFETCH(QByteArray, ini);
    QFETCH(QDateTime, now);
    QFETCH(ClockRows, shifts);
    QFETCH(OvertimeRows, overtimes);
    QFETCH(QStringList, expected);

    // check.ini must be in the working directory before readCheckSettings runs below. Without the
    // file, the settings are the defaults.
    TemporaryWorkingDirectory work;
    if (!ini.isEmpty())
        writeFile(work.filePath(checkSettingsFile), ini);
    // Each row gets a new SQLite file, so no rows from earlier cases remain.
    const QString connectionString = databases_.fresh(u"sqlite"_s);
    {
        // The block ends the writer's life before the check opens its own Connection.
        OtherProgram database(connectionString);
        AttendanceFixture::addEmployeesAndShift(database);
        AttendanceFixture::addClock(database, shifts);
        AttendanceFixture::addOvertime(database, overtimes);
    }
    // The row's time decides which days count as over, for example whether a night's end may still
    // come.
    const AttendanceFindings findings = check(connectionString, CheckPeriod::month(may), readCheckSettings(), now);
    QCOMPARE(cellsOf(findings, false), expected);
    // Every row is about E01, so each finding must carry E01's name from the employee table.
    for (const AttendanceFinding& finding : findings)
        QCOMPARE(finding.name, u"王小明"_s);
}

void AttendanceCheckTest::sampleMonth_data()
{
    // Adds one row per database engine. sampleMonth skips the engines that are not available.
    TestDatabases::addEngineRows();
}

void AttendanceCheckTest::sampleMonth()
{
    QFETCH(QString, engine);
    SKIP_UNLESS_AVAILABLE(engine);
    const QString connectionString = databases_.fresh(engine);
    // A snapshot of the four tables the check reads, taken in id order so it can be compared with
    // the tables after the check.
    QStringList before;
    {
        OtherProgram database(connectionString);
        AttendanceFixture::addSampleMonth(database);
        for (const QString& table : {u"clock"_s, u"pre_over"_s, u"pres_sys"_s, u"employee"_s})
            before += database.rows(u"SELECT * FROM %1 ORDER BY id"_s.arg(table));
    }
    // Default settings, with a time after May, so every day of the sample is over.
    const AttendanceFindings findings =
        check(connectionString, CheckPeriod::month(may), CheckSettings(), AttendanceFixture::afterSampleMonth());

    QStringList expected;
    for (const QStringList& cells : AttendanceFixture::sampleFindings())
        expected.append(cells.join(QLatin1Char('|')));
    // The findings include employee and name, in the order sampleFindings lists them.
    QCOMPARE(cellsOf(findings, true), expected);
    // The check writes nothing.
    OtherProgram database(connectionString);
    QStringList after;
    for (const QString& table : {u"clock"_s, u"pre_over"_s, u"pres_sys"_s, u"employee"_s})
        after += database.rows(u"SELECT * FROM %1 ORDER BY id"_s.arg(table));
    QCOMPARE(after, before);
}

void AttendanceCheckTest::missingColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("error");

    QTest::newRow("clock, a planned time")
        << u"clock"_s << u"clock_etime1"_s << u"clock_ADOQ: Field 'clock_etime1' not found"_s;
    QTest::newRow("clock, the day it is searched by")
        << u"clock"_s << u"clock_dat2"_s << u"clock_ADOQ: Field 'clock_dat2' not found"_s;
    QTest::newRow("pre_over") << u"pre_over"_s << u"pres_hour"_s << u"over_ADOQ: Field 'pres_hour' not found"_s;
    QTest::newRow("pres_sys") << u"pres_sys"_s << u"work2"_s << u"temp_ADOQ: Field 'work2' not found"_s;
    QTest::newRow("employee") << u"employee"_s << u"emp_name"_s << u"emp_ADOQ: Field 'emp_name' not found"_s;
}

void AttendanceCheckTest::missingColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, error);

    const QString connectionString = databases_.fresh(u"sqlite"_s);
    {
        OtherProgram database(connectionString);
        AttendanceFixture::addSampleMonth(database);
        // SQLite will not drop a column that an index uses, so the indexes go first. IF EXISTS
        // keeps this from failing when an index is not there.
        database.run(u"DROP INDEX IF EXISTS clock_actual_day"_s);
        database.run(u"DROP INDEX IF EXISTS employee_no"_s);
        database.run(u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(table, column));
    }
    // The check must throw a DatabaseError whose message names the query and the missing field,
    // not return findings.
    try {
        check(connectionString, CheckPeriod::month(may), CheckSettings(), AttendanceFixture::afterSampleMonth());
        QFAIL("the check ran on a table without the column");
    } catch (const DatabaseError& failure) {
        QCOMPARE(QString::fromUtf8(failure.what()), error);
    }
}

void AttendanceCheckTest::defaultPeriod_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");

    QTest::newRow("within a month") << QDateTime(QDate(2024, 6, 10), QTime(10, 0)) << QDate(2024, 5, 1)
                                    << QDate(2024, 5, 31);
    // The first minute of June already makes May the last full month.
    QTest::newRow("a month's first minute")
        << QDateTime(QDate(2024, 6, 1), QTime(0, 0)) << QDate(2024, 5, 1) << QDate(2024, 5, 31);
    // One second before June, May is still running, so April is the last full month.
    QTest::newRow("a month's last minute")
        << QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59)) << QDate(2024, 4, 1) << QDate(2024, 4, 30);
    QTest::newRow("January") << QDateTime(QDate(2024, 1, 15), QTime(9, 0)) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
    // A leap year's February ends on the 29th.
    QTest::newRow("March of a leap year")
        << QDateTime(QDate(2024, 3, 1), QTime(8, 0)) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
}

// The days that the window and punchclock-check take when told none: the last full month by
// the local clock.
void AttendanceCheckTest::defaultPeriod()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, first);
    QFETCH(QDate, last);

    // The clock is fixed only for the call to byDefault and reset right after, so no later test
    // gets this time.
    LocalClock::setSource([now] { return now; });
    const CheckPeriod period = CheckPeriod::byDefault();
    LocalClock::setSource({});
    QCOMPARE(period.first, first);
    QCOMPARE(period.last, last);
}

QTEST_GUILESS_MAIN(AttendanceCheckTest)
#include "tst_attendance_check.moc"
