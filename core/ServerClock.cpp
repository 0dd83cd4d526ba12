/*
 * Measures the local clock's offset from the database server's, and tells whether that offset
 * needs a notice. read() takes the local and monotonic clocks around one call to the reader,
 * isDue() compares the monotonic time of the last reading with readingInterval, and notice() turns
 * the stored offset into text.
 */
#include "ServerClock.h"

#include "ClockReadings.h"
#include "LocalClock.h"
#include "MonotonicClock.h"

ServerClock::ServerClock(Reader reader)
    : reader_(std::move(reader))
{
}

void ServerClock::read()
{
    const QDateTime localBefore = LocalClock::now();
    const std::chrono::milliseconds sent = MonotonicClock::now();
    // A server that fails is not asked again before the next interval, unless the caller asks.
    lastReading_ = sent;
    // If the reader throws, lastReading_ is already set but offsetSeconds_ keeps its old value.
    const std::optional<QDateTime> server = reader_();
    const std::chrono::milliseconds roundTrip = MonotonicClock::now() - sent;
    if (!server) {
        // A server with no clock leaves no offset, so notice() stays empty.
        offsetSeconds_.reset();
        return;
    }
    // Local 10:00:00.000 with a 400 ms round trip gives 10:00:00.200. A server answer of
    // 09:59:58.200 then gives 2000 ms, local ahead, before wholeSeconds.
    const QDateTime localWhenAnswered = localBefore.addMSecs(roundTrip.count() / 2);
    offsetSeconds_ = wholeSeconds(server->msecsTo(localWhenAnswered));
}

bool ServerClock::isDue() const
{
    return !lastReading_ || MonotonicClock::now() - *lastReading_ >= readingInterval;
}

std::optional<int> ServerClock::offsetSeconds() const
{
    return offsetSeconds_;
}

QString ServerClock::noticeOf(std::optional<int> offsetSeconds)
{
    if (!offsetSeconds || !isClockOff(*offsetSeconds))
        return {};
    return QStringLiteral("本機時間與資料庫主機相差 %1 秒，請通知管理人員校正時間").arg(*offsetSeconds);
}
