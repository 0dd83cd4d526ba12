#pragma once

#include <chrono>
#include <functional>

// A clock that nobody sets: the time since the machine started, the time it was suspended
// included, so that a night of sleep does not look like a clock moved forward. Read through
// one place so that tests can set it.
namespace MonotonicClock {

std::chrono::milliseconds now();

// Until reset with an empty function, now() asks this one.
void setSource(std::function<std::chrono::milliseconds()> source);

} // namespace MonotonicClock
