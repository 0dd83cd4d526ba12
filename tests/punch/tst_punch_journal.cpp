// The local journal of punches: what it keeps, what it reports as still to be written, and
// how a line changed afterwards shows.
#include "JournalFiles.h"
#include "LocalClock.h"
#include "PunchJournal.h"
#include "TemporaryWorkingDirectory.h"

#include <QFile>
#include <QtTest>

// Lets ClockReadings serve as a column type in QTest data tables and be fetched with QFETCH.
Q_DECLARE_METATYPE(ClockReadings)

class TestPunchJournal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void keepsEveryPunchWithItsOutcome();
    void pendingLeavesOutSettledPunches();
    void changedLineBreaksTheChain_data();
    void changedLineBreaksTheChain();
    void clockReadingsGoWithThePunch_data();
    void clockReadingsGoWithThePunch();
    void monthGoesOnFromTheMonthBefore();
    void monthWrittenAnewBreaksItsStart_data();
    void monthWrittenAnewBreaksItsStart();
    void journalOfUnlinkedMonthsStaysSound();
    void unwritableFolderIsReported();
};

namespace {

// Builds a level 1 punch on 2026/12/10 for the given employee, kind and time; the serial is the
// time without colons plus 00, so 08:05 gives 080500.
PunchRequest request(const QString& employee, PunchKind kind, const QString& time)
{
    PunchRequest punch;
    punch.kind = kind;
    punch.employeeNo = employee;
    punch.cardNo = QStringLiteral("10 01"); // a blank must survive the line's escaping
    punch.overtimeLevel = QStringLiteral("1");
    punch.date = QStringLiteral("2026/12/10");
    punch.time = time;
    punch.serial = QString(time).remove(QLatin1Char(':')) + QStringLiteral("00");
    return punch;
}

// Records one written shift-start punch as journalled at the given moment. Because the clock
// source is set to that moment, it decides both the journalled time and which month file the punch
// goes to.
void punchAt(PunchJournal& journal, const QDateTime& moment)
{
    LocalClock::setSource([moment] { return moment; });
    journal.recordOutcome(
        journal.recordPunch(
            request(QStringLiteral("A001"), PunchKind::ShiftStart, moment.toString(QStringLiteral("HH:mm"))), true),
        PunchOutcome::Written);
}

// The line without what its file follows, as an earlier version wrote it.
QByteArray withoutLink(const QByteArray& line)
{
    // Removes the follows= field together with its leading blank, leaving the rest of the line as
    // it was.
    return QString::fromUtf8(line).remove(QRegularExpression(QStringLiteral(" follows=\\S+"))).toUtf8();
}

// These two moments lie on either side of a month boundary, so one lands in the 2026-11 file and
// the other in the 2026-12 file.
const QDateTime lateInNovember(QDate(2026, 11, 30), QTime(17, 0));
const QDateTime earlyInDecember(QDate(2026, 12, 1), QTime(8, 0));

} // namespace

// Every test starts with the clock fixed at 2026-12-10 08:01:02; that is the timestamp each line
// then begins with, and it puts the punches in the 2026-12 file.
void TestPunchJournal::init()
{
    LocalClock::setSource([] { return QDateTime(QDate(2026, 12, 10), QTime(8, 1, 2)); });
}

// Restores the default clock source so the fixed one does not carry over into other tests.
void TestPunchJournal::cleanup()
{
    LocalClock::setSource({});
}

