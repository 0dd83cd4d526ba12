#include "MonotonicClock.h"

#include <time.h>

namespace MonotonicClock {

namespace {
std::function<std::chrono::milliseconds()>& source()
{
    static std::function<std::chrono::milliseconds()> current;
    return current;
}

std::chrono::milliseconds sinceBoot()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) +
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(now.tv_nsec));
}
} // namespace

std::chrono::milliseconds now()
{
    return source() ? source()() : sinceBoot();
}

void setSource(std::function<std::chrono::milliseconds()> newSource)
{
    source() = std::move(newSource);
}

} // namespace MonotonicClock
