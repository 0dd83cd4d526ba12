// punchclock-journal run as a site runs it, in the working directory of the program.
#include "JournalCommand.h"
#include "JournalFiles.h"
#include "LocalClock.h"
#include "OtherProgram.h"
#include "PunchJournal.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each test runs journalCommand with the given arguments inside a fresh temporary working
// directory, so the journal and database folder the command uses are the ones the test made there.
class TestJournalCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replayWritesPendingPunchesOnce();
    void verifyFindsTheChangedLine();
    void verifyListsPunchesOfAClockNotToBeTrusted();
    void showListsAnEmployeesRange();
    void refusesWhatItCannotUse_data();
    void refusesWhatItCannotUse();
};

namespace {

// Builds a shift-start punch with a fixed card number; its serial is the time without colons
// followed by 00, so 08:00 gives 080000.
PunchRequest shiftStart(const QString& employee, const QString& date, const QString& time)
{
    PunchRequest punch;
    punch.employeeNo = employee;
    punch.cardNo = u"1001"_s;
    punch.date = date;
    punch.time = time;
    punch.serial = QString(time).remove(u':') + u"00"_s;
    return punch;
}

// This is the journal the command opens from the working directory, so what the test records is
// what the command reads.
PunchJournal workingJournal()
{
    return PunchJournal::ofWorkingDirectory();
}

} // namespace

void TestJournalCommand::replayWritesPendingPunchesOnce()
{
    const TemporaryWorkingDirectory workingDir;
    QVERIFY(QDir().mkpath(u"database"_s));
    // The command's replay writes into this SQLite file, and the test reads the clock table back
    // through it.
    OtherProgram other(TestDatabases::createSqlite(workingDir.filePath(u"database/basedb.mdb"_s)));
    PunchJournal journal = workingJournal();
    // One punch is marked Pending and the next gets no outcome at all; pending counts both, which
    // is why two punches are reported.
    journal.recordOutcome(journal.recordPunch(shiftStart(u"A001"_s, u"2026/12/09"_s, u"08:00"_s), true),
                          PunchOutcome::Pending, u"no connection"_s);
    journal.recordPunch(shiftStart(u"A002"_s, u"2026/12/09"_s, u"08:01"_s), true);

    const JournalCommandRun listed = journalCommand({u"pending"_s});
    QCOMPARE(listed.status, 0);
    QVERIFY2(listed.output.contains(u"2026/12/09 08:00 A001 上班"_s) &&
                 listed.output.contains(u"2 punches not yet written"_s),
             qPrintable(listed.output));
    // Running replay twice must still leave exactly one clock row per punch, and afterwards
    // pending reports none.
    for (int run = 0; run < 2; ++run)
        QCOMPARE(journalCommand({u"replay"_s}).status, 0);
    QCOMPARE(other.rows(u"SELECT clock_emp, clock_dat1, clock_stime2 FROM clock ORDER BY clock_emp"_s),
             (QStringList{u"A001|2026/12/09|08:00"_s, u"A002|2026/12/09|08:01"_s}));
    QVERIFY(journalCommand({u"pending"_s}).output.contains(u"0 punches not yet written"_s));
}

void TestJournalCommand::verifyFindsTheChangedLine()
{
    const TemporaryWorkingDirectory workingDir;
    // A fixed clock puts both punches in the 2026-11 month file, the month named to verify below;
    // the source is reset once they are recorded.
    LocalClock::setSource([] { return QDateTime(QDate(2026, 11, 30), QTime(17, 0)); });
    PunchJournal journal = workingJournal();
    for (const QString& time : {u"08:00"_s, u"08:01"_s})
        journal.recordOutcome(journal.recordPunch(shiftStart(u"A001"_s, u"2026/11/30"_s, time), true),
                              PunchOutcome::Written);
    LocalClock::setSource({});
    // Polls for up to 30 seconds until JournalFiles::logged accepts the month file, before verify
    // reads it.
    QTRY_VERIFY_WITH_TIMEOUT(JournalFiles::logged(journal.monthFiles().first()), 30000);
    QCOMPARE(journalCommand({u"verify"_s, u"2026-11"_s}).status, 0);

    QFile file(journal.monthFiles().first());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    text.replace("time=08:01", "time=07:01");
    file.resize(0);
    file.write(text);
    file.close();
    const JournalCommandRun checked = journalCommand({u"verify"_s});
    QCOMPARE(checked.status, 1);
    QVERIFY2(checked.output.contains(u"broken at line 3"_s), qPrintable(checked.output));
}

