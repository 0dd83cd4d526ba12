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

const QString command = QStringLiteral(PUNCHCLOCK_BINARY_DIR "/export/attendance/punchclock-check");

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

    std::optional<TemporaryWorkingDirectory> work_;
    std::optional<OtherProgram> database_;
};

void AttendanceCommandTest::init()
{
    work_.emplace();
    database_.emplace(TestDatabases::createSqlite(work_->filePath(u"basedb.mdb"_s)));
    writeFile(work_->filePath(u"link.txt"_s), "2,,,,,,,\r\n");
    QVERIFY(QDir(work_->path()).mkdir(u"temp"_s));
    AttendanceFixture::addSampleMonth(*database_);
}

void AttendanceCommandTest::cleanup()
{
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
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts),
             tabbed(AttendanceFixture::sampleFindings()) + tabbed(AttendanceFixture::sampleCounts()));
    const AttendanceFixture::XlsSheet sheet = AttendanceFixture::readXlsSheet(work_->filePath(u"temp/check.xls"_s));
    QCOMPARE(sheet.complaints, QString());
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
        << QStringList{u"E02\t陳美麗\t2024/05\tmonthly overtime\t46.5 h\t46.0 h"_s,
                       u"E02\t陳美麗\t2024/05/13~2024/05/19\tdays in a row\t7 days\t6 days"_s,
                       u"E03\t\t2024/05/15\tmissing punch\tovertime start 18:00, no end\t"_s};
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
    QCOMPARE(lines.mid(0, lines.size() - 8), findings);
    QCOMPARE(lines.size(), findings.size() + 8);
}

// The month before the current one, by the real clock of the command.
void AttendanceCommandTest::lastFullMonthByDefault()
{
    const QDate lastMonth = QDate::currentDate().addMonths(-1);
    const QString day = u"%1/02"_s.arg(lastMonth.toString(u"yyyy/MM"_s));
    AttendanceFixture::addClock(*database_, {{u"E01"_s, {}, {}, {}, day, u"08:00"_s, {}}});

    const ProgramRun run = runCommand({});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts).first(),
             u"E01\t王小明\t%1\tmissing punch\tstart 08:00, no end\t"_s.arg(day));
}

void AttendanceCommandTest::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("ini");     // check.ini, when not empty
    QTest::addColumn<QString>("dropColumn"); // of clock, when not empty
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a text that the standard output holds
    QTest::addColumn<QString>("err"); // the first line of the standard error

    const QString may = u"2024/05"_s;
    // clang-format off
    QTest::newRow("help") << QStringList{u"--help"_s} << QByteArray() << QString() << 0 << u"--month <YYYY/MM>"_s
                          << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << QByteArray() << QString() << 0
                             << u"punchclock-check 1.0"_s << QString();
    QTest::newRow("unknown option") << QStringList{u"--moth"_s, may} << QByteArray() << QString() << 2 << QString()
                                    << u"Unknown option 'moth'."_s;
    QTest::newRow("no such month") << QStringList{u"--month"_s, u"2024/13"_s} << QByteArray() << QString() << 2
                                   << QString() << u"--month takes a month written YYYY/MM, not '2024/13'"_s;
    QTest::newRow("--from alone") << QStringList{u"--from"_s, u"2024/05/01"_s} << QByteArray() << QString() << 2
                                  << QString() << u"--from and --to go together"_s;
    QTest::newRow("days two ways")
        << QStringList{u"--month"_s, may, u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/02"_s} << QByteArray()
        << QString() << 2 << QString() << u"--month and --from/--to name the days in two ways; give one"_s;
    QTest::newRow("backwards") << QStringList{u"--from"_s, u"2024/05/02"_s, u"--to"_s, u"2024/05/01"_s}
                               << QByteArray() << QString() << 2 << QString() << u"--from lies after --to"_s;
    QTest::newRow("an argument too many") << QStringList{u"--month"_s, may, u"now"_s} << QByteArray() << QString()
                                          << 2 << QString() << u"unexpected argument 'now'"_s;
    QTest::newRow("check.ini") << QStringList{u"--month"_s, may} << QByteArray("restHours=11h\n") << QString() << 2
                               << QString()
                               << u"punchclock-check: check.ini: restHours takes a number from 0 to 24, not '11h'"_s;
    QTest::newRow("a column missing") << QStringList{u"--month"_s, may} << QByteArray() << u"clock_etime1"_s << 3
                                      << QString() << u"punchclock-check: clock_ADOQ: Field 'clock_etime1' not found"_s;
    QTest::newRow("the workbook's folder missing")
        << QStringList{u"--month"_s, may, u"--output"_s, u"nowhere/check.xls"_s} << QByteArray() << QString() << 3
        << u"days in a row\t1"_s << u"punchclock-check: Cannot write "_s;
    // clang-format on
}

void AttendanceCommandTest::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, ini);
    QFETCH(QString, dropColumn);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    if (!ini.isEmpty())
        writeFile(work_->filePath(u"check.ini"_s), ini);
    if (!dropColumn.isEmpty())
        database_->run(u"ALTER TABLE clock DROP COLUMN %1"_s.arg(dropColumn));
    const ProgramRun run = runCommand(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.out.contains(out), qPrintable(run.out));
    QVERIFY2(run.err.startsWith(err), qPrintable(run.err));
    if (exitCode == 2 && !err.startsWith(u"punchclock-check:"_s))
        QVERIFY2(run.err.contains(u"Usage: "_s), qPrintable(run.err)); // a usage error shows the usage
    if (exitCode == 0)
        QCOMPARE(run.err, QString());
}

QTEST_GUILESS_MAIN(AttendanceCommandTest)
#include "tst_attendance_command.moc"
