#pragma once

#include <QtGlobal>

#include <cmath>
#include <cstdlib>
#include <optional>

// A local clock this far off, or moved this far, is worth a word to the person who looks after
// the clock. Punches keep the local time all the same.
inline constexpr int clockNoticeSeconds = 30;

inline bool isClockOff(int seconds)
{
    return std::abs(seconds) >= clockNoticeSeconds;
}

// Milliseconds as the whole seconds the notices and the journal show, a half rounded away
// from zero.
inline int wholeSeconds(qint64 milliseconds)
{
    return static_cast<int>(std::lround(static_cast<double>(milliseconds) / 1000.0));
}

// What the terminal knew of its clock when a punch was made.
struct ClockReadings {
    // The local clock minus the database server's, when a server's clock was read.
    std::optional<int> serverOffsetSeconds;
    // How far the local clock was set since the program started, when it was moved by a jump.
    std::optional<int> jumpSeconds;

    bool operator==(const ClockReadings&) const = default;
};
