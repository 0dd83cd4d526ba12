#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Connection;
struct CheckSettings;
struct Employee;

// What an employee may see of his own punches at the clock: the days of the last two weeks on
// which he has a row of clock or pre_over, and his overtime hours of this month and the last
// against the monthly cap of the attendance check. Times and dates are the texts of the rows,
// as written, so that a value that cannot be read is shown as it stands.
struct EmployeeRecord {
    static constexpr int dayCount = 14; // today and the 13 days before it

    struct Day {
        QString date;          // clock_dat1 or pres_sdate
        QString shiftStart;    // clock_stime2
        QString shiftEnd;      // clock_etime2
        QString overtimeStart; // pres_stime
        QString overtimeEnd;   // pres_etime
        QString overtimeHours; // pres_hour, "0.0"; empty when no row holds any
    };

    struct Month {
        QDate first;                  // the month's first day
        double overtimeHours = 0;     // the sum of the month's pres_hour
        int unreadableHourValues = 0; // pres_hour values that are no number, left out of the sum
    };

    QString employeeNumber;
    QString employeeName;
    QDate today;
    QList<Day> days; // in the order of their dates, each date once
    Month thisMonth;
    Month lastMonth;
    double monthlyCapHours = 0;

    QDate firstDay() const { return today.addDays(1 - dayCount); }
};

// Reads the employee's record as of today from the connection, which it only reads: his rows of
// clock whose planned day clock_dat1 is one of the dayCount days up to today, and his rows of
// pre_over from the first of last month to the end of this month, by pres_sdate. Only his rows
// are asked for. It keeps nothing between calls and touches nothing but the connection, so that
// it can run on whichever thread owns that connection. Database errors come as DatabaseError.
EmployeeRecord readEmployeeRecord(Connection& connection, const Employee& employee, const QDate& today,
                                  const CheckSettings& settings);

// Hours as the record shows them: one decimal, as pre_over's hours are formatted.
QString overtimeHoursText(double hours);
