// The journal's lines in the system log, against the journald that the test command runs:
// punchclock-journal verify finds what was changed in a month's file, also where the file's own
// chain was computed anew, and says so when no system log runs.
#include "JournalCommand.h"
#include "JournalFiles.h"
#include "LocalClock.h"
#include "PunchJournal.h"
#include "SystemLog.h"
#include "TemporaryWorkingDirectory.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each test here needs a running system log that shows this user his own lines; initTestCase finds
// that out once, and init skips every test when it is not so.
class TestSystemLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void soundJournalMatchesTheSystemLog();
    void linesHoldThePunchAsFields();
    void changedFileIsNamed_data();
    void changedFileIsNamed();
    void verifyWithoutSystemLog();

private:
    // Set only by initTestCase, and only when the probe line comes back from the system log within
    // 30 seconds; while it stays false, init skips every test.
    bool readable_ = false;
};

namespace {

// The journald of the test command, which this test may stop and start again.
QString journaldControl(const QString& action)
{
    // The same services folder in which verifyWithoutSystemLog looks for journald.pid is handed to
    // the script as its second argument.
    const QString services = qEnvironmentVariable("PUNCHCLOCK_TEST_SERVICES");
    QProcess control;
    control.setProcessChannelMode(QProcess::MergedChannels);
    control.start(QStringLiteral(PUNCHCLOCK_SOURCE_DIR "/tests/support/journald-server"), {action, services});
    // The script failing to finish within two minutes, crashing or exiting with a nonzero code
    // gives a message with its merged output; an empty string means it worked, so callers test
    // with isEmpty.
    if (!control.waitForFinished(120000) || control.exitStatus() != QProcess::NormalExit || control.exitCode() != 0)
        return QStringLiteral("journald-server %1 failed: %2").arg(action, QString::fromUtf8(control.readAll()));
    return {};
}

// One employee and one card for every punch; the date and time text come from LocalClock's own
// formatting of the moment, and the serial is its hours, minutes and seconds, so 08:00 gives
// "080000".
PunchRequest shiftStart(const QDateTime& moment)
{
    PunchRequest punch;
    punch.employeeNo = u"A001"_s;
    punch.cardNo = u"1001"_s;
    punch.date = LocalClock::dateText(moment);
    punch.time = LocalClock::timeText(moment);
    punch.serial = moment.toString(u"HHmmss"_s);
    return punch;
}

// Two punches late in November and one early in December, each with its outcome; returns the
// two months' files once the system log holds all their lines.
QStringList journalOfTwoMonths()
{
    PunchJournal journal = PunchJournal::ofWorkingDirectory();
    // Each punch first pins LocalClock to its moment, so its lines carry that moment and land in
    // that month's file; cleanup frees the clock again.
    const auto punch = [&](const QDateTime& moment, const ClockReadings& clock) {
        LocalClock::setSource([moment] { return moment; });
        // The punch and then its outcome are recorded, so a month's file alternates punch and
        // outcome lines: two punches make four lines.
        journal.recordOutcome(journal.recordPunch(shiftStart(moment), true, clock), PunchOutcome::Written);
    };
    // The 45 of the second punch's readings is what linesHoldThePunchAsFields finds in its
    // PUNCHCLOCK_OFFSET field.
    punch(QDateTime(QDate(2026, 11, 30), QTime(8, 0)), {3, std::nullopt});
    punch(QDateTime(QDate(2026, 11, 30), QTime(17, 0)), {45, std::nullopt});
    // This third punch falls in the next month, so a second file is started; files[0] is the
    // earlier month and files[1] the later one.
    punch(QDateTime(QDate(2026, 12, 1), QTime(8, 0)), {std::nullopt, -300});
    return journal.monthFiles();
}

} // namespace

