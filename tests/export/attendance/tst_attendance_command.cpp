// punchclock-check run as a program of its own in a working directory with link.txt and an
// SQLite database holding the sample month: its lines, its workbook (read back with xlrd) and
// its exit status.
#include "AttendanceFixture.h"
#include "OtherProgram.h"
#include "ProgramRun.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"
#include "WriteFile.h"

#include <QDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The program's path is fixed at build time from PUNCHCLOCK_BINARY_DIR.
const QString command = QStringLiteral(PUNCHCLOCK_BINARY_DIR "/export/attendance/punchclock-check");

// The command prints each row with its cells separated by tabs.
QStringList tabbed(const QList<QStringList>& rows)
{
    QStringList lines;
    for (const QStringList& cells : rows)
        lines.append(cells.join(QLatin1Char('\t')));
    return lines;
}

} // namespace

class AttendanceCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sampleMonthAndItsWorkbook();
    void days_data();
    void days();
    void lastFullMonthByDefault();
    void exitStatus_data();
    void exitStatus();

private:
    ProgramRun runCommand(const QStringList& arguments);

    // Both are rebuilt in init and dropped in cleanup, so every test function starts with a new
    // directory and a new database.
    std::optional<TemporaryWorkingDirectory> work_;
    std::optional<OtherProgram> database_;
};

void AttendanceCommandTest::init()
{
    work_.emplace();
    // The database file lies in the working directory, and link.txt is written next to it. As the
    // no-database row shows, the command finds its database through link.txt.
    database_.emplace(TestDatabases::createSqlite(work_->filePath(u"basedb.mdb"_s)));
    writeFile(work_->filePath(u"link.txt"_s), "2,,,,,,,\r\n");
    // temp must exist because the workbook test writes to temp/check.xls.
    QVERIFY(QDir(work_->path()).mkdir(u"temp"_s));
    AttendanceFixture::addSampleMonth(*database_);
}

void AttendanceCommandTest::cleanup()
{
    // The database goes first, while its directory still exists.
    database_.reset();
    work_.reset();
}

ProgramRun AttendanceCommandTest::runCommand(const QStringList& arguments)
{
    return runProgram(command, arguments, work_->path());
}

void AttendanceCommandTest::sampleMonthAndItsWorkbook()
{
    const ProgramRun run = runCommand({u"--month"_s, u"2024/05"_s, u"--output"_s, u"temp/check.xls"_s});

    QCOMPARE(run.err, QString());
    // Exit status 1 means findings were found; a month without findings exits with 0.
    QCOMPARE(run.exitCode, 1);
    // The findings come first, then the counts, with nothing else on the standard output.
    QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts),
             tabbed(AttendanceFixture::sampleFindings()) + tabbed(AttendanceFixture::sampleCounts()));
    const AttendanceFixture::XlsSheet sheet = AttendanceFixture::readXlsSheet(work_->filePath(u"temp/check.xls"_s));
    QCOMPARE(sheet.complaints, QString());
    // The first row holds the titles, and every finding follows in the printed order.
    QCOMPARE(sheet.cells, QList<QStringList>{AttendanceFixture::titles()} + AttendanceFixture::sampleFindings());
}

void AttendanceCommandTest::days_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("findings");

    // clang-format off
    QTest::newRow("a week: its findings and its month's overtime")
        << QStringList{u"--from"_s, u"2024/05/13"_s, u"--to"_s, u"2024/05/19"_s} << 1
        << QStringList{u"E02\t陳美麗\t2024/05\t每月加班超過上限\t46.5 小時\t46.0 小時"_s,
                       u"E02\t陳美麗\t2024/05/13~2024/05/19\t連續工作日超過上限\t7 天\t6 天"_s,
                       u"E03\t\t2024/05/15\t缺卡\t加班開始 18:00，加班結束未打卡\t"_s};
    QTest::newRow("a month without findings") << QStringList{u"--month"_s, u"2024/04"_s} << 0 << QStringList{};
    // clang-format on
}

void AttendanceCommandTest::days()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, findings);

    const ProgramRun run = runCommand(arguments);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, exitCode);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // The counts take the last 8 lines. April, for example, has no findings, so its output is
    // exactly those 8 lines.
    QCOMPARE(lines.mid(0, lines.size() - 8), findings);
    QCOMPARE(lines.size(), findings.size() + 8);
}

// The month before the current one, by the command's own clock, which no test can set: a
// start without end lies in the last full month by the clock before the run, and one in the
// current month, which is the last full one should the month end while the command runs. The
// command finds the one of a moment of its run. The edges of the month are in
// attendance_check_test, on a set clock.
void AttendanceCommandTest::lastFullMonthByDefault()
{
    // Adds an E01 start without end on the 2nd of the given month and returns the line the command
    // prints for it.
    const auto startWithoutEnd = [this](const QDate& month) {
        const QString day = u"%1/02"_s.arg(month.toString(u"yyyy/MM"_s));
        AttendanceFixture::addClock(*database_, {{u"E01"_s, {}, {}, {}, day, u"08:00"_s, {}}});
        return u"E01\t王小明\t%1\t缺卡\t上班 08:00，下班未打卡\t"_s.arg(day);
    };
    const QDate before = QDate::currentDate();
    const QString lastMonthsFinding = startWithoutEnd(before.addMonths(-1));
    const QString thisMonthsFinding = startWithoutEnd(before);

    const ProgramRun run = runCommand({});
    // True when the month changed while the command ran. Then this month had become the last full
    // one.
    const bool monthEnded = QDate::currentDate().month() != before.month();
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 1);
    const QString first = run.out.split(u'\n', Qt::SkipEmptyParts).first();
    // This month's finding is accepted only if the month ended during the run; otherwise the first
    // line must be last month's finding.
    if (first != thisMonthsFinding || !monthEnded)
        QCOMPARE(first, lastMonthsFinding);
}