void TestPunchJournal::keepsEveryPunchWithItsOutcome()
{
    const TemporaryWorkingDirectory workingDir;
    PunchJournal journal(QDir(workingDir.filePath(QStringLiteral("journal"))));
    const QString first =
        journal.recordPunch(request(QStringLiteral("A001"), PunchKind::ShiftStart, QStringLiteral("08:01")), true);
    journal.recordOutcome(first, PunchOutcome::Written);
    const QString second =
        journal.recordPunch(request(QStringLiteral("A001"), PunchKind::ShiftStart, QStringLiteral("08:05")), true);
    journal.recordOutcome(second, PunchOutcome::Refused, QStringLiteral("ERROR: value too long\nfor type"));

    // There is only one month file, named after the clock's month, under the folder given to the
    // journal.
    QCOMPARE(journal.monthFiles(), QStringList{workingDir.filePath(QStringLiteral("journal/2026-12.log"))});
    const std::vector<JournalPunch> punches = journal.punches();
    QCOMPARE(punches.size(), std::size_t(2));
    QVERIFY(first != second);
    // The second "上班" of the day is on record beside the first, with its own time.
    QCOMPARE(punches[0].request.time, QStringLiteral("08:01"));
    QCOMPARE(punches[1].request.time, QStringLiteral("08:05"));
    QCOMPARE(punches[1].request.cardNo, QStringLiteral("10 01"));
    QCOMPARE(punches[1].request.serial, QStringLiteral("080500"));
    QCOMPARE(punches[1].request.kind, PunchKind::ShiftStart);
    QCOMPARE(punches[0].outcome, std::optional(PunchOutcome::Written));
    QCOMPARE(punches[1].outcome, std::optional(PunchOutcome::Refused));
    // The newline inside the outcome text comes back unchanged, while each record still occupies a
    // single line, as the count below shows.
    QCOMPARE(punches[1].outcomeText, QStringLiteral("ERROR: value too long\nfor type"));
    // One line a punch and one an outcome, readable as they are.
    const QByteArrayList lines = JournalFiles::lines(journal.monthFiles().first());
    // Two punches and two outcomes make four lines, and a broken line of 0 from check means the
    // chain is whole.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].startsWith("2026-12-10 08:01:02 punch id="), lines[0].constData());
    QVERIFY(QString::fromUtf8(lines[0]).contains(QStringLiteral(" emp=A001 kind=上班 date=2026/12/10 time=08:01 ")));
    QCOMPARE(PunchJournal::check(journal.monthFiles().first()).brokenLine, 0);
}

void TestPunchJournal::pendingLeavesOutSettledPunches()
{
    const TemporaryWorkingDirectory workingDir;
    PunchJournal journal(QDir(workingDir.filePath(QStringLiteral("journal"))));
    const auto punch = [&](const QString& employee, bool matched) {
        return journal.recordPunch(request(employee, PunchKind::OvertimeEnd, QStringLiteral("18:00")), matched);
    };
    journal.recordOutcome(punch(QStringLiteral("A001"), true), PunchOutcome::Written);
    journal.recordOutcome(punch(QStringLiteral("A002"), false), PunchOutcome::WrongCard);
    journal.recordOutcome(punch(QStringLiteral("A003"), true), PunchOutcome::Pending, QStringLiteral("no connection"));
    punch(QStringLiteral("B001"), true); // the process ended before the outcome was known
    journal.recordOutcome(punch(QStringLiteral("A001"), true), PunchOutcome::Refused, QStringLiteral("refused"));

    QStringList pending;
    for (const JournalPunch& p : journal.pending())
        pending.append(p.request.employeeNo);
    // Written, WrongCard and Refused count as settled. A Pending outcome and a punch with no
    // outcome stay pending, in the order they were recorded. A001 appears twice and neither of its
    // punches is pending.
    QCOMPARE(pending, (QStringList{QStringLiteral("A003"), QStringLiteral("B001")}));
}

void TestPunchJournal::changedLineBreaksTheChain_data()
{
    QTest::addColumn<int>("editedLine");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<int>("brokenLine");
    QTest::newRow("first line changed") << 1 << false << 1;
    QTest::newRow("middle line changed") << 3 << false << 3;
    QTest::newRow("middle line removed") << 3 << true << 2;
    QTest::newRow("first line removed") << 1 << true << 1;
}

void TestPunchJournal::changedLineBreaksTheChain()
{
    QFETCH(int, editedLine);
    QFETCH(bool, removed);
    QFETCH(int, brokenLine);
    const TemporaryWorkingDirectory workingDir;
    PunchJournal journal(QDir(workingDir.filePath(QStringLiteral("journal"))));
    for (const QString& time : {QStringLiteral("08:00"), QStringLiteral("12:00"), QStringLiteral("13:00")})
        journal.recordOutcome(journal.recordPunch(request(QStringLiteral("A001"), PunchKind::ShiftStart, time), true),
                              PunchOutcome::Written);
    const QString path = journal.monthFiles().first();
    QByteArrayList lines = JournalFiles::lines(path);
    // Inserting a 0 after time= turns 08:00 into 008:00 or 12:00 into 012:00, a one-character
    // change.
    if (removed)
        lines.removeAt(editedLine - 1);
    else
        lines[editedLine - 1].replace("time=", "time=0");
    // The lines are written back as they are, with no checksum computed again, unlike
    // withFreshChecksums below.
    JournalFiles::write(path, lines);

    const JournalCheck check = PunchJournal::check(path);
    QCOMPARE(check.brokenLine, brokenLine);
    QVERIFY(!check.reason.isEmpty());
}

