/*
 * Turns the findings into one spreadsheet table and hands it to the export's workbook writer.
 */
#include "AttendanceWorkbook.h"

#include "WorkbookFile.h"

#include <QDir>

namespace AttendanceWorkbook {

QString monthPath(const QDate& month)
{
    return QDir::currentPath() + QStringLiteral("/temp/出勤異常") + month.toString(QStringLiteral("yyyyMM")) +
           QStringLiteral(".xls");
}

SpreadsheetTable sheet(const AttendanceFindings& findings)
{
    SpreadsheetTable table;
    table.textFormatColumnsAtoH = true;
    // One row more than the findings, for the title row that goes in first so that it lands in row
    // 1.
    table.rows.reserve(findings.size() + 1);
    table.rows.append(findingTitles());
    for (const AttendanceFinding& finding : findings)
        table.rows.append(findingCells(finding));
    return table;
}

void save(const QString& path, const AttendanceFindings& findings)
{
    saveWorkbook(path, sheet(findings));
}

} // namespace AttendanceWorkbook