void AttendanceCommandTest::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("ini");     // check.ini, when not empty
    QTest::addColumn<QString>("dropColumn"); // of clock, when not empty
    QTest::addColumn<bool>("databaseGone");  // the file that link.txt names removed
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a text that the standard output holds
    QTest::addColumn<QString>("err"); // the first line of the standard error

    const QString may = u"2024/05"_s;
    // clang-format off
    QTest::newRow("help") << QStringList{u"--help"_s} << QByteArray() << QString() << false << 0
                          << u"--month <YYYY/MM>"_s << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << QByteArray() << QString() << false << 0
                             << u"punchclock-check 1.0"_s << QString();
    // Usage errors exit with 2; failures while running, such as the database rows below, exit with
    // 3.
    QTest::newRow("unknown option") << QStringList{u"--moth"_s, may} << QByteArray() << QString() << false << 2
                                    << QString() << u"Unknown option 'moth'."_s;
    QTest::newRow("no such month") << QStringList{u"--month"_s, u"2024/13"_s} << QByteArray() << QString() << false
                                   << 2 << QString() << u"--month takes a month written YYYY/MM, not '2024/13'"_s;
    QTest::newRow("--from alone") << QStringList{u"--from"_s, u"2024/05/01"_s} << QByteArray() << QString() << false
                                  << 2 << QString() << u"--from and --to go together"_s;
    QTest::newRow("days two ways")
        << QStringList{u"--month"_s, may, u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/02"_s} << QByteArray()
        << QString() << false << 2 << QString() << u"--month and --from/--to name the days in two ways; give one"_s;
    QTest::newRow("backwards") << QStringList{u"--from"_s, u"2024/05/02"_s, u"--to"_s, u"2024/05/01"_s}
                               << QByteArray() << QString() << false << 2 << QString() << u"--from lies after --to"_s;
    QTest::newRow("an argument too many") << QStringList{u"--month"_s, may, u"now"_s} << QByteArray() << QString()
                                          << false << 2 << QString() << u"unexpected argument 'now'"_s;
    QTest::newRow("check.ini") << QStringList{u"--month"_s, may} << QByteArray("restHours=11h\n") << QString()
                               << false << 2 << QString()
                               << u"punchclock-check: check.ini: restHours takes a number from 0 to 24, not '11h'"_s;
    QTest::newRow("a column missing") << QStringList{u"--month"_s, may} << QByteArray() << u"clock_etime1"_s << false
                                      << 3 << QString()
                                      << u"punchclock-check: clock_ADOQ: Field 'clock_etime1' not found"_s;
    // Only the start is compared, because the path follows it.
    QTest::newRow("no database") << QStringList{u"--month"_s, may} << QByteArray() << QString() << true << 3
                                 << QString() << u"punchclock-check: Could not find file '"_s;
    // The counts, such as the count of 1 for the rule shown, are already printed when writing the
    // workbook fails. The output check here therefore still matches.
    QTest::newRow("the workbook's folder missing")
        << QStringList{u"--month"_s, may, u"--output"_s, u"nowhere/check.xls"_s} << QByteArray() << QString() << false
        << 3 << u"連續工作日超過上限\t1"_s << u"punchclock-check: Cannot write "_s;
    // clang-format on
}

void AttendanceCommandTest::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, ini);
    QFETCH(QString, dropColumn);
    QFETCH(bool, databaseGone);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    if (!ini.isEmpty())
        writeFile(work_->filePath(u"check.ini"_s), ini);
    if (!dropColumn.isEmpty())
        database_->run(u"ALTER TABLE clock DROP COLUMN %1"_s.arg(dropColumn));
    if (databaseGone) {
        // The test's own handle on the database goes before its file is removed.
        database_.reset();
        QVERIFY(QFile::remove(work_->filePath(u"basedb.mdb"_s)));
    }
    const ProgramRun run = runCommand(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.out.contains(out), qPrintable(run.out));
    QVERIFY2(run.err.startsWith(err), qPrintable(run.err));
    // Rows with exit status 2 whose error begins with the program's name, like the check.ini row,
    // are not required to show the usage.
    if (exitCode == 2 && !err.startsWith(u"punchclock-check:"_s))
        QVERIFY2(run.err.contains(u"Usage: "_s), qPrintable(run.err)); // a usage error shows the usage
    // Help and version write nothing to standard error.
    if (exitCode == 0)
        QCOMPARE(run.err, QString());
}

QTEST_GUILESS_MAIN(AttendanceCommandTest)
#include "tst_attendance_command.moc"