void TestPunchJournal::clockReadingsGoWithThePunch_data()
{
    QTest::addColumn<ClockReadings>("clock");
    QTest::addColumn<QString>("written"); // what stands between level= and prev=
    QTest::newRow("nothing known") << ClockReadings{} << QString();
    QTest::newRow("offset") << ClockReadings{45, std::nullopt} << QStringLiteral(" offset=45");
    QTest::newRow("jump") << ClockReadings{std::nullopt, -300} << QStringLiteral(" jump=-300");
    // Offset and jump are written as signed whole seconds, offset first, and each is left out when
    // unknown.
    QTest::newRow("both") << ClockReadings{-31, 3600} << QStringLiteral(" offset=-31 jump=3600");
}

void TestPunchJournal::clockReadingsGoWithThePunch()
{
    QFETCH(ClockReadings, clock);
    QFETCH(QString, written);
    const TemporaryWorkingDirectory workingDir;
    PunchJournal journal(QDir(workingDir.filePath(QStringLiteral("journal"))));
    journal.recordPunch(request(QStringLiteral("A001"), PunchKind::ShiftStart, QStringLiteral("08:01")), true, clock);
    journal.recordPunch(request(QStringLiteral("A001"), PunchKind::ShiftEnd, QStringLiteral("17:01")), true, clock);

    // Last but the link of the file's first line, last on the lines after it.
    const QByteArrayList lines = JournalFiles::lines(journal.monthFiles().first());
    // Only the first line of a file carries follows=, so there the readings stand before it
    // instead of before prev=.
    QVERIFY2(
        QString::fromUtf8(lines[0]).contains(QStringLiteral(" level=1") + written + QStringLiteral(" follows=none ")),
        lines[0].constData());
    QVERIFY2(QString::fromUtf8(lines[1]).contains(QStringLiteral(" level=1") + written + QStringLiteral(" prev=")),
             lines[1].constData());
    // Read back, each punch carries the same readings that were written, unknown ones included.
    for (const JournalPunch& punch : journal.punches())
        QCOMPARE(punch.clock, clock);
}

void TestPunchJournal::monthGoesOnFromTheMonthBefore()
{
    const TemporaryWorkingDirectory workingDir;
    PunchJournal journal(QDir(workingDir.filePath(QStringLiteral("journal"))));
    // Two punches on either side of the month's end make two files, with November first.
    punchAt(journal, lateInNovember);
    punchAt(journal, earlyInDecember);

    const QStringList files = journal.monthFiles();
    QCOMPARE(files.size(), 2);
    const QByteArrayList november = JournalFiles::lines(files[0]);
    const QByteArrayList december = JournalFiles::lines(files[1]);
    QVERIFY2(november[0].endsWith(" follows=none prev=0000000000000000"), november[0].constData());
    QVERIFY2(december[0].endsWith(" follows=2026-11.log:2 prev=" + JournalLine::checksumOf(november.last()).toLatin1()),
             december[0].constData());
    for (const QString& file : files)
        QCOMPARE(PunchJournal::check(file).brokenLine, 0);

    // Another terminal, its clock still in November, goes on writing there: December stays sound.
    punchAt(journal, lateInNovember);
    for (const QString& file : files)
        QCOMPARE(PunchJournal::check(file).brokenLine, 0);
}

void TestPunchJournal::monthWrittenAnewBreaksItsStart_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("last line of the month before changed") << QStringLiteral("november's last line");
    QTest::newRow("going on from another checksum") << QStringLiteral("another checksum");
    QTest::newRow("begun anew as the first month") << QStringLiteral("first month");
    QTest::newRow("begun anew as before months were linked") << QStringLiteral("unlinked");
    QTest::newRow("month before removed") << QStringLiteral("november removed");
}

