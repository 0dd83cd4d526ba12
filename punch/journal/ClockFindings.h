#pragma once

#include "PunchJournal.h"

#include <QDateTime>

#include <optional>
#include <vector>

// A punch made while the terminal's clock was not to be trusted: clockNoticeSeconds or more off
// the database server's clock, moved that far while the program ran, or behind the punch
// journalled before it ("clock went back").
struct ClockFinding {
    const JournalPunch* punch;
    std::optional<int> offTheServerSeconds;
    std::optional<int> movedSeconds;
    QDateTime wentBackFrom; // the time of the punch line before it, when this one's is earlier
};

// The findings of the punches, in order; the punches must outlive them.
std::vector<ClockFinding> clockFindings(const std::vector<JournalPunch>& punches);
