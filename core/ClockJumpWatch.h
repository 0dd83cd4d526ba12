#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// Watches the local clock against the monotonic one from the program's start: between two
// readings both advance alike unless someone sets the local clock. A jump of
// clockNoticeSeconds or more, back or forward, is kept until the program ends.
class ClockJumpWatch {
public:
    // Takes the first reading.
    ClockJumpWatch();

    // Compares the clocks again.
    void read();

    // The last jump seen, whole seconds, negative when the clock was set back.
    std::optional<int> lastJumpSeconds() const { return lastJumpSeconds_; }

    // Once a jump was seen, how far the local clock now stands from where it would without
    // being set since the start (all jumps and smaller steps together), whole seconds.
    std::optional<int> movedSinceStartSeconds() const;

    // "本機時間在程式執行中被調整了 N 秒" with the last jump, once there was one; empty before.
    QString notice() const;

private:
    QDateTime startLocal_;
    std::chrono::milliseconds startMonotonic_;
    QDateTime lastLocal_;
    std::chrono::milliseconds lastMonotonic_;
    std::optional<int> lastJumpSeconds_;
};
