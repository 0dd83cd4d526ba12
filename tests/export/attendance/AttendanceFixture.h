#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class OtherProgram;

// Punch rows for the attendance check's tests, written as another program writes them, and a
// sample month that holds a finding of most rules.
namespace AttendanceFixture {

// A clock row: employee, class_no, clock_stime1, clock_etime1, clock_dat2 (also clock_dat1),
// clock_stime2, clock_etime2. An empty text is written as NULL, as a punch leaves a time.
using ClockRows = QList<QStringList>;
// A pre_over row: employee, pres_sdate, pres_stime, pres_etime, pres_hour (empty: NULL).
using OvertimeRows = QList<QStringList>;

// The employees E01 王小明 and E02 陳美麗 (E03 punches without being one), and the shift
// definition 01 from 08:00 to 17:00.
void addEmployeesAndShift(OtherProgram& database);
void addClock(OtherProgram& database, const ClockRows& rows);
void addOvertime(OtherProgram& database, const OvertimeRows& rows);

// May 2024 with findings of every rule but the three-month cap, and, for checks in May, those
// findings as the command prints them (employee, name, day, rule, figure, limit) and the counts.
void addSampleMonth(OtherProgram& database);
QList<QStringList> sampleFindings();
QList<QStringList> sampleCounts();
// A time after the sample month, whose days are then all over.
QDateTime afterSampleMonth();
// The titles of a finding's cells in the grid and in the workbook.
QStringList titles();

// The first sheet of an .xls file as xlrd reads it (tests/export/read_xls.py).
struct XlsSheet {
    QString complaints; // what xlrd reported while reading
    QString name;
    QList<QStringList> cells;  // a text cell as its text, a cell of another type as "type: value"
    QStringList columnFormats; // the number formats of columns A to H
};
XlsSheet readXlsSheet(const QString& path);

} // namespace AttendanceFixture
