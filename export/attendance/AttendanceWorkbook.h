#pragma once

#include "AttendanceFinding.h"
#include "XlsWorkbookWriter.h"

#include <QDate>
#include <QString>

// The findings as an Excel 97-2003 workbook, written by the export's writer.
namespace AttendanceWorkbook {

// The working directory + "/temp/出勤異常" + yyyymm + ".xls": the file of the month's check.
QString monthPath(const QDate& month);

// "Sheet1": the titles in row 1, then one finding a row; every cell text, columns A to H
// formatted as text.
SpreadsheetTable sheet(const AttendanceFindings& findings);

// Writes the workbook at the path, replacing the file there only when the whole workbook is
// written. Throws XlsWriteError, also when the file cannot be written (its folder missing, say).
void save(const QString& path, const AttendanceFindings& findings);

} // namespace AttendanceWorkbook
