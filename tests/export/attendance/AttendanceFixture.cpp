/*
 * Fills a test database, through OtherProgram::run, with a month of sample attendance data. It
 * also gives the findings, counts, sheet titles and reading time that export tests compare
 * against. addSampleMonth adds two employees and a shift, then clock and overtime rows, where an
 * empty text becomes a NULL column. readXlsSheet runs a Python script on an exported workbook and
 * turns the first sheet's JSON into rows of text cells and the formats of eight columns.
 */
#include "AttendanceFixture.h"

#include "OtherProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace AttendanceFixture {

namespace {

// A null QVariant typed as QString, so the bound parameter is a NULL of a text column rather than
// an empty string.
QVariant nullIfEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

void addEmployeesAndShift(OtherProgram& database)
{
    // Only E01 and E02 exist in employee; E03, used in the rows below, has none, which is why its
    // findings carry an empty name.
    database.run(u"INSERT INTO employee (emp_no, emp_name, clock_no) VALUES ('E01', '王小明', 'C01'), "
                 "('E02', '陳美麗', 'C02')"_s);
    // Shift 01 runs 08:00 to 17:00. The 2024/05/07 row names class 01 without times of its own and
    // is marked as taking this plan.
    database.run(u"INSERT INTO pres_sys (comp, class_no, class_item, work1, work2) "
                 "VALUES ('', '01', '日班', '08:00', '17:00')"_s);
}

void addClock(OtherProgram& database, const ClockRows& rows)
{
    // Each row holds employee, class, planned start, planned end, date, actual start and actual
    // end, so it needs seven entries. The date fills both clock_dat1 and clock_dat2, and every
    // column but the employee is NULL when empty.
    for (const QStringList& r : rows)
        database.run(u"INSERT INTO clock (comp, clock_emp, class_no, clock_stime1, clock_etime1, clock_dat1, "
                     "clock_dat2, clock_stime2, clock_etime2) VALUES ('', ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                     {r[0], nullIfEmpty(r[1]), nullIfEmpty(r[2]), nullIfEmpty(r[3]), nullIfEmpty(r[4]),
                      nullIfEmpty(r[4]), nullIfEmpty(r[5]), nullIfEmpty(r[6])});
}

void addOvertime(OtherProgram& database, const OvertimeRows& rows)
{
    // Each row holds employee, date, start, end and hours; empty hours become a NULL double, and
    // any other text is read as a number.
    for (const QStringList& r : rows)
        database.run(u"INSERT INTO pre_over (pres_emp, pres_sdate, pres_stime, pres_etime, pres_hour) "
                     "VALUES (?, ?, ?, ?, ?)"_s,
                     {r[0], nullIfEmpty(r[1]), nullIfEmpty(r[2]), nullIfEmpty(r[3]),
                      r[4].isEmpty() ? QVariant(QMetaType::fromType<double>()) : QVariant(r[4].toDouble())});
}

void addSampleMonth(OtherProgram& database)
{
    addEmployeesAndShift(database);
    // clang-format off
    addClock(database, {
        {u"E01"_s, u""_s,   u""_s,      u""_s,      u"2024/05/02"_s, u"07:00"_s, u"20:01"_s}, // 12:01 after the break
        {u"E01"_s, u"01"_s, u"08:00"_s, u"17:00"_s, u"2024/05/03"_s, u"08:00"_s, u"17:00"_s},
        {u"E01"_s, u"01"_s, u"08:00"_s, u"17:00"_s, u"2024/05/06"_s, u"08:00"_s, u""_s},      // no end
        {u"E01"_s, u"01"_s, u""_s,      u""_s,      u"2024/05/07"_s, u"08:00"_s, u"19:00"_s}, // plan of 01
        {u"E01"_s, u""_s,   u""_s,      u""_s,      u"2024/05/09"_s, u"10:00"_s, u"21:00"_s},
        {u"E01"_s, u""_s,   u""_s,      u""_s,      u"2024/05/10"_s, u"07:59"_s, u"17:00"_s}, // 10:59 of rest
        {u"E02"_s, u""_s,   u""_s,      u""_s,      u"2024/05/21"_s, u"22:00"_s, u""_s},      // a night shift
        {u"E02"_s, u""_s,   u""_s,      u""_s,      u"2024/05/22"_s, u""_s,      u"06:00"_s},
        {u"E02"_s, u""_s,   u""_s,      u""_s,      u"2024/05/24"_s, u"8:05"_s,  u"17:00"_s},
        {u"E03"_s, u""_s,   u""_s,      u""_s,      u"2024/5/20"_s,  u"08:00"_s, u"17:00"_s},
        {u"E03"_s, u""_s,   u""_s,      u""_s,      u"113/05/21"_s,  u"08:00"_s, u"17:00"_s}, // 113 of the ROC: 2024
    });
    // clang-format on
    ClockRows week;
    // Seven days in a row for E02, 13 to 19 May, which the findings list as 7 days against 6.
    for (int day = 13; day <= 19; ++day)
        week.append({u"E02"_s, u""_s, u""_s, u""_s, u"2024/05/%1"_s.arg(day), u"08:00"_s, u"17:00"_s});
    addClock(database, week);
    // 23.0 plus 23.5 hours give E02's 46.5 hours in May against 46.0. E03's overtime has a start
    // and no end, which gives a finding for a missing punch.
    addOvertime(database, {
                              {u"E02"_s, u"2024/05/27"_s, u""_s, u""_s, u"23.0"_s},
                              {u"E02"_s, u"2024/05/28"_s, u""_s, u""_s, u"23.5"_s},
                              {u"E03"_s, u"2024/05/15"_s, u"18:00"_s, u""_s, u""_s},
                          });
}

