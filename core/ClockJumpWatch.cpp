/*
 * Each read compares how far the local clock moved with how far the monotonic clock moved since
 * the last read. A difference of clockNoticeSeconds or more is kept as a jump.
 */
#include "ClockJumpWatch.h"

#include "ClockReadings.h"
#include "LocalClock.h"
#include "MonotonicClock.h"

ClockJumpWatch::ClockJumpWatch()
    : startLocal_(LocalClock::now())
    , startMonotonic_(MonotonicClock::now())
    , lastLocal_(startLocal_)
    , lastMonotonic_(startMonotonic_)
{
}

void ClockJumpWatch::read()
{
    const QDateTime local = LocalClock::now();
    const std::chrono::milliseconds monotonic = MonotonicClock::now();
    // Example: local moved 95000 ms and monotonic moved 5000 ms, which gives a jump of 90 s, and
    // 90 s is kept. A 20 s difference is not kept, yet the last readings still advance.
    const int jump = wholeSeconds(lastLocal_.msecsTo(local) - (monotonic - lastMonotonic_).count());
    if (isClockOff(jump))
        lastJumpSeconds_ = jump;
    lastLocal_ = local;
    lastMonotonic_ = monotonic;
}

std::optional<int> ClockJumpWatch::movedSinceStartSeconds() const
{
    if (!lastJumpSeconds_)
        return std::nullopt;
    return wholeSeconds(startLocal_.msecsTo(lastLocal_) - (lastMonotonic_ - startMonotonic_).count());
}

QString ClockJumpWatch::notice() const
{
    if (!lastJumpSeconds_)
        return {};
    return QStringLiteral("本機時間在程式執行中被調整了 %1 秒").arg(*lastJumpSeconds_);
}
