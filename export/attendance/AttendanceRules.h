#pragma once

#include "AttendanceFinding.h"
#include "CheckPeriod.h"

#include <QDate>
#include <QDateTime>

struct AttendanceRecords;
struct CheckSettings;

// The days whose rows the rules need for a period: shifts from a month before it (a run of
// days in a row, the rest before its first day, a night shift into it) to the day after it (a
// night shift out of it); overtime from those days and from the first day of every month, or
// three months, whose cap the period touches, to the end of its last month.
struct ReadWindow {
    QDate shiftsFirst;
    QDate shiftsLast;
    QDate overtimeFirst;
    QDate overtimeLast;
};
ReadWindow readWindow(const CheckPeriod& period, const CheckSettings& settings);

// Holds the records against the rules and returns what lies outside them within the period,
// sorted by employee and day. `now` decides which days are over: a start without end is found
// once the next day has reached that start's time (till then a night shift's end may still
// come), an end without start and an overtime start without end once their day is over.
AttendanceFindings applyAttendanceRules(const AttendanceRecords& records, const CheckPeriod& period,
                                        const CheckSettings& settings, const QDateTime& now);