// One row per expected finding: employee, name, date or period, rule, value and limit.
QList<QStringList> sampleFindings()
{
    // clang-format off
    return {
        {u"E01"_s, u"王小明"_s, u"2024/05/02"_s, u"單日工時超過上限"_s, u"12:01"_s, u"12:00"_s},
        {u"E01"_s, u"王小明"_s, u"2024/05/06"_s, u"缺卡"_s, u"上班 08:00，下班未打卡"_s, u""_s},
        {u"E01"_s, u"王小明"_s, u"2024/05/07"_s, u"未申報加班"_s, u"2:00"_s, u"0:30"_s},
        {u"E01"_s, u"王小明"_s, u"2024/05/10"_s, u"休息不足"_s, u"10:59"_s, u"11:00"_s},
        {u"E02"_s, u"陳美麗"_s, u"2024/05"_s, u"每月加班超過上限"_s, u"46.5 小時"_s, u"46.0 小時"_s},
        {u"E02"_s, u"陳美麗"_s, u"2024/05/13~2024/05/19"_s, u"連續工作日超過上限"_s, u"7 天"_s, u"6 天"_s},
        {u"E02"_s, u"陳美麗"_s, u"2024/05/24"_s, u"無法辨識的時間"_s, u"clock_stime2「8:05」"_s, u"hh:nn"_s},
        {u"E03"_s, u""_s, u"2024/05/15"_s, u"缺卡"_s, u"加班開始 18:00，加班結束未打卡"_s, u""_s},
        {u"E03"_s, u""_s, u"2024/5/20"_s, u"無法辨識的時間"_s, u"clock_dat2「2024/5/20」"_s, u"yyyy/mm/dd"_s},
        {u"E03"_s, u""_s, u"113/05/21"_s, u"無法辨識的時間"_s, u"clock_dat2「113/05/21」"_s, u"yyyy/mm/dd"_s},
    };
    // clang-format on
}

// Each count is how many rows of sampleFindings carry that rule, with 0 for a rule that none of
// them has; for example, 2 missing punches (E01 on 05/06 and E03's overtime) and 3 unparsable
// times.
QList<QStringList> sampleCounts()
{
    return {{u"缺卡"_s, u"2"_s},
            {u"單日工時超過上限"_s, u"1"_s},
            {u"每月加班超過上限"_s, u"1"_s},
            {u"三個月加班超過上限"_s, u"0"_s},
            {u"未申報加班"_s, u"1"_s},
            {u"休息不足"_s, u"1"_s},
            {u"連續工作日超過上限"_s, u"1"_s},
            {u"無法辨識的時間"_s, u"3"_s}};
}

// A moment after the sample month has ended, for tests that need a current time past May 2024.
QDateTime afterSampleMonth()
{
    return {QDate(2024, 6, 10), QTime(10, 0)};
}

QStringList titles()
{
    return {u"員工編號"_s, u"員工名稱"_s, u"日期"_s, u"規則"_s, u"數值"_s, u"上限"_s};
}

XlsSheet readXlsSheet(const QString& path)
{
    QProcess reader;
    // The script path is fixed at build time from PUNCHCLOCK_SOURCE_DIR. A timeout or nonzero exit
    // aborts the whole test run with the script's standard error.
    reader.start(u"/usr/bin/python3"_s, {QStringLiteral(PUNCHCLOCK_SOURCE_DIR "/tests/export/read_xls.py"), path});
    if (!reader.waitForFinished() || reader.exitCode() != 0)
        qFatal("read_xls.py failed: %s", reader.readAllStandardError().constData());
    const QJsonObject book = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    // Only the first sheet is read; the book's log and the sheet name are kept as they come.
    const QJsonObject sheet = book[u"sheets"_s].toArray().first().toObject();
    XlsSheet result{book[u"log"_s].toString(), sheet[u"name"_s].toString(), {}, {}};
    for (const QJsonValue& row : sheet[u"rows"_s].toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            const QString type = cell[0].toString();
            const QString value = cell[1].toVariant().toString();
            // A text cell stays its value; a cell of any other type t with value v becomes "t: v".
            cells.append(type == u"text"_s ? value : type + u": "_s + value);
        }
        result.cells.append(cells);
    }
    const QJsonObject formats = sheet[u"columnFormats"_s].toObject();
    // Columns 0 to 7 are looked up by their number as a string, and a column without a format gets
    // an empty string.
    for (int column = 0; column < 8; ++column)
        result.columnFormats.append(formats[QString::number(column)].toString());
    return result;
}

} // namespace AttendanceFixture