void TestJournalCommand::verifyListsPunchesOfAClockNotToBeTrusted()
{
    const TemporaryWorkingDirectory workingDir;
    PunchJournal journal = workingJournal();
    QDateTime now(QDate(2026, 12, 10), QTime(8, 0, 5));
    // The clock source captures now by reference, so moving now moves the journalled time: A001 at
    // 08:00:05, A002 at 08:01:05, A003 at 08:02:05, then B001 five minutes back at 07:57:05.
    LocalClock::setSource([&now] { return now; });
    const auto punch = [&](const QString& employee, const ClockReadings& clock) {
        journal.recordOutcome(
            journal.recordPunch(shiftStart(employee, LocalClock::dateText(now), LocalClock::timeText(now)), true,
                                clock),
            PunchOutcome::Written);
    };
    // The readings are the offset to the database server and the jump since the program started,
    // each possibly unknown; verify lists the -45 s offset below but not this 29 s one.
    punch(u"A001"_s, {29, std::nullopt});
    now = now.addSecs(60);
    punch(u"A002"_s, {-45, std::nullopt});
    now = now.addSecs(60);
    punch(u"A003"_s, {});
    // Someone sets the terminal's clock back five minutes.
    now = now.addSecs(-300);
    punch(u"B001"_s, {std::nullopt, -300});
    LocalClock::setSource({});
    QTRY_VERIFY_WITH_TIMEOUT(JournalFiles::logged(journal.monthFiles().first()), 30000);

    const JournalCommandRun verified = journalCommand({u"verify"_s});
    QCOMPARE(verified.status, 0);
    const QString file = journal.monthFiles().first();
    QVERIFY2(verified.output.contains(file + u" line 3: 2026/12/10 08:01 A002 上班 on "_s) &&
                 verified.output.contains(u": the clock was -45 s off the database server's\n"_s),
             qPrintable(verified.output));
    QVERIFY2(verified.output.contains(file + u" line 7: 2026/12/10 07:57 B001 上班 on "_s) &&
                 verified.output.contains(u": the clock had been moved -300 s since the program started; clock "
                                          u"went back: journalled at 2026-12-10 07:57:05, after a punch "
                                          u"journalled at 2026-12-10 08:02:05\n"_s),
             qPrintable(verified.output));
    // A001, whose offset was 29 s, and A003, with nothing known, are not listed at all.
    QVERIFY2(!verified.output.contains(u"A001"_s) && !verified.output.contains(u"A003"_s), qPrintable(verified.output));

    // show prints each punch's clock readings beside its outcome, or says they are unknown.
    const JournalCommandRun shown = journalCommand({u"show"_s, u"A002"_s});
    QVERIFY2(shown.output.contains(u" (clock -45 s to the server): written\n"_s), qPrintable(shown.output));
    QVERIFY2(journalCommand({u"show"_s, u"A003"_s}).output.contains(u" (clock to the server unknown): written\n"_s),
             qPrintable(shown.output));
    QVERIFY2(journalCommand({u"show"_s, u"B001"_s})
                 .output.contains(u" (clock to the server unknown, moved -300 s since the start): written\n"_s),
             qPrintable(shown.output));
}

void TestJournalCommand::showListsAnEmployeesRange()
{
    const TemporaryWorkingDirectory workingDir;
    PunchJournal journal = workingJournal();
    journal.recordOutcome(journal.recordPunch(shiftStart(u"A001"_s, u"2026/12/01"_s, u"08:00"_s), true),
                          PunchOutcome::Written);
    // Although it was recorded as not matched and given a WrongCard outcome, this punch is still
    // listed, with its outcome in words.
    journal.recordOutcome(journal.recordPunch(shiftStart(u"A001"_s, u"2026/12/02"_s, u"08:03"_s), false),
                          PunchOutcome::WrongCard);
    journal.recordOutcome(journal.recordPunch(shiftStart(u"A002"_s, u"2026/12/02"_s, u"08:04"_s), true),
                          PunchOutcome::Written);
    journal.recordOutcome(journal.recordPunch(shiftStart(u"A001"_s, u"2026/12/05"_s, u"08:05"_s), true),
                          PunchOutcome::Written);

    // The range includes both dates and only A001: A002's punch on 12/02 and A001's punch on 12/05
    // are left out, and a closing line counts the two punches shown.
    const JournalCommandRun shown = journalCommand({u"show"_s, u"A001"_s, u"2026/12/01"_s, u"2026/12/02"_s});
    QCOMPARE(shown.status, 0);
    const QStringList lines = shown.output.trimmed().split(u'\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(u"2026/12/01 08:00 A001 上班 on "_s) && lines[0].endsWith(u": written"_s),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(u"2026/12/02 08:03 A001 上班 on "_s) &&
                 lines[1].endsWith(u"wrong card, not written"_s),
             qPrintable(lines[1]));
    QCOMPARE(lines[2], u"2 punches"_s);
}

// Status 2 is expected for arguments that cannot be used, and 3 when the month's journal or the
// database is missing.
void TestJournalCommand::refusesWhatItCannotUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("no command") << QStringList() << 2;
    QTest::newRow("unknown command") << QStringList{u"erase"_s} << 2;
    QTest::newRow("bad month") << QStringList{u"verify"_s, u"2026-13"_s} << 2;
    QTest::newRow("month without journal") << QStringList{u"verify"_s, u"2020-01"_s} << 3;
    QTest::newRow("show without employee") << QStringList{u"show"_s} << 2;
    QTest::newRow("show with a bad date") << QStringList{u"show"_s, u"A001"_s, u"2026-12-01"_s, u"2026/12/02"_s} << 2;
    QTest::newRow("replay without database") << QStringList{u"replay"_s} << 3;
}

void TestJournalCommand::refusesWhatItCannotUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    const TemporaryWorkingDirectory workingDir;
    const JournalCommandRun run = journalCommand(arguments);
    QCOMPARE(run.status, status);
    // Each refusal here must also print a message.
    QVERIFY(!run.output.isEmpty());
}

QTEST_GUILESS_MAIN(TestJournalCommand)
#include "tst_journal_command.moc"