void TestSystemLog::initTestCase()
{
    if (!SystemLog::isRunning())
        return;
    // A journald of the machine shows a user who is not root only the lines it keeps apart for him.
    const QString probe = QStringLiteral("/nonexistent/punchclock-probe-%1").arg(QCoreApplication::applicationPid());
    const QString line = QStringLiteral("2026-12-01 08:00:00 probe prev=0000000000000000");
    SystemLog::send(probe, line);
    // The log delivers its lines with a delay, so this polls for up to 30 seconds.
    readable_ = QTest::qWaitFor([&] { return SystemLog::linesOf(probe) == QStringList{line}; }, 30000);
}

void TestSystemLog::init()
{
    if (!SystemLog::isRunning())
        QSKIP("no system log runs here: scripts/test starts a journald where none runs");
    if (!readable_)
        QSKIP("the system log here does not show this user the lines he sends");
}

void TestSystemLog::cleanup()
{
    // Undoes the pinned clock of journalOfTwoMonths after every test, also one that failed half
    // way.
    LocalClock::setSource({});
}

void TestSystemLog::soundJournalMatchesTheSystemLog()
{
    const TemporaryWorkingDirectory workingDir;
    const QStringList files = journalOfTwoMonths();
    for (const QString& file : files)
        QTRY_VERIFY_WITH_TIMEOUT(JournalFiles::logged(file), 30000);

    const JournalCommandRun verified = journalCommand({u"verify"_s});
    QCOMPARE(verified.status, 0);
    for (const QString& file : files)
        QVERIFY2(verified.output.contains(file + u": the system log holds the same lines"_s),
                 qPrintable(verified.output));
    // With all lines as written, no file may be named changed.
    QVERIFY2(!verified.output.contains(u"changed"_s), qPrintable(verified.output));
}

void TestSystemLog::linesHoldThePunchAsFields()
{
    const TemporaryWorkingDirectory workingDir;
    const QString november = journalOfTwoMonths().first();
    QTRY_VERIFY_WITH_TIMEOUT(JournalFiles::logged(november), 30000);

    // Read back by journald's own reader.
    const QString path = QFileInfo(november).canonicalFilePath();
    QProcess reader;
    // journalctl matches the PUNCHCLOCK_FILE field against the file's canonical path, so that a
    // temporary folder reached through a link still finds the entries.
    reader.start(u"journalctl"_s, {u"--no-pager"_s, u"--output=json"_s, u"PUNCHCLOCK_FILE="_s + path});
    QVERIFY(reader.waitForFinished(60000));
    QList<QJsonObject> entries;
    // The JSON output has one object per line; the empty piece after the last newline is skipped.
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            entries.append(QJsonDocument::fromJson(line).object());
    }
    const QByteArrayList lines = JournalFiles::lines(november);
    QCOMPARE(entries.size(), lines.size());
    // Lines alternate punch and outcome, so index 2 is the second punch and index 1 the first
    // punch's outcome line.
    const QJsonObject punch = entries[2]; // the second punch
    QCOMPARE(punch[u"SYSLOG_IDENTIFIER"].toString(), u"punchclock"_s);
    QCOMPARE(punch[u"MESSAGE"].toString(), QString::fromUtf8(lines[2]));
    QCOMPARE(punch[u"PUNCHCLOCK_TYPE"].toString(), u"punch"_s);
    QCOMPARE(punch[u"PUNCHCLOCK_EMP"].toString(), u"A001"_s);
    QCOMPARE(punch[u"PUNCHCLOCK_KIND"].toString(), u"上班"_s);
    QCOMPARE(punch[u"PUNCHCLOCK_DATE"].toString(), u"2026/11/30"_s);
    QCOMPARE(punch[u"PUNCHCLOCK_TIME"].toString(), u"17:00"_s);
    QCOMPARE(punch[u"PUNCHCLOCK_CARDNO"].toString(), u"1001"_s);
    QCOMPARE(punch[u"PUNCHCLOCK_OFFSET"].toString(), u"45"_s);
    // Each entry carries its own line's checksum and, as PUNCHCLOCK_PREV, the checksum of the line
    // before it: the chain as the system log holds it.
    QCOMPARE(punch[u"PUNCHCLOCK_CHECKSUM"].toString(), JournalLine::checksumOf(lines[2]));
    QCOMPARE(punch[u"PUNCHCLOCK_PREV"].toString(), JournalLine::checksumOf(lines[1]));
}

