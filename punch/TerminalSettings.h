#pragma once

#include <QString>

#include <chrono>

// How long the punch screen waits for the database before it goes on without it, read from the
// INI file punch.ini in the working directory (keys without a section). A missing file or key
// keeps the value below; an unknown key or a value out of range throws SettingsFileError.
struct TerminalSettings {
    // A lookup of the employee that has no answer by then identifies him from the list read
    // at start-up.
    std::chrono::milliseconds lookupDeadline{1000};
    // A punch whose write is not confirmed by then is kept on this machine and written later.
    std::chrono::milliseconds punchDeadline{2000};
    // While the database is taken to be away, how often it is asked whether it answers again.
    std::chrono::milliseconds probeInterval{30000};
};

inline const QString terminalSettingsFile = QStringLiteral("punch.ini");

TerminalSettings readTerminalSettings(const QString& path = terminalSettingsFile);
