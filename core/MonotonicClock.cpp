/*
 * Reads the time since the machine started, suspended time included, through one function that a
 * test can replace. now() and setSource() share one lock, so a source is never replaced while
 * another thread is calling it. Without a test source, now() reads CLOCK_BOOTTIME.
 */
#include "MonotonicClock.h"

#include <QMutex>

#include <time.h>

namespace MonotonicClock {

namespace {

// Read by more than one thread while a test may set another source.
QMutex& sourceLock()
{
    static QMutex lock;
    return lock;
}

std::function<std::chrono::milliseconds()>& source()
{
    static std::function<std::chrono::milliseconds()> current;
    return current;
}

std::chrono::milliseconds sinceBoot()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    // Whole seconds plus the truncated milliseconds of the nanoseconds: tv_sec 5 and tv_nsec
    // 250000000 give 5250 ms.
    return std::chrono::seconds(now.tv_sec) +
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(now.tv_nsec));
}
} // namespace

std::chrono::milliseconds now()
{
    const QMutexLocker locked(&sourceLock());
    // The lock is held while a test source runs, so that source must not call now() or
    // setSource().
    return source() ? source()() : sinceBoot();
}

void setSource(std::function<std::chrono::milliseconds()> newSource)
{
    const QMutexLocker locked(&sourceLock());
    source() = std::move(newSource);
}

} // namespace MonotonicClock
