/*
 * Fills CheckSettings from the INI file, binding each key to the field it sets and to the range
 * its value must keep.
 */
#include "CheckSettings.h"

#include "IniKeys.h"

CheckSettings readCheckSettings(const QString& path)
{
    CheckSettings settings;
    // Each entry below names a key, the field it fills and, for numbers, the lowest and highest
    // value allowed; readIniKeys gets the path and the whole list in one call.
    const IniKeyReader reader(path);
    // Ranges are in the unit of their field: hour fields stop at dayHours and minute fields at
    // dayMinutes, so breakMinutes runs from 0 to 1440.
    constexpr double dayHours = 24;
    constexpr int dayMinutes = 24 * 60;
    // Monthly caps stop at 31 × 24 = 744 hours and the three-month cap at 92 × 24 = 2208, the most
    // days a month or three months can hold; firstMonthOfThreeMonths is a month number, 1 to 12.
    readIniKeys(
        path,
        {
            reader.number(QStringLiteral("dailyHours"), settings.dailyHours, 0, dayHours),
            reader.wholeNumber(QStringLiteral("breakMinutes"), settings.breakMinutes, 0, dayMinutes),
            reader.number(QStringLiteral("breakAfterHours"), settings.breakAfterHours, 0, dayHours),
            reader.number(QStringLiteral("monthlyOvertimeHours"), settings.monthlyOvertimeHours, 0, 31 * dayHours),
            reader.truth(QStringLiteral("overtimeConsent"), settings.overtimeConsent),
            reader.number(QStringLiteral("consentMonthlyOvertimeHours"), settings.consentMonthlyOvertimeHours, 0,
                          31 * dayHours),
            reader.number(QStringLiteral("consentThreeMonthOvertimeHours"), settings.consentThreeMonthOvertimeHours, 0,
                          92 * dayHours),
            reader.wholeNumber(QStringLiteral("firstMonthOfThreeMonths"), settings.firstMonthOfThreeMonths, 1, 12),
            reader.wholeNumber(QStringLiteral("beyondShiftMinutes"), settings.beyondShiftMinutes, 0, dayMinutes),
            reader.truth(QStringLiteral("restCheck"), settings.restCheck),
            reader.number(QStringLiteral("restHours"), settings.restHours, 0, dayHours),
            reader.wholeNumber(QStringLiteral("workDaysInARow"), settings.workDaysInARow, 1, 366),
        });
    return settings;
}
