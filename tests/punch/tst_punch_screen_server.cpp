// The punch screen on the PostgreSQL server of the test command, through ODBC: the terminal's
// clock held against the server's, and a server that stops answering while employees punch.
#include "Connection.h"
#include "LocalClock.h"
#include "MonotonicClock.h"
#include "OtherProgram.h"
#include "PunchJournal.h"
#include "PunchScreenInput.h"
#include "RecordingDialogs.h"
#include "TClock2.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Both clocks of the terminal shifted by the same amount from the real ones: a terminal whose
// clock has been off since before the program started.
class ShiftedClocks {
public:
    ShiftedClocks()
    {
        LocalClock::setSource([this] { return QDateTime::currentDateTime().addMSecs(shift_.load()); });
        MonotonicClock::setSource([this] { return std::chrono::milliseconds(running_.elapsed() + shift_.load()); });
        running_.start();
    }
    ~ShiftedClocks()
    {
        LocalClock::setSource({});
        MonotonicClock::setSource({});
    }
    ShiftedClocks(const ShiftedClocks&) = delete;
    ShiftedClocks& operator=(const ShiftedClocks&) = delete;

    void shiftBy(std::chrono::seconds shift) { shift_ = std::chrono::milliseconds(shift).count(); }

private:
    std::atomic<qint64> shift_{0};
    QElapsedTimer running_;
};

bool isNear(std::optional<int> seconds, int expected)
{
    return seconds && std::abs(*seconds - expected) <= 2;
}

// The line of the screen that compares the clock with the server's, or empty.
QString serverLine(const TClock2& screen)
{
    if (!screen.clockNotice->isVisibleTo(&screen))
        return {};
    for (const QString& line : screen.clockNotice->text().split(u'\n')) {
        if (line.startsWith(u"本機時間與資料庫主機相差"_s))
            return line;
    }
    return {};
}

} // namespace

class PunchScreenServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabases> databases;
    std::unique_ptr<TemporaryWorkingDirectory> workDir;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<RecordingDialogs> dialogs;

