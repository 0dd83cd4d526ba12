// punchclock-createdb import-access as a site runs it: its output and exit statuses, and the
// punch clock's own work (a punch, an export's staging) on the database it made.
#include "AccessFixtures.h"
#include "Connection.h"
#include "ExportStaging.h"
#include "OtherProgram.h"
#include "PunchRecorder.h"
#include "PunchSearch.h"
#include "RecordQuery.h"
#include "Tables.h"
#include "TemporaryWorkingDirectory.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString command = QStringLiteral(PUNCHCLOCK_BINARY_DIR "/app/punchclock-createdb");

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run createdb(const QStringList& arguments)
{
    QProcess process;
    process.start(command, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        qFatal("punchclock-createdb did not finish");
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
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
        const Run run = createdb(arguments);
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

    // The site's own database after the import works with the punch clock: "上班" and "下班"
    // find the shift (the "下班" lookup needs pres_sys.comp to be the empty text), and the
    // export stages a day's punches into ptemp beside the site's other rows.
    void punchAndExportOnTheImportedDatabase()
    {
        const TemporaryWorkingDirectory workingDir;
        QCOMPARE(
            createdb({u"import-access"_s, AccessFixtures::path(u"basedb.mdb"_s), u"database/basedb.mdb"_s}).exitCode,
            1); // the folder is missing
        QVERIFY(QDir().mkpath(u"database"_s));
        QCOMPARE(
            createdb({u"import-access"_s, AccessFixtures::path(u"basedb.mdb"_s), u"database/basedb.mdb"_s}).exitCode,
            0);
        const QString connectionString = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=database\\basedb.mdb"_s;
        Connection connection(u"CUSConnection1"_s);
        connection.setConnectionString(connectionString);

        PunchRecorder recorder(connection);
        PunchRequest punch{PunchKind::ShiftStart, u"A001"_s,  u"1001"_s,  u"A"_s,
                           u"2025/03/03"_s,       u"08:01"_s, u"080100"_s};
        recorder.record(punch);
        punch.kind = PunchKind::ShiftEnd;
        punch.time = u"17:05"_s;
        recorder.record(punch);
        OtherProgram site(connectionString);
        QCOMPARE(site.rows(u"SELECT clock_emp, comp, class_no, class_item, clock_stime1, clock_etime1, clock_stime2, "
                           "clock_etime2, clock_no FROM clock WHERE clock_dat1 = '2025/03/03'"_s),
                 QStringList{u"A001||01|日班|08:00|17:00|08:01|17:05|1001"_s});

        RecordQuery search(u"clock_ADOQ"_s, connection, RecordQuery::WriteMode::Batch, PunchSearch::fields());
        PunchSearch::run(search, u"上班"_s, u"2025/01/02"_s, u"2025/01/02"_s);
        RecordQuery staging(u"clockexp_ADOQ"_s, connection, RecordQuery::WriteMode::Batch, Tables::ptemp());
        ExportStaging::stage(search, staging, u"上班"_s);
        QCOMPARE(site.rows(u"SELECT P00, P01, P02, P03, P04 FROM ptemp ORDER BY id"_s),
                 (QStringList{u"薪資匯檔|A001|202501||"_s, u"薪資匯檔|A002|202501|NULL|NULL"_s,
                              u"請假匯檔|B001|20250110|8|0800"_s, u"||||"_s, u"NULL|X|NULL|NULL|NULL"_s,
                              u"卡鐘匯檔|1001|20250102|1|0802"_s, u"卡鐘匯檔|1001|20250102|2|1709"_s,
                              u"卡鐘匯檔|1002|20250102|1|0752"_s, u"卡鐘匯檔|1002|20250102|2|1712"_s,
                              u"卡鐘匯檔|1003|20250102|1|0748"_s, u"卡鐘匯檔|1003|20250102|2|1738"_s,
                              u"卡鐘匯檔|2001|20250102|1|0751"_s, u"卡鐘匯檔|2001|20250102|2|1723"_s}));
    }
};

QTEST_GUILESS_MAIN(TestCreatedbImport)
#include "tst_createdb_import.moc"
