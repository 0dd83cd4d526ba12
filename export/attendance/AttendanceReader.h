#pragma once

#include "AttendanceRecords.h"
#include "AttendanceRules.h"

#include <QDate>
#include <QStringList>

class Connection;

// Reads what the check needs of the four tables it looks at, each once and through the record
// store, and writes nothing: employee (the names), pres_sys (the planned shift of a clock row
// that holds none), clock and pre_over (the rows of the window's days). A table that lacks a
// column the check reads fails with the record store's error naming it; other database errors
// come as the engine words them (DatabaseError).
//
// Besides the rows of the window's days, it reads the rows whose date is not written
// yyyy/mm/dd, among those of the window's years (a date typed 2024/5/3 or 2024-05-03 sorts
// outside the days' range) or with no date at all beside a punched time.
AttendanceRecords readAttendance(Connection& connection, const ReadWindow& window);

// The conditions, as lines of SQL beginning with "where", on the rows of a table whose date,
// start and end columns are named: the rows of the days from first to last; the rows of those
// days' years whose date is written another way; the rows with a punched time and no date.
// Each term can use an index on the date, so that the check of a month reads no more than
// that month of a table of many years.
QStringList windowConditions(const QString& dateColumn, const QString& startColumn, const QString& endColumn,
                             const QDate& first, const QDate& last);