void TestPunchJournal::monthWrittenAnewBreaksItsStart()
{
    QFETCH(QString, change);
    const TemporaryWorkingDirectory workingDir;
    PunchJournal journal(QDir(workingDir.filePath(QStringLiteral("journal"))));
    punchAt(journal, lateInNovember);
    punchAt(journal, earlyInDecember);
    const QString novemberFile = journal.monthFiles()[0];
    const QString decemberFile = journal.monthFiles()[1];
    QByteArrayList november = JournalFiles::lines(novemberFile);
    QByteArrayList december = JournalFiles::lines(decemberFile);
    // Changing November's last line makes it differ from the checksum December carries for it.
    if (change == QLatin1String("november's last line")) {
        november.last().replace("result=written", "result=refused");
        JournalFiles::write(novemberFile, november);
    } else if (change == QLatin1String("november removed")) {
        // With November gone, the file that December follows can no longer be found.
        QVERIFY(QFile::remove(novemberFile));
    } else {
        // December written anew, every checksum computed again.
        if (change == QLatin1String("first month"))
            december[0] = JournalFiles::carrying(december[0].replace("follows=2026-11.log:2", "follows=none"),
                                                 "0000000000000000");
        else if (change == QLatin1String("unlinked"))
            december[0] = JournalFiles::carrying(withoutLink(december[0]), "0000000000000000");
        else
            december[0] = JournalFiles::carrying(december[0], "0123456789abcdef");
        // Because the later checksums are computed again, only December's start can be faulted.
        // That start is one of three: a December claiming to be the first month, an unlinked start
        // after a linked November, or a checksum that is not November's last line.
        JournalFiles::write(decemberFile, JournalFiles::withFreshChecksums(december, 2));
    }

    const JournalCheck check = PunchJournal::check(decemberFile);
    QCOMPARE(check.brokenLine, 1);
    QVERIFY2(!check.reason.isEmpty(), qPrintable(check.reason));
}

// Months whose first lines carry no follows= field are still accepted when every month is written
// that way, whereas an unlinked December after a linked November is refused above.
void TestPunchJournal::journalOfUnlinkedMonthsStaysSound()
{
    const TemporaryWorkingDirectory workingDir;
    PunchJournal journal(QDir(workingDir.filePath(QStringLiteral("journal"))));
    punchAt(journal, lateInNovember);
    punchAt(journal, earlyInDecember);
    // As an earlier version kept it: every month begins with zeros, and no line says more.
    for (const QString& file : journal.monthFiles()) {
        QByteArrayList lines = JournalFiles::lines(file);
        // Each first line loses its link and gets the initial prev value, and the rest of the
        // file's checksums are computed again from it.
        lines[0] = JournalFiles::carrying(withoutLink(lines[0]), "0000000000000000");
        JournalFiles::write(file, JournalFiles::withFreshChecksums(lines, 2));
    }
    for (const QString& file : journal.monthFiles())
        QCOMPARE(PunchJournal::check(file).brokenLine, 0);

    // The next month goes on from it.
    punchAt(journal, QDateTime(QDate(2027, 1, 4), QTime(8, 0)));
    QCOMPARE(PunchJournal::check(journal.monthFiles()[2]).brokenLine, 0);
    QVERIFY(JournalFiles::lines(journal.monthFiles()[2]).first().contains(" follows=2026-12.log:2 "));
}

void TestPunchJournal::unwritableFolderIsReported()
{
    const TemporaryWorkingDirectory workingDir;
    // A file where the folder should be: nothing can be written below it, also for root.
    QFile blocker(workingDir.filePath(QStringLiteral("journal")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PunchJournal journal(QDir(workingDir.filePath(QStringLiteral("journal"))));
    QString error;
    // recordPunch must throw JournalError with the blocked path in its message; if nothing is
    // thrown, error stays empty and the check below fails.
    try {
        journal.recordPunch(request(QStringLiteral("A001"), PunchKind::ShiftStart, QStringLiteral("08:00")), true);
    } catch (const JournalError& e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY2(error.contains(workingDir.filePath(QStringLiteral("journal"))), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestPunchJournal)
#include "tst_punch_journal.moc"
