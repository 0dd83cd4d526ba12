// punchclock-createdb import-access as a site runs it: its output and exit statuses, and the
// punch clock's own work (a punch, punchclock-export's workbook) on the database it made.
#include "AccessFixtures.h"
#include "AccessImport.h"
#include "Connection.h"
#include "OtherProgram.h"
#include "ProgramRun.h"
#include "PunchRecorder.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"
#include "WriteFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString createdbCommand = QStringLiteral(PUNCHCLOCK_BINARY_DIR "/app/punchclock-createdb");
const QString exportCommand = QStringLiteral(PUNCHCLOCK_BINARY_DIR "/export/punchclock-export");

ProgramRun createdb(const QStringList& arguments)
{
    return runProgram(createdbCommand, arguments);
}

// The rows of the workbook's first sheet as xlrd reads them (tests/export/read_xls.py), "|"
// between the cells: a text cell as its text, another as "type: value".
QStringList workbookRows(const QString& path)
{
    const ProgramRun read =
        runProgram(u"/usr/bin/python3"_s, {QStringLiteral(PUNCHCLOCK_SOURCE_DIR "/tests/export/read_xls.py"), path});
    if (read.exitCode != 0)
        qFatal("read_xls.py failed: %s", qPrintable(read.err));
    const QJsonDocument book = QJsonDocument::fromJson(read.out.toUtf8());
    QStringList rows;
    for (const QJsonValue& row : book[u"sheets"_s][0][u"rows"_s].toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            const QString type = cell[0].toString();
            const QString value = cell[1].toVariant().toString();
            cells.append(type == "text"_L1 ? value : type + u": "_s + value);
        }
        rows.append(cells.join(u'|'));
    }
    return rows;
}

} // namespace

class TestCreatedbImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exitStatuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // what standard output starts with
        QTest::addColumn<QString>("err"); // what standard error starts with
        QTest::newRow("imported") << QStringList{u"import-access"_s, AccessFixtures::path(u"basedb.mdb"_s), u"new.db"_s}
                                  << 0
                                  << u"employee: 6 rows, sha256 "
                                     "46ccd1241b247122122821e0851778d6bc21932bfd443cb7351ad076209c2271, equal\n"_s
                                  << QString();
        QTest::newRow("cut short") << QStringList{u"import-access"_s, AccessFixtures::path(u"basedb-truncated.mdb"_s),
                                                  u"new.db"_s}
                                   << 1 << QString()
                                   << u"'%1' is cut short"_s.arg(AccessFixtures::path(u"basedb-truncated.mdb"_s));
        QTest::newRow("one argument short") << QStringList{u"import-access"_s, u"basedb.mdb"_s} << 2 << QString()
                                            << u"import-access takes 2 arguments.\n\nUsage: "_s;
        QTest::newRow("--demo with an import")
            << QStringList{u"--demo"_s, u"import-access"_s, u"a.mdb"_s, u"new.db"_s} << 2 << QString()
            << u"--demo belongs to a new database, not to import-access.\n\nUsage: "_s;
        QTest::newRow("unknown option") << QStringList{u"--fast"_s, u"sqlite"_s, u"new.db"_s} << 2 << QString()
                                        << u"Unknown option 'fast'.\n\nUsage: "_s;
        QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << u"Usage: "_s << QString();
        QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << u"punchclock-createdb "_s << QString();
    }

    // 0 every table equal, 1 refused or failed (nothing left behind), 2 arguments. The progress
    // is for a terminal only: here standard output holds the table lines alone.
    void exitStatuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const TemporaryWorkingDirectory workingDir;
        const ProgramRun run = createdb(arguments);
        QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
        QVERIFY2(run.err.startsWith(err), qPrintable(run.err));
        QCOMPARE(run.err.isEmpty(), err.isEmpty());
        QCOMPARE(run.exitCode, exitCode);
        const bool imported = exitCode == 0 && arguments.first() == "import-access"_L1;
        QCOMPARE(QDir(workingDir.path()).entryList(QDir::Files | QDir::Hidden),
                 imported ? QStringList{u"new.db"_s} : QStringList());
        if (imported) {
            const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 5);
            for (const QString& line : lines)
                QVERIFY2(line.endsWith(", equal"_L1) && !line.contains(u'\r'), qPrintable(line));
        }
    }

    // On a terminal (here script(1)'s) each table's rows show as they are copied, on one line
    // that the table checks replace at the end.
    void progressOnATerminal()
    {
        const TemporaryWorkingDirectory workingDir;
        const QStringList command{createdbCommand, u"import-access"_s, AccessFixtures::path(u"basedb.mdb"_s),
                                  u"new.db"_s};

        const ProgramRun run = runProgram(u"/usr/bin/script"_s, {u"-qec"_s, command.join(u' '), u"/dev/null"_s});

        QCOMPARE(run.exitCode, 0);
        QString progress;
        for (const QString& table : AccessImport::tableNames()) {
            const qint64 rows =
                AccessFixtures::expectedTable(u"basedb.expected.json"_s, table)[u"row_count"_s].toInteger();
            progress += u"\r\033[K%1: %2 of %2 rows"_s.arg(table).arg(rows);
        }
        QVERIFY2(run.out.contains(progress + u"\r\033[Kemployee: 6 rows, sha256 "_s), qPrintable(run.out));
    }

    void punchAndExportOnTheImportedDatabase_data() { TestDatabases::addEngineRows(); }

    // The site's own database after the import works with the punch clock: "上班" and "下班"
    // find the shift (the "下班" lookup needs pres_sys.comp to be the empty text), and
    // punchclock-export stages a day's punches into ptemp beside the site's other rows and writes
    // them to its workbook.
    void punchAndExportOnTheImportedDatabase()
    {
        QFETCH(QString, engine);
        SKIP_UNLESS_AVAILABLE(engine);
        const TemporaryWorkingDirectory workingDir;
        const QString site = AccessFixtures::path(u"basedb.mdb"_s);
        QString connectionString;
        QString link; // the line of link.txt
        if (engine == "sqlite"_L1) {
            QCOMPARE(createdb({u"import-access"_s, site, u"database/basedb.mdb"_s}).exitCode,
                     1); // the folder is missing
            QVERIFY(QDir().mkpath(u"database"_s));
            QCOMPARE(createdb({u"import-access"_s, site, u"database/basedb.mdb"_s}).exitCode, 0);
            connectionString = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=database\\basedb.mdb"_s;
            link = u"2,,,,,,database/,"_s;
        } else {
            connectionString = databases_.fresh(engine);
            OtherProgram(connectionString).run(u"ALTER TABLE clock ADD COLUMN note varchar(100)"_s);
            const QString dataSource = qEnvironmentVariable("PUNCHCLOCK_TEST_DSN");
            QCOMPARE(createdb({u"import-access"_s, site, dataSource}).exitCode, 0);
            link = u"1,%1,punchclock,postgres,,,,"_s.arg(dataSource);
        }
        Connection connection(u"CUSConnection1"_s);
        connection.setConnectionString(connectionString);

        PunchRecorder recorder(connection);
        PunchRequest punch{PunchKind::ShiftStart, u"A001"_s,  u"1001"_s,  u"A"_s,
                           u"2025/03/03"_s,       u"08:01"_s, u"080100"_s};
        recorder.record(punch);
        punch.kind = PunchKind::ShiftEnd;
        punch.time = u"17:05"_s;
        recorder.record(punch);
        OtherProgram database(connectionString);
        QCOMPARE(database.rows(u"SELECT clock_emp, comp, class_no, class_item, clock_stime1, clock_etime1, "
                               "clock_stime2, clock_etime2, clock_no FROM clock WHERE clock_dat1 = '2025/03/03'"_s),
                 QStringList{u"A001||01|日班|08:00|17:00|08:01|17:05|1001"_s});

        writeFile(u"link.txt"_s, link.toLatin1() + "\r\n");
        QVERIFY(QDir().mkdir(u"temp"_s));
        const ProgramRun exported = runProgram(
            exportCommand, {u"--from"_s, u"2025/01/02"_s, u"--to"_s, u"2025/01/02"_s, u"--kind"_s, u"上班"_s});
        QCOMPARE(exported.err, QString());
        QCOMPARE(exported.exitCode, 0);
        QCOMPARE(database.rows(u"SELECT P00, P01, P02, P03, P04 FROM ptemp ORDER BY id"_s),
                 (QStringList{u"薪資匯檔|A001|202501||"_s, u"薪資匯檔|A002|202501|NULL|NULL"_s,
                              u"請假匯檔|B001|20250110|8|0800"_s, u"||||"_s, u"NULL|X|NULL|NULL|NULL"_s,
                              u"卡鐘匯檔|1001|20250102|1|0802"_s, u"卡鐘匯檔|1001|20250102|2|1709"_s,
                              u"卡鐘匯檔|1002|20250102|1|0752"_s, u"卡鐘匯檔|1002|20250102|2|1712"_s,
                              u"卡鐘匯檔|1003|20250102|1|0748"_s, u"卡鐘匯檔|1003|20250102|2|1738"_s,
                              u"卡鐘匯檔|2001|20250102|1|0751"_s, u"卡鐘匯檔|2001|20250102|2|1723"_s}));
        // The workbook holds the staged rows under its header.
        QCOMPARE(workbookRows(u"temp/卡鐘匯檔.xls"_s),
                 QStringList{u"卡號|日期|代號|時間"_s} +
                     database.rows(u"SELECT P01, P02, P03, P04 FROM ptemp WHERE P00 = '卡鐘匯檔' ORDER BY id"_s));
    }

private:
    TestDatabases databases_;
};

QTEST_GUILESS_MAIN(TestCreatedbImport)
#include "tst_createdb_import.moc"
