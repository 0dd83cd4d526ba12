/*
 * Reads the rows of the window that the period and settings give, then holds them against the
 * rules.
 */
#include "AttendanceCheck.h"

#include "AttendanceReader.h"
#include "AttendanceRules.h"

AttendanceFindings checkAttendance(Connection& connection, const CheckPeriod& period, const CheckSettings& settings,
                                   const QDateTime& now)
{
    return applyAttendanceRules(readAttendance(connection, readWindow(period, settings)), period, settings, now);
}
