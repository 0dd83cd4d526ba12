/*
 * Tests FirstStart's two ways of making a first database: a new empty one, and an import of an
 * Access file. Each test function runs in its own temporary working directory, which init makes
 * and cleanup removes. A success must leave just the database folder, its basedb.mdb and an
 * owner-only link.txt, and the result is then queried through link.txt. Each failure case first
 * puts something in the way, takes a snapshot, and then checks the start of the error text and
 * that the snapshot is unchanged.
 */
#include "AccessFixtures.h"
#include "Connection.h"
#include "ConnectionSettings.h"
#include "DirectorySnapshot.h"
#include "ErrorText.h"
#include "FirstStart.h"
#include "OtherProgram.h"
#include "TemporaryWorkingDirectory.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTest>

#include <filesystem>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// What a first start makes in the working directory, and that a failure leaves it as it was.
class FirstStartTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TemporaryWorkingDirectory> dir;

    // The snapshot's keys are relative paths, folders included, as the list expected in
    // checkTheLinkFile shows.
    QMap<QString, QByteArray> contents() const { return directorySnapshot(dir->path()); }

    // The database that link.txt names, opened as the punch clock opens it.
    static QStringList rowsOfTheLinkedDatabase(const QString& select)
    {
        ConnectionSettings settings;
        // The connection is built from link.txt in the current directory, so the rows come through
        // the same settings a start would read.
        ReadConnectionSettings(settings);
        OtherProgram program(BuildConnectionString(settings));
        return program.rows(select);
    }

    void checkTheLinkFile()
    {
        QFile link(dir->filePath(u"link.txt"_s));
        QVERIFY(link.open(QIODevice::ReadOnly));
        // One line ending in CRLF; the field layout is the same one that the first-start screen
        // tests expect.
        QCOMPARE(link.readAll(), QByteArray("2,,,,qorlavin,,database/,\r\n"));
        // Only owner read and write, that is 0600, whatever the umask allows.
        QCOMPARE(std::filesystem::status(link.fileName().toStdString()).permissions(),
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        QCOMPARE(QStringList(contents().keys()), (QStringList{u"database"_s, u"database/basedb.mdb"_s, u"link.txt"_s}));
    }

private Q_SLOTS:
    void init() { dir = std::make_unique<TemporaryWorkingDirectory>(); }
    void cleanup() { dir.reset(); }

    void newDatabase()
    {
        // With umask 027 the database file gets 0666 & ~027 = 0640, while link.txt must still come
        // out 0600. The old mask is restored at once so that later tests are not affected.
        const mode_t mask = ::umask(027);
        FirstStart::createDatabase();
        ::umask(mask);
        checkTheLinkFile();
        const auto rights =
            std::filesystem::status(dir->filePath(u"database/basedb.mdb"_s).toStdString()).permissions();
        QCOMPARE(rights, std::filesystem::perms(0640));
        // A new database has its tables but no rows.
        QCOMPARE(rowsOfTheLinkedDatabase(u"SELECT COUNT(*) FROM employee"_s), QStringList{u"0"_s});
        QCOMPARE(rowsOfTheLinkedDatabase(u"SELECT COUNT(*) FROM pres_sys"_s), QStringList{u"0"_s});
    }

    void importedDatabase()
    {
        QStringList tablesInProgress;
        const AccessImport::Result result = FirstStart::importAccessDatabase(AccessFixtures::path(u"basedb.mdb"_s),
                                                                             [&](const QString& table, qint64, qint64) {
                                                                                 if (!tablesInProgress.contains(table))
                                                                                     tablesInProgress.append(table);
                                                                             });
        QVERIFY(result.allEqual());
        // The tables must be reported in the same order as tableNames.
        QCOMPARE(tablesInProgress, AccessImport::tableNames());
        checkTheLinkFile();
        QCOMPARE(rowsOfTheLinkedDatabase(u"SELECT emp_no FROM employee ORDER BY emp_no"_s),
                 (QStringList{u"A001"_s, u"A002"_s, u"A003"_s, u"B001"_s, u"C001"_s, u"C002"_s}));
        QCOMPARE(rowsOfTheLinkedDatabase(u"SELECT COUNT(*) FROM clock"_s), QStringList{u"42"_s});
    }

    // The before column names a setup step in failureLeavesTheFolderAsItWas; an empty value sets
    // up nothing.
    void failureLeavesTheFolderAsItWas_data()
    {
        QTest::addColumn<QString>("before");     // what the working directory holds
        QTest::addColumn<QString>("accessFile"); // the file imported; none for a new database
        QTest::addColumn<QString>("error");      // what the error starts with
        const QString cutShort = AccessFixtures::path(u"basedb-truncated.mdb"_s);
        const QString good = AccessFixtures::path(u"basedb.mdb"_s);
        const QString noFolder = u"Cannot make the folder 'database': "_s;
        const QString noLinkFile = u"Cannot write ./link.txt: "_s;
        QTest::newRow("database is a file, new") << u"database file"_s << QString() << noFolder;
        QTest::newRow("database is a file, import") << u"database file"_s << good << noFolder;
        // link.txt is a symlink into share/, a folder that is never made, so writing through the
        // link fails.
        QTest::newRow("link.txt on an unmounted share, new") << u"dangling link.txt"_s << QString() << noLinkFile;
        QTest::newRow("link.txt on an unmounted share, import") << u"dangling link.txt"_s << good << noLinkFile;
        QTest::newRow("cut short") << QString() << cutShort << u"'%1' is cut short"_s.arg(cutShort);
        QTest::newRow("cut short, the folder there before")
            << u"database folder"_s << cutShort << u"'%1' is cut short"_s.arg(cutShort);
        QTest::newRow("database there") << u"database"_s << QString()
                                        << u"'database/basedb.mdb' exists already; the first start makes a new one"_s;
        QTest::newRow("link.txt there") << u"link.txt"_s << good
                                        << u"'link.txt' exists already; the first start makes a new one"_s;
    }

    void failureLeavesTheFolderAsItWas()
    {
        QFETCH(QString, before);
        QFETCH(QString, accessFile);
        QFETCH(QString, error);
        const auto writeFile = [this](const QString& name, const QByteArray& bytes) {
            QFile file(dir->filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        if (before == u"database file"_s)
            writeFile(u"database"_s, "not a folder");
        else if (before == u"dangling link.txt"_s)
            QVERIFY(QFile::link(dir->filePath(u"share/link.txt"_s), dir->filePath(u"link.txt"_s)));
        else if (before == u"database folder"_s)
            QVERIFY(QDir(dir->path()).mkdir(u"database"_s));
        else if (before == u"database"_s) {
            QVERIFY(QDir(dir->path()).mkdir(u"database"_s));
            writeFile(u"database/basedb.mdb"_s, "site's own");
        } else if (before == u"link.txt"_s)
            writeFile(u"link.txt"_s, "1,server,attend,sa,,,,\r\n");
        // The snapshot is taken after the setup, so only changes made by the failing call can make
        // the comparison fail.
        const QMap<QString, QByteArray> contentsBefore = contents();

        const QString raised = errorText([&] {
            if (accessFile.isEmpty())
                FirstStart::createDatabase();
            else
                FirstStart::importAccessDatabase(accessFile);
        });
        QVERIFY2(raised.startsWith(error), qPrintable(raised));
        // Any folder, partial database or link file left behind by the failed call would appear as
        // a difference here.
        QCOMPARE(contents(), contentsBefore);
    }
};

QTEST_MAIN(FirstStartTest)
#include "tst_first_start.moc"
