#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The database server's clock as the reference of the local one. A reading asks the server for
// its time and takes the local clock at the middle of the round trip, so that the time the
// question and the answer travel does not count as an offset. The offset is the local clock
// minus the server's; the last one known is kept until the next reading replaces it.
class ServerClock {
public:
    // The server's time now, or none when the database keeps no clock of its own (a file read
    // by the program itself). May raise the database's error.
    using Reader = std::function<std::optional<QDateTime>()>;

    // How often the screen reads the server's clock while it runs.
    static constexpr std::chrono::minutes readingInterval{10};

    explicit ServerClock(Reader reader);

    // Reads the server's clock. An error of the reader reaches the caller and leaves the last
    // offset known as it was.
    void read();

    // No reading was made yet, or the last was made readingInterval ago or more.
    bool isDue() const;

    // Whole seconds, signed: positive when the local clock is ahead of the server's.
    std::optional<int> offsetSeconds() const;

    // "本機時間與資料庫主機相差 N 秒，請通知管理人員校正時間" while the offset is
    // clockNoticeSeconds or more; empty otherwise.
    QString notice() const { return noticeOf(offsetSeconds_); }
    static QString noticeOf(std::optional<int> offsetSeconds);

private:
    Reader reader_;
    std::optional<int> offsetSeconds_;
    std::optional<std::chrono::milliseconds> lastReading_; // on the monotonic clock
};
