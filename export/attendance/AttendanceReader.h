#pragma once

#include "AttendanceRecords.h"
#include "AttendanceRules.h"

#include <QDate>
#include <QStringList>

class Connection;
class SqlDialect;

// Reads what the check needs of the four tables it looks at, each once, and writes nothing:
// employee (the names), pres_sys (the planned shift of a clock row that holds none), clock and
// pre_over (the rows of the window's days). A table that lacks a column the check reads fails
// with the record store's error naming it; other database errors come as the engine words them
// (DatabaseError). An SQLite file is read through the engine's own statement, other engines
// through the record store.
//
// Besides the rows of the window's days, it reads every row whose date is not written
// yyyy/mm/dd, whatever day it sorts by (" 2024/05/07", "113/05/06", "05/08/2024"), and every
// row without a date, so that the rules see each of them: a row whose date is readable after
// all but lies outside the window is left out.
AttendanceRecords readAttendance(Connection& connection, const ReadWindow& window);

// The conditions, as lines of SQL beginning with "where", on the rows of a table whose date
// column is named: the rows of the days from first to last, the rows whose date is not
// written yyyy/mm/dd in digits, and those without a date. The days' term can use an index on
// the date; the other two cannot, so the table's dates are all looked at once.
QStringList windowConditions(const SqlDialect& dialect, const QString& dateColumn, const QDate& first,
                             const QDate& last);
