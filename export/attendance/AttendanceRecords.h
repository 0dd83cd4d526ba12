#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The rows of clock and pre_over that the check looks at, their texts read into numbers: days
// as Julian day numbers, times as minutes since midnight, -1 for a time not set.
struct AttendanceRecords {
    static constexpr int notSet = -1;

    // A row of clock with a punch: the actual day clock_dat2, the punched start and end, and
    // the planned shift (clock_stime1 and clock_etime1, or the shift definition of its class
    // when the row holds none).
    struct Shift {
        int employee = 0; // into employees
        int day = 0;
        int plannedStart = notSet;
        int plannedEnd = notSet;
        int start = notSet;
        int end = notSet;
    };

    // A row of pre_over: its day pres_sdate, the punched start and end, and its hours pres_hour.
    struct Overtime {
        int employee = 0;
        int day = 0;
        int start = notSet;
        int end = notSet;
        double hours = 0;
    };

    // A date or time of a punch row that is not written yyyy/mm/dd or hh:nn. A row whose day
    // cannot be read, or whose punched time cannot, takes no part in the other rules.
    struct Unreadable {
        int employee = 0;
        int day = notSet;        // the row's day when that is readable
        int lenientDay = notSet; // else the day its date clearly means (see PunchTexts::lenientDay)
        QString dayText;         // the row's date as written
        QString column;
        QString text;
        QString expected;     // "yyyy/mm/dd" or "hh:nn"
        bool punched = false; // a punched time (not a planned one): the day had a punch
    };

    QStringList employees;         // emp_no of the rows, each once
    QHash<QString, QString> names; // emp_name by emp_no
    std::vector<Shift> shifts;
    std::vector<Overtime> overtimes;
    std::vector<Unreadable> unreadable;

    // The employee's place in employees, which adds him at his first row.
    int employeeIndex(const QString& number)
    {
        auto place = indexes_.constFind(number);
        if (place == indexes_.constEnd()) {
            place = indexes_.insert(number, int(employees.size()));
            employees.append(number);
        }
        return *place;
    }

private:
    QHash<QString, int> indexes_;
};
