// The checks of the local clock: its offset to the database server's clock, and a clock set
// while the program runs.
#include "ClockJumpWatch.h"
#include "ClockReadings.h"
#include "DatabaseError.h"
#include "ServerClock.h"
#include "SetClocks.h"

#include <QtTest>

using namespace std::chrono_literals;

class TestClockChecks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offsetToTheServer_data();
    void offsetToTheServer();
    void lastOffsetOutlivesAFailedReading();
    void databaseWithoutServerClockHasNoOffset();
    void readingsFollowTheInterval();
    void jumpsAreKept_data();
    void jumpsAreKept();
    void clockSetRightAgainStaysNoticed();
};

namespace {

const QDateTime morning(QDate(2026, 12, 10), QTime(8, 0));

// A server whose clock is behindLocal behind the local one, and whose answer takes roundTrip,
// the server reading its clock half-way.
ServerClock::Reader serverBehind(SetClocks& clocks, std::chrono::milliseconds behindLocal,
                                 std::chrono::milliseconds roundTrip)
{
    return [&clocks, behindLocal, roundTrip]() -> std::optional<QDateTime> {
        clocks.pass(roundTrip / 2);
        const QDateTime server = clocks.local().addMSecs(-behindLocal.count());
        clocks.pass(roundTrip - roundTrip / 2);
        return server;
    };
}

} // namespace

void TestClockChecks::offsetToTheServer_data()
{
    QTest::addColumn<int>("localAheadMs");
    QTest::addColumn<int>("roundTripMs");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("notice");
    const auto notice = [](int seconds) {
        return QStringLiteral("本機時間與資料庫主機相差 %1 秒，請通知管理人員校正時間").arg(seconds);
    };
    QTest::newRow("in step") << 0 << 0 << 0 << QString();
    QTest::newRow("10 s ahead") << 10'000 << 0 << 10 << QString();
    QTest::newRow("45 s ahead") << 45'000 << 0 << 45 << notice(45);
    QTest::newRow("45 s behind") << -45'000 << 0 << -45 << notice(-45);
    QTest::newRow("just under 30 s") << 29'499 << 0 << 29 << QString();
    QTest::newRow("30 s once rounded") << 29'500 << 0 << 30 << notice(30);
    QTest::newRow("30 s behind once rounded") << -29'500 << 0 << -30 << notice(-30);
    // A slow answer is no offset: only the local clock at the middle of the trip counts.
    QTest::newRow("slow answer, in step") << 0 << 50'000 << 0 << QString();
    QTest::newRow("slow answer, 45 s ahead") << 45'000 << 8'000 << 45 << notice(45);
}

void TestClockChecks::offsetToTheServer()
{
    QFETCH(int, localAheadMs);
    QFETCH(int, roundTripMs);
    QFETCH(int, offset);
    QFETCH(QString, notice);
    SetClocks clocks(morning);
    ServerClock server(
        serverBehind(clocks, std::chrono::milliseconds(localAheadMs), std::chrono::milliseconds(roundTripMs)));
    QCOMPARE(server.offsetSeconds(), std::nullopt);
    QCOMPARE(server.notice(), QString());

    server.read();
    QCOMPARE(server.offsetSeconds(), std::optional(offset));
    QCOMPARE(server.notice(), notice);
}

void TestClockChecks::lastOffsetOutlivesAFailedReading()
{
    SetClocks clocks(morning);
    bool reachable = true;
    ServerClock server([&]() -> std::optional<QDateTime> {
        if (!reachable)
            throw DatabaseError(QStringLiteral("no connection"), DatabaseError::Cause::ConnectionLost);
        return clocks.local().addSecs(-45);
    });
    server.read();
    reachable = false;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, server.read());
    QCOMPARE(server.offsetSeconds(), std::optional(45));
    QVERIFY(!server.notice().isEmpty());
}

