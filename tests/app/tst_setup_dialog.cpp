/*
 * Drives the database setup dialog through its combo box, six edit fields and check button, inside
 * a temporary working directory that holds link.txt and a SQLite database at data/basedb.mdb. Each
 * test writes link.txt, starts the data module on it and builds the dialog on that module. It then
 * reads back three things: what RecordingDialogs captured, what link.txt now holds, and whether
 * the module was asked to end. Only an entry whose connection test succeeds rewrites link.txt and
 * requests the end. A missing field or a failed test leaves both untouched.
 */
#include "RecordingDialogs.h"
#include "TDataModule1.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"
#include "TfrmSetup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <filesystem>

using namespace Qt::StringLiterals;

// The setup dialog through its controls: what it refuses, what it tests and what it saves.
class SetupDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TemporaryWorkingDirectory> dir;
    // Records the messages raised during a test, so they are compared as texts instead of
    // appearing as boxes.
    std::unique_ptr<RecordingDialogs> dialogs;
    // Created per test by startUp after link.txt is written, since start-up reads the file as it
    // stands.
    std::unique_ptr<TDataModule1> module;

    // Every line gets a CRLF ending, the same ending the dialog gives the line it saves.
    void writeLinkFile(const QByteArray& line)
    {
        QFile file(dir->filePath(u"link.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(line + "\r\n");
    }
    // Gives the raw bytes, or an empty array when the file cannot be opened, so encoding and line
    // endings are compared exactly.
    QByteArray linkFile() const
    {
        QFile file(dir->filePath(u"link.txt"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Start-up on link.txt as it stands; its database cannot be opened, so the dialog would run.
    void startUp()
    {
        module = std::make_unique<TDataModule1>([](TDataModule1&) {});
        // Messages raised while the module started are dropped, so each test sees only the
        // dialog's own.
        dialogs->messages.clear();
    }
    static void fill(TfrmSetup& dialog, const QString& kind, const QStringList& edits)
    {
        // The kind goes in as edit text rather than a chosen item, so any word can be typed. Edits
        // are set from Edit1 onward; fields past the end of the list keep their current text,
        // which missingEntriesInOrder relies on.
        dialog.ComboBox1->setEditText(kind);
        QLineEdit* fields[] = {dialog.Edit1, dialog.Edit2, dialog.Edit3, dialog.Edit4, dialog.Edit5, dialog.Edit6};
        for (int i = 0; i < edits.size(); ++i)
            fields[i]->setText(edits.at(i));
    }
    static void confirm(TfrmSetup& dialog) { QTest::mouseClick(dialog.btbtnCheck, Qt::LeftButton); }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TemporaryWorkingDirectory>();
        dialogs = std::make_unique<RecordingDialogs>();
        // Access entries whose folder text is data/ point at the database made here, so the folder
        // must exist first.
        QVERIFY(QDir(dir->path()).mkpath(u"data"_s));
        TestDatabases::createSqlite(dir->filePath(u"data/basedb.mdb"_s));
    }
    void cleanup()
    {
        // The module goes before the recording dialogs and the directory it works in.
        module.reset();
        dialogs.reset();
        dir.reset();
    }

    void opensWithTheFileButAlwaysAccess()
    {
        writeLinkFile("1,SERVER,attend,sa,secret,D:\\pic\\,D:\\data\\,");
        startUp();
        TfrmSetup dialog(*module);
        QCOMPARE(dialog.windowTitle(), u"資料庫設定"_s);
        QCOMPARE(dialog.size(), QSize(418, 234));
        // The file names kind 1, yet the combo box starts on Access.
        QCOMPARE(dialog.ComboBox1->currentText(), u"Access"_s);
        QCOMPARE(dialog.Edit1->text(), u"SERVER"_s);
        QCOMPARE(dialog.Edit4->text(), u"secret"_s);
        dialog.Edit4->ensurePolished();
        // The six characters of secret show as six asterisks: the password field masks its text.
        QCOMPARE(dialog.Edit4->displayText(), u"******"_s);
        QCOMPARE(dialog.Edit6->text(), u"D:\\data\\"_s);
        QCOMPARE(dialog.Edit6->geometry(), QRect(240, 184, 121, 23));
        QVERIFY(dialogs->messages.isEmpty());
    }

    void unreadableFileStillOpensTheDialog()
    {
        writeLinkFile("1,SERVER,");
        startUp();
        TfrmSetup dialog(*module);
        // The line holds too few fields, so reading it reports index 2 out of bounds. The dialog
        // still opens with the fields read so far, and the rest keep their starting texts, such as
        // sa in Edit3 and Edit5 in Edit5.
        QCOMPARE(dialogs->takeTexts(), QStringList{u"List index out of bounds (2)"_s});
        QCOMPARE(dialog.Edit1->text(), u"SERVER"_s);
        QCOMPARE(dialog.Edit3->text(), u"sa"_s);
        QCOMPARE(dialog.Edit5->text(), u"Edit5"_s);
    }

    void missingEntriesInOrder()
    {
        writeLinkFile("2,,,,,,missing/,");
        startUp();
        TfrmSetup dialog(*module);
        // Each click reports only the first empty field among server, database and user, in that
        // order. The second fill sets only Edit1, to a space, which counts as entered, so the
        // database name is reported next. The third fill still leaves the user empty.
        fill(dialog, u"Access"_s, {QString(), QString(), QString()});
        confirm(dialog);
        fill(dialog, u"Access"_s, {u" "_s});
        confirm(dialog);
        fill(dialog, u"Access"_s, {u"h"_s, u"d"_s});
        confirm(dialog);
        QCOMPARE(dialogs->takeTexts(),
                 (QStringList{u"伺服器名稱或位址資料未輸入!請在做確認"_s, u"資料庫名稱資料未輸入!請在做確認"_s,
                              u"資料庫使用者資料未輸入!請在做確認"_s}));
        // None of the three refusals rewrote the file or asked the module to end.
        QCOMPARE(linkFile(), QByteArray("2,,,,,,missing/,\r\n"));
        QVERIFY(!module->endRequested());
    }

    void accessSavedWithTheFixedPassword()
    {
        // The second line shows that the save replaces the whole file with a single line.
        writeLinkFile("1,old,old,old,old,old,old,\r\nsecond line");
        startUp();
        TfrmSetup dialog(*module);
        fill(dialog, u"Access"_s, {u"主機"_s, u"attend"_s, u"sa"_s, u"typed"_s, u"pic\\"_s, u"data/"_s});
        confirm(dialog);
        QCOMPARE(dialogs->takeTexts(), QStringList{});
        // The line is written in Big5, with Access as kind 2 and the typed password replaced by a
        // fixed value.
        QCOMPARE(linkFile(), QStringEncoder("Big5").encode(u"2,主機,attend,sa,qorlavin,pic\\,data/,\r\n"_s));
        // The saved file is left readable and writable by its owner alone.
        QCOMPARE(std::filesystem::status(dir->filePath(u"link.txt"_s).toStdString()).permissions(),
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        QVERIFY(module->endRequested());
    }

    void failedTestKeepsTheFileAndTheDialog()
    {
        writeLinkFile("2,h,d,sa,,,missing/,");
        startUp();
        TfrmSetup dialog(*module);
        dialog.show();
        // The folder text here is data, without the trailing slash the saving case uses, and the
        // connection test fails.
        fill(dialog, u"Access"_s, {u"h"_s, u"d"_s, u"sa"_s, QString(), QString(), u"data"_s});
        confirm(dialog);
        QCOMPARE(dialogs->takeTexts(), QStringList{u"資料庫連結錯誤請重新輸入"_s});
        QCOMPARE(linkFile(), QByteArray("2,h,d,sa,,,missing/,\r\n"));
        // After a failure the dialog stays open for another try.
        QVERIFY(dialog.isVisible());
        QVERIFY(!module->endRequested());
    }

    void typedKindKeepsTheKindHeld()
    {
        // The kind read at start-up is SQL Server; a kind typed that is neither name keeps it,
        // so the test goes to a server, here one that refuses at once.
        writeLinkFile("1,127.0.0.1,1,attend,sa,,,,");
        startUp();
        TfrmSetup dialog(*module);
        fill(dialog, u"Oracle"_s, {u"127.0.0.1,1"_s, u"attend"_s, u"sa"_s, QString(), QString(), u"data/"_s});
        confirm(dialog);
        QCOMPARE(dialogs->takeTexts(), QStringList{u"資料庫連結錯誤請重新輸入"_s});
        QCOMPARE(module->settings.engine, u"1"_s);
    }

    void sqlServerKindSavedAfterARealTest()
    {
        // Runs only where a PostgreSQL server is available; its address comes from
        // PUNCHCLOCK_TEST_DSN.
        SKIP_UNLESS_AVAILABLE(u"postgresql"_s);
        TestDatabases databases;
        databases.fresh(u"postgresql"_s);
        writeLinkFile("2,h,d,sa,,,missing/,");
        startUp();
        TfrmSetup dialog(*module);
        const QString dsn = qEnvironmentVariable("PUNCHCLOCK_TEST_DSN");
        fill(dialog, u"SQL"_s, {dsn, u"punchclock"_s, u"postgres"_s, QString(), u"pic"_s, QString()});
        confirm(dialog);
        QCOMPARE(dialogs->takeTexts(), QStringList{});
        // SQL is saved as kind 1 with the typed address, and an empty password stays empty, unlike
        // the fixed value Access gets.
        QCOMPARE(linkFile(), u"1,%1,punchclock,postgres,,pic,,\r\n"_s.arg(dsn).toLatin1());
        QVERIFY(module->endRequested());
    }

    void silentServerGivesUpWithinTheTimeOut()
    {
        // It accepts the connection and never answers the login.
        QTcpServer silent;
        // Listens on a free local port; Edit1 gives the address as host,port.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        writeLinkFile("2,h,d,sa,,,missing/,");
        startUp();
        TfrmSetup dialog(*module);
        fill(dialog, u"SQL"_s, {u"127.0.0.1,%1"_s.arg(silent.serverPort()), u"attend"_s, u"sa"_s});
        confirm(dialog);
        QCOMPARE(dialogs->takeTexts(), QStringList{u"資料庫連結錯誤請重新輸入"_s});
        // The dialog sent its login and, never answered, hung up itself: its own time-out ended
        // the wait, not a refusal.
        QTRY_VERIFY(silent.hasPendingConnections());
        QTcpSocket* link = silent.nextPendingConnection();
        // The dialog's side closes the socket, so the accepted end turns unconnected; the bytes
        // read show the login was sent.
        QTRY_COMPARE(link->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!link->readAll().isEmpty());
    }
};

QTEST_MAIN(SetupDialogTest)
#include "tst_setup_dialog.moc"
