// The database server's time read through a real connection: PostgreSQL through ODBC, whose
// clock is this machine's, against a local clock shifted by the test; and an SQLite file,
// which has no clock of its own.
#include "Connection.h"
#include "DatabaseError.h"
#include "LocalClock.h"
#include "ServerClock.h"
#include "ServerTimeQuery.h"
#include "TestDatabases.h"

#include <QtTest>

// The PostgreSQL case is skipped unless that engine is available; the SQLite case runs without
// such a check.
class TestServerTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void offsetToTheServerOnItsClock_data();
    void offsetToTheServerOnItsClock();
    void fileDatabaseHasNoServerClock();
    void timeOfAValue_data();
    void timeOfAValue();
};

// Runs after every test function and gives LocalClock an empty source, so the shifted source set
// in offsetToTheServerOnItsClock does not carry into the next row or test.
void TestServerTime::cleanup()
{
    LocalClock::setSource({});
}

// shift is how many seconds the local clock is set ahead of the real time. The server's clock is
// this machine's, so the measured offset should be about shift: 10 s stays quiet, while 45 s
// either way is noticed.
void TestServerTime::offsetToTheServerOnItsClock_data()
{
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("noticed");
    QTest::newRow("in step") << 0 << false;
    QTest::newRow("10 s ahead") << 10 << false;
    QTest::newRow("45 s ahead") << 45 << true;
    QTest::newRow("45 s behind") << -45 << true;
}

void TestServerTime::offsetToTheServerOnItsClock()
{
    QFETCH(int, shift);
    QFETCH(bool, noticed);
    SKIP_UNLESS_AVAILABLE(QStringLiteral("postgresql"));
    TestDatabases databases;
    Connection connection(QStringLiteral("terminal"));
    connection.setConnectionString(databases.fresh(QStringLiteral("postgresql")));
    // Every reading of LocalClock now gives the real time plus shift, for example 45 s ahead of
    // the server when shift is 45.
    LocalClock::setSource([shift] { return QDateTime::currentDateTime().addSecs(shift); });

    // The test's PostgreSQL runs in another time zone than the terminal (UTC against Taipei).
    ServerClock server(serverTimeReader(connection));
    server.read();
    QVERIFY(server.offsetSeconds());
    // The 2 s tolerance absorbs the query's round trip and the rounding to whole seconds; on
    // failure the message shows the offset that was read.
    QVERIFY2(std::abs(*server.offsetSeconds() - shift) <= 2, qPrintable(QString::number(*server.offsetSeconds())));
    QCOMPARE(!server.notice().isEmpty(), noticed);
}

// An SQLite file has no clock of its own, so a reading leaves no offset and no notice.
void TestServerTime::fileDatabaseHasNoServerClock()
{
    TestDatabases databases;
    Connection connection(QStringLiteral("terminal"));
    connection.setConnectionString(databases.fresh(QStringLiteral("sqlite")));
    ServerClock server(serverTimeReader(connection));
    server.read();
    QCOMPARE(server.offsetSeconds(), std::nullopt);
    QCOMPARE(server.notice(), QString());
}

void TestServerTime::timeOfAValue_data()
{
    QTest::addColumn<QVariant>("value");
    // Each value is turned into an instant by serverTimeOf, and an invalid moment means that call
    // must throw DatabaseError.
    QTest::addColumn<QDateTime>("moment"); // invalid: the value is refused
    const QDate day(2026, 12, 11);
    QTest::newRow("date and time of the driver")
        << QVariant(QDateTime(day, QTime(17, 35, 48, 383))) << QDateTime(day, QTime(17, 35, 48, 383));
    // Text without a zone is taken as local time; only milliseconds are compared, so .383278
    // matches 383 ms.
    QTest::newRow("text without zone") << QVariant(QStringLiteral("2026-12-11 17:35:48.383278"))
                                       << QDateTime(day, QTime(17, 35, 48, 383));
    QTest::newRow("PostgreSQL, UTC") << QVariant(QStringLiteral("2026-12-11 17:35:48.383278+00"))
                                     << QDateTime(day, QTime(17, 35, 48, 383), QTimeZone::utc());
    // +08 makes 01:35:48 on 12 December the same instant as 17:35:48 UTC on the 11th, a day
    // earlier.
    QTest::newRow("PostgreSQL, Taipei") << QVariant(QStringLiteral("2026-12-12 01:35:48+08"))
                                        << QDateTime(day, QTime(17, 35, 48), QTimeZone::utc());
    // A -05:30 offset: 12:05:48.5 plus 5 h 30 min gives 17:35:48.500 UTC.
    QTest::newRow("half-hour zone") << QVariant(QStringLiteral("2026-12-11T12:05:48.5-05:30"))
                                    << QDateTime(day, QTime(17, 35, 48, 500), QTimeZone::utc());
    QTest::newRow("ISO, Z") << QVariant(QStringLiteral("2026-12-11T17:35:48Z"))
                            << QDateTime(day, QTime(17, 35, 48), QTimeZone::utc());
    // A date alone, a day that does not exist and a null value are all refused.
    QTest::newRow("no time") << QVariant(QStringLiteral("2026-12-11")) << QDateTime();
    QTest::newRow("no such day") << QVariant(QStringLiteral("2026-02-30 10:00:00")) << QDateTime();
    QTest::newRow("null") << QVariant() << QDateTime();
}

void TestServerTime::timeOfAValue()
{
    QFETCH(QVariant, value);
    QFETCH(QDateTime, moment);
    if (!moment.isValid()) {
        QVERIFY_THROWS_EXCEPTION(DatabaseError, serverTimeOf(value));
        return;
    }
    const QDateTime read = serverTimeOf(value);
    // Milliseconds since the epoch compare the instant itself, whatever zone each side carries.
    QCOMPARE(read.toMSecsSinceEpoch(), moment.toMSecsSinceEpoch());
}

QTEST_GUILESS_MAIN(TestServerTime)
#include "tst_server_time.moc"