void TestClockChecks::databaseWithoutServerClockHasNoOffset()
{
    SetClocks clocks(morning);
    std::optional<QDateTime> answer = clocks.local().addSecs(60);
    ServerClock server([&] { return answer; });
    server.read();
    QCOMPARE(server.offsetSeconds(), std::optional(-60));
    // The terminal now works on a file: an offset known before is no longer its own.
    answer.reset();
    server.read();
    QCOMPARE(server.offsetSeconds(), std::nullopt);
    QCOMPARE(server.notice(), QString());
}

void TestClockChecks::readingsFollowTheInterval()
{
    SetClocks clocks(morning);
    bool reachable = false;
    ServerClock server([&]() -> std::optional<QDateTime> {
        if (!reachable)
            throw DatabaseError(QStringLiteral("no connection"), DatabaseError::Cause::Unreachable);
        return clocks.local();
    });
    QVERIFY(server.isDue());
    // A server that failed is not asked at every tick.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, server.read());
    QVERIFY(!server.isDue());
    clocks.pass(ServerClock::readingInterval - 1ms);
    QVERIFY(!server.isDue());
    clocks.pass(1ms);
    QVERIFY(server.isDue());
    reachable = true;
    server.read();
    QVERIFY(!server.isDue());
    // Setting the local clock changes nothing of the interval.
    clocks.setLocalBy(1h);
    QVERIFY(!server.isDue());
}

void TestClockChecks::jumpsAreKept_data()
{
    QTest::addColumn<QList<int>>("changesSeconds"); // set before each reading, 500 ms apart
    QTest::addColumn<std::optional<int>>("jump");
    QTest::addColumn<std::optional<int>>("moved");
    QTest::newRow("untouched") << QList<int>{0, 0, 0} << std::optional<int>() << std::optional<int>();
    QTest::newRow("back 5 minutes") << QList<int>{0, -300, 0} << std::optional(-300) << std::optional(-300);
    QTest::newRow("forward 45 s") << QList<int>{45} << std::optional(45) << std::optional(45);
    QTest::newRow("back 29 s") << QList<int>{-29} << std::optional<int>() << std::optional<int>();
    QTest::newRow("back 30 s") << QList<int>{-30} << std::optional(-30) << std::optional(-30);
    // Small steps are corrections of a time service, not a clock set by hand; they count in
    // the move once a jump was seen.
    QTest::newRow("small steps") << QList<int>{20, 20, 20} << std::optional<int>() << std::optional<int>();
    QTest::newRow("steps, then a jump") << QList<int>{20, -60, 0} << std::optional(-60) << std::optional(-40);
}

void TestClockChecks::jumpsAreKept()
{
    QFETCH(QList<int>, changesSeconds);
    QFETCH(std::optional<int>, jump);
    QFETCH(std::optional<int>, moved);
    SetClocks clocks(morning);
    ClockJumpWatch watch;
    for (const int change : std::as_const(changesSeconds)) {
        clocks.pass(500ms);
        clocks.setLocalBy(std::chrono::seconds(change));
        watch.read();
    }
    // Hours later, the clocks having gone on together.
    clocks.pass(3h);
    watch.read();
    QCOMPARE(watch.lastJumpSeconds(), jump);
    QCOMPARE(watch.movedSinceStartSeconds(), moved);
    QCOMPARE(watch.notice(), jump ? QStringLiteral("本機時間在程式執行中被調整了 %1 秒").arg(*jump) : QString());
}

void TestClockChecks::clockSetRightAgainStaysNoticed()
{
    SetClocks clocks(morning);
    ClockJumpWatch watch;
    clocks.pass(1min);
    clocks.setLocalBy(-5min);
    watch.read();
    clocks.pass(1min);
    clocks.setLocalBy(5min); // set right again
    watch.read();
    QCOMPARE(watch.lastJumpSeconds(), std::optional(300));
    QCOMPARE(watch.movedSinceStartSeconds(), std::optional(0));
    QCOMPARE(watch.notice(), QStringLiteral("本機時間在程式執行中被調整了 300 秒"));
}

QTEST_GUILESS_MAIN(TestClockChecks)
#include "tst_clock_checks.moc"
