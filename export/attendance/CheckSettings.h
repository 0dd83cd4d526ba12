#pragma once

#include "SettingsFileError.h"

#include <QString>

// The limits that the attendance check holds the punches against, read from the INI file
// check.ini in the working directory. A key the file does not set, or a missing file, gives the
// general value of the Labor Standards Act; the other settings files of the punch clock are not
// touched.
struct CheckSettings {
    // Working hours of one day, regular and overtime together (art. 32).
    double dailyHours = 12;
    // The break deducted from a day's presence when the presence is longer than breakAfterHours
    // (art. 35).
    int breakMinutes = 60;
    double breakAfterHours = 4;
    // Overtime hours of one month (art. 32).
    double monthlyOvertimeHours = 46;
    // With the consent of the union or of a labour-management meeting: the monthly cap below,
    // and a cap for each three months counted from firstMonthOfThreeMonths (1 to 12).
    bool overtimeConsent = false;
    double consentMonthlyOvertimeHours = 54;
    double consentThreeMonthOvertimeHours = 138;
    int firstMonthOfThreeMonths = 1;
    // How far a day's shift punches may lie outside the planned shift without an overtime row.
    int beyondShiftMinutes = 30;
    // Rest between the end of one day's presence and the start of the next (art. 34); a site
    // whose shifts do not rotate may turn the check off.
    bool restCheck = true;
    double restHours = 11;
    // Days with a punch in a row before a day off is due (art. 36: one in every seven).
    int workDaysInARow = 6;

    // The overtime hours one month may hold: the consent's cap when the site has consent.
    double monthlyOvertimeCapHours() const
    {
        return overtimeConsent ? consentMonthlyOvertimeHours : monthlyOvertimeHours;
    }
};

// A settings file that cannot be read, or a key or value it cannot use; the text names the
// file and the key.
using CheckSettingsError = SettingsFileError;

// The file name, in the working directory.
inline const QString checkSettingsFile = QStringLiteral("check.ini");

// Reads the settings from the file (by default check.ini of the working directory). Keys stand
// without a section; an unknown key or a value that is no number of the allowed range throws
// CheckSettingsError, so that a mistyped key never leaves a limit at its default unnoticed.
CheckSettings readCheckSettings(const QString& path = checkSettingsFile);
