#pragma once

#include "AttendanceFinding.h"

#include <QDateTime>

class Connection;
struct CheckPeriod;
struct CheckSettings;

// The attendance check of a period: the rows of the four tables read once, held against the
// rules with the settings' limits, the findings sorted by employee and day. `now` is the local
// time that decides which days are over.
AttendanceFindings checkAttendance(Connection& connection, const CheckPeriod& period, const CheckSettings& settings,
                                   const QDateTime& now);
