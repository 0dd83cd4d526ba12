#pragma once

#include "LocalClock.h"
#include "MonotonicClock.h"

#include <QDateTime>

#include <chrono>

// The local and the monotonic clock held by the test while the object lives: time passes when
// the test says so, and the local clock can be set as a user sets it.
class SetClocks {
public:
    explicit SetClocks(const QDateTime& local)
        : local_(local)
    {
        LocalClock::setSource([this] { return local_; });
        MonotonicClock::setSource([this] { return monotonic_; });
    }
    ~SetClocks()
    {
        LocalClock::setSource({});
        MonotonicClock::setSource({});
    }
    SetClocks(const SetClocks&) = delete;
    SetClocks& operator=(const SetClocks&) = delete;

    // Both clocks advance alike.
    void pass(std::chrono::milliseconds time)
    {
        local_ = local_.addMSecs(time.count());
        monotonic_ += time;
    }

    // Someone sets the local clock.
    void setLocalBy(std::chrono::milliseconds change) { local_ = local_.addMSecs(change.count()); }

    const QDateTime& local() const { return local_; }

private:
    QDateTime local_;
    std::chrono::milliseconds monotonic_{1'000'000};
};