private Q_SLOTS:
    void init()
    {
        SKIP_UNLESS_AVAILABLE(u"postgresql"_s);
        databases = std::make_unique<TestDatabases>();
        workDir = std::make_unique<TemporaryWorkingDirectory>();
        connection = std::make_unique<Connection>(u"CUSConnection1"_s);
        connection->setConnectionString(databases->fresh(u"postgresql"_s, true));
        dialogs = std::make_unique<RecordingDialogs>();
    }
    void cleanup()
    {
        dialogs.reset();
        connection.reset();
        workDir.reset();
        databases.reset();
    }

    // The server's clock is read when the screen opens the database and again when asked: a
    // terminal 45 seconds ahead is told in red, and its punches carry the offset.
    void clockHeldAgainstTheServers()
    {
        ShiftedClocks clocks;
        TClock2 screen(*connection);
        QTRY_VERIFY(isNear(screen.station().clockReadings().serverOffsetSeconds, 0));
        QCOMPARE(serverLine(screen), QString());

        clocks.shiftBy(std::chrono::seconds(10));
        screen.station().readServerClock();
        QTRY_VERIFY(isNear(screen.station().clockReadings().serverOffsetSeconds, 10));
        QCOMPARE(serverLine(screen), QString());

        clocks.shiftBy(std::chrono::seconds(45));
        screen.station().readServerClock();
        QTRY_VERIFY(!serverLine(screen).isEmpty());
        const QRegularExpressionMatch shown =
            QRegularExpression(u"^本機時間與資料庫主機相差 (\\d+) 秒，請通知管理人員校正時間$"_s)
                .match(serverLine(screen));
        QVERIFY2(shown.hasMatch() && isNear(shown.captured(1).toInt(), 45), qPrintable(serverLine(screen)));

        identify(screen, u"A001"_s, u"1001"_s);
        QTest::mouseClick(screen.SpeedButton1, Qt::LeftButton);
        QCOMPARE(dialogs->messages.size(), 1);
        const std::vector<JournalPunch> journalled = PunchJournal::ofWorkingDirectory().punches();
        QCOMPARE(journalled.size(), std::size_t(1));
        QVERIFY(isNear(journalled.front().clock.serverOffsetSeconds, 45));

        clocks.shiftBy(std::chrono::seconds(0));
        screen.station().readServerClock();
        QTRY_COMPARE(serverLine(screen), QString());
    }

    // Every process of the server stopped after a first punch: three employees punch in a row,
    // each told at once that his punch is kept, while the screen goes on ticking; when the
    // server goes on, the three punches are written once each, with their own times.
    void punchesWhileTheServerDoesNotAnswer()
    {
        if (qEnvironmentVariableIsEmpty("PUNCHCLOCK_TEST_SERVER_FREEZE"))
            QSKIP("it stops the shared test server: run alone, as punch_screen_unanswering_server");
        const QString whyNot = TestDatabases::restartUnavailable();
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));
        QFile settings(workDir->filePath(u"punch.ini"_s));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("probeIntervalSeconds=1\n");
        settings.close();

        // The local clock runs from 07:59:00 at a minute a second, so that its field changes
        // while a punch waits.
        QElapsedTimer running;
        running.start();
        const QDateTime start(QDate(2026, 12, 14), QTime(7, 59));
        LocalClock::setSource([&running, start] { return start.addSecs(running.elapsed() / 1000 * 60); });
        const auto cleanupClock = qScopeGuard([] { LocalClock::setSource({}); });

        TClock2 screen(*connection);
        identify(screen, u"A001"_s, u"1001"_s);
        QTest::mouseClick(screen.SpeedButton1, Qt::LeftButton);
        QCOMPARE(dialogs->messages.size(), 1);
        dialogs->messages.clear();

        TestDatabases::FrozenServer frozen;
        const QList<std::pair<QString, QString>> employees{
            {u"A002"_s, u"1002"_s}, {u"A003"_s, u"1003"_s}, {u"B001"_s, u"2001"_s}};
        for (const auto& [employee, card] : employees) {
            QElapsedTimer atTheScreen;
            atTheScreen.start();
            identify(screen, employee, card);
            QTRY_VERIFY(!screen.Edit3->text().isEmpty());
            const qint64 lookup = atTheScreen.restart();
            QTest::mouseClick(screen.SpeedButton1, Qt::LeftButton);
            qInfo("%s: lookup %lld ms, punch %lld ms at the screen", qPrintable(employee), lookup,
                  atTheScreen.elapsed());
            // Ended by the screen's own deadline, not by the connection's far longer time-outs.
            QCOMPARE(dialogs->messages.size(), 2);
            QVERIFY2(dialogs->messages.at(0).text.startsWith(u"Timeout expired: the database did not answer within"_s),
                     qPrintable(dialogs->messages.at(0).text));
            QCOMPARE(dialogs->messages.at(1).text, u"已記錄於本機，資料庫恢復後補登"_s);
            dialogs->messages.clear();
        }
        QVERIFY(screen.station().isCutOff());
        QCOMPARE(PunchJournal::ofWorkingDirectory().pending().size(), std::size_t(3));
        // The screen goes on while the three writes are outstanding.
        const QString shown = screen.Edit2->text();
        QTRY_VERIFY(screen.Edit2->text() != shown);

        frozen.thaw();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.station().isCutOff(), 120000);
        QTRY_VERIFY(PunchJournal::ofWorkingDirectory().pending().empty());
        QStringList punched;
        for (const JournalPunch& punch : PunchJournal::ofWorkingDirectory().punches()) {
            QCOMPARE(punch.outcome, std::optional(PunchOutcome::Written));
            punched.append(punch.request.employeeNo + u'|' + punch.request.time);
        }
        QCOMPARE(punched.size(), 4);
        OtherProgram other(connection->connectionString());
        QCOMPARE(other.rows(u"SELECT clock_emp, clock_stime2 FROM clock ORDER BY clock_emp"_s), punched);
        QVERIFY(dialogs->messages.isEmpty());
    }
};

QTEST_MAIN(PunchScreenServerTest)
#include "tst_punch_screen_server.moc"