void TestSystemLog::changedFileIsNamed_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("named");
    QTest::newRow("last line of the month changed")
        << u"last"_s << QStringList{u"2026-11.log line 4: changed; the system log holds it as: "_s};
    QTest::newRow("rewritten from line 3, fresh checksums")
        << u"rewritten"_s
        << QStringList{u"2026-11.log: 4 lines, the chain holds"_s, u"2026-11.log line 3: changed"_s,
                       u"2026-11.log line 4: changed"_s};
    QTest::newRow("month going on from another checksum")
        << u"link"_s << QStringList{u"2026-12.log: broken at line 1"_s, u"2026-12.log line 1: changed"_s};
}

void TestSystemLog::changedFileIsNamed()
{
    QFETCH(QString, change);
    QFETCH(QStringList, named);
    const TemporaryWorkingDirectory workingDir;
    const QStringList files = journalOfTwoMonths();
    for (const QString& file : files)
        QTRY_VERIFY_WITH_TIMEOUT(JournalFiles::logged(file), 30000);

    // Only the link case edits the later month's file; the others edit the earlier one.
    const QString path = change == QLatin1String("link") ? files[1] : files[0];
    QByteArrayList lines = JournalFiles::lines(path);
    if (change == QLatin1String("last")) {
        lines.last().replace("result=written", "result=refused");
    } else {
        // Changed, then every checksum after it computed again, as anyone can: the file's own
        // chain holds.
        if (change == QLatin1String("link")) {
            lines[0] = JournalFiles::carrying(lines[0], "0123456789abcdef");
            lines = JournalFiles::withFreshChecksums(lines, 2);
        } else {
            lines[2].replace("time=17:00", "time=16:00");
            lines = JournalFiles::withFreshChecksums(lines, 4);
        }
    }
    JournalFiles::write(path, lines);

    const JournalCommandRun verified = journalCommand({u"verify"_s});
    // Any difference from the system log makes verify exit with 1.
    QCOMPARE(verified.status, 1);
    for (const QString& text : std::as_const(named))
        QVERIFY2(verified.output.contains(text), qPrintable(text + u" not in:\n"_s + verified.output));
}

// Stops the test command's journald for a while: run alone, as punch_journal_without_system_log.
void TestSystemLog::verifyWithoutSystemLog()
{
    if (qEnvironmentVariableIsEmpty("PUNCHCLOCK_TEST_SYSTEM_LOG_STOP"))
        QSKIP("stops the system log under the other tests: runs alone as punch_journal_without_system_log");
    if (!QFile::exists(qEnvironmentVariable("PUNCHCLOCK_TEST_SERVICES") + u"/journald.pid"_s))
        QSKIP("the system log that runs here was not started by the test command: it is not stopped");
    const TemporaryWorkingDirectory workingDir;
    const QString stopped = journaldControl(u"stop"_s);
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
    // The destructor starts journald again when the test leaves this scope, also when a QVERIFY
    // returns early, so later tests find the log running; its result is not checked.
    struct Restart {
        ~Restart() { journaldControl(u"start"_s); }
    } restart;
    QVERIFY(!SystemLog::isRunning());

    // A punch goes on without the system log.
    const QStringList files = journalOfTwoMonths();
    // The later month's file still gets its punch and outcome line with no system log running.
    QCOMPARE(JournalFiles::lines(files[1]).size(), 2);
    const JournalCommandRun verified = journalCommand({u"verify"_s});
    // Without a log, verify checks each file's chain alone and still exits with 0.
    QCOMPARE(verified.status, 0);
    for (const QString& file : files)
        QVERIFY2(verified.output.contains(file + u": no system log runs here: checked the chain alone"_s),
                 qPrintable(verified.output));
}

QTEST_GUILESS_MAIN(TestSystemLog)
#include "tst_system_log.moc"
