/*
 * Drives the TfrmFirstStart window by clicking its buttons. RecordingDialogs supplies the file the
 * chooser returns and records each message box, so a test sets the chosen file first and reads the
 * messages afterwards. Each test gets a fresh temporary working directory and recorder from init,
 * and cleanup releases them in reverse order. Success shows as made(), a hidden window and the
 * line in link.txt; failure shows as a visible window and an unchanged directory snapshot. The
 * setup dialog runs modally, so whenTheSetupDialogOpens queues its action before the click that
 * opens the dialog.
 */
#include "AccessFixtures.h"
#include "DirectorySnapshot.h"
#include "RecordingDialogs.h"
#include "SetClocks.h"
#include "TClock2.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"
#include "TfrmFirstStart.h"
#include "TfrmSetup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

// The first-start window through its buttons, with the file chooser and the message boxes
// recorded, in a new working directory.
class FirstStartScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TemporaryWorkingDirectory> dir;
    // Made after the directory and released before it.
    std::unique_ptr<RecordingDialogs> dialogs;
    // A folder named relative to where the test was started.
    const QString screenshotFolder =
        QFileInfo(qEnvironmentVariable("PUNCHCLOCK_SCREENSHOT_DIR",
                                       QStringLiteral(PUNCHCLOCK_BINARY_DIR "/package/screenshots")))
            .absoluteFilePath();

    // The item texts in row order.
    static QStringList lines(const QListWidget* list)
    {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts.append(list->item(row)->text());
        return texts;
    }
    // All label texts joined by newlines, so that one contains() call can search across every
    // label.
    static QString labelTexts(const QWidget& window)
    {
        QStringList texts;
        for (const QLabel* label : window.findChildren<QLabel*>())
            texts.append(label->text());
        return texts.join(u'\n');
    }
    // Runs the action on the setup dialog once the button has opened it, modally.
    static void whenTheSetupDialogOpens(TfrmFirstStart& window, std::function<void(TfrmSetup&)> action)
    {
        // The click stays in the modal dialog until the dialog closes, so this zero-delay timer
        // runs inside the dialog's event loop. Because the window is the context object, the call
        // is dropped if the window is destroyed first. Closing a dialog that is still visible ends
        // the modal loop, so the click can return.
        QTimer::singleShot(0, &window, [&window, action] {
            auto* dialog = window.findChild<TfrmSetup*>();
            QVERIFY(dialog && dialog->isVisible());
            action(*dialog);
            if (dialog->isVisible())
                dialog->close();
        });
    }
    static QString linkFile()
    {
        QFile file(u"link.txt"_s);
        // Read from the current directory, which is the test's temporary one. A missing file gives
        // an empty text, which the comparisons then reject.
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TemporaryWorkingDirectory>();
        dialogs = std::make_unique<RecordingDialogs>();
    }
    void cleanup()
    {
        dialogs.reset();
        dir.reset();
    }

    void buttonsAndTheirTexts()
    {
        TfrmFirstStart window;
        QCOMPARE(window.createButton->text(), u"建立新的資料庫"_s);
        QCOMPARE(window.importButton->text(), u"匯入舊系統的 Access 資料庫…"_s);
        QCOMPARE(window.serverButton->text(), u"連線到 SQL Server…"_s);
        QCOMPARE(window.quitButton->text(), u"結束"_s);
        QVERIFY2(labelTexts(window).contains(u"「設定員工」輸入第一批員工"_s), qPrintable(labelTexts(window)));
        // The window shows the working directory with native separators.
        QVERIFY(labelTexts(window).contains(QDir::toNativeSeparators(dir->path())));
    }

    void newDatabaseEndsTheWindow()
    {
        TfrmFirstStart window;
        window.show();
        QTest::mouseClick(window.createButton, Qt::LeftButton);
        QCOMPARE(dialogs->takeTexts(), QStringList{});
        QVERIFY(window.made());
        QVERIFY(!window.isVisible());
        // The same line that the non-GUI first start writes.
        QCOMPARE(linkFile(), u"2,,,,qorlavin,,database/,\r\n"_s);
        QVERIFY(QFile::exists(u"database/basedb.mdb"_s));
    }

    void importShowsItsRowsAndChecks()
    {
        dialogs->chosenFiles = {AccessFixtures::path(u"basedb.mdb"_s)};
        TfrmFirstStart window;
        window.show();
        // Each table's line while it is imported, as the window shows them.
        QStringList shownWhileImporting;
        // Each change to a line of the list is recorded with the text it had at that moment, so
        // progress lines that are later replaced are still seen.
        connect(window.tableList->model(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& changed) { shownWhileImporting.append(changed.data().toString()); });
        QTest::mouseClick(window.importButton, Qt::LeftButton);

        QCOMPARE(dialogs->chooserCaptions, QStringList{u"選擇舊系統的 Access 資料庫"_s});
        for (const QString& table : AccessImport::tableNames()) {
            // At least one progress line for each table, in the running-count form, before the
            // final check lines replace them.
            QVERIFY2(
                shownWhileImporting.filter(QRegularExpression(u"^%1：已匯入 \\d+ / \\d+ 筆$"_s.arg(table))).size() >= 1,
                qPrintable(shownWhileImporting.join(u'\n')));
        }
        QCOMPARE(lines(window.tableList),
                 (QStringList{u"employee：6 筆，與檔案相符"_s, u"clock：42 筆，與檔案相符"_s,
                              u"pres_sys：1 筆，與檔案相符"_s, u"pre_over：15 筆，與檔案相符"_s,
                              u"ptemp：11 筆，與檔案相符"_s}));
        // A single information box on success, and none for the separate tables.
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages.at(0).text, u"匯入完成，每個資料表都與檔案相符。\n按「確定」啟動打卡鐘。"_s);
        QCOMPARE(dialogs->messages.at(0).icon, UserDialogs::Icon::Information);
        QVERIFY(window.made());
        QVERIFY(!window.isVisible());
        QCOMPARE(linkFile(), u"2,,,,qorlavin,,database/,\r\n"_s);
    }

    void failureKeepsTheWindowAndMakesNothing_data()
    {
        QTest::addColumn<bool>("databaseIsAFile");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("chosen");  // what the file chooser returns
        QTest::addColumn<QString>("message"); // what the error box says first; none when empty
        const QString cutShort = AccessFixtures::path(u"basedb-truncated.mdb"_s);
        // A plain file named database stands in the way of the folder, for both buttons.
        QTest::newRow("new database, working directory not writable")
            << true << u"create"_s << QString() << u"無法建立新的資料庫。\nCannot make the folder 'database': "_s;
        QTest::newRow("import, working directory not writable")
            << true << u"import"_s << AccessFixtures::path(u"basedb.mdb"_s)
            << u"無法匯入 Access 資料庫。\nCannot make the folder 'database': "_s;
        QTest::newRow("import of a file cut short")
            << false << u"import"_s << cutShort << u"無法匯入 Access 資料庫。\n'%1' is cut short"_s.arg(cutShort);
        // An empty chosen path is a cancelled chooser: no message, and nothing is made.
        QTest::newRow("file chooser cancelled") << false << u"import"_s << QString() << QString();
    }

    void failureKeepsTheWindowAndMakesNothing()
    {
        QFETCH(bool, databaseIsAFile);
        QFETCH(QString, button);
        QFETCH(QString, chosen);
        QFETCH(QString, message);
        if (databaseIsAFile) {
            // Opening for writing creates the empty file, which is closed when file goes out of
            // scope.
            QFile file(u"database"_s);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QMap<QString, QByteArray> before = directorySnapshot(dir->path());
        dialogs->chosenFiles = {chosen};
        TfrmFirstStart window;
        window.show();
        QTest::mouseClick(button == u"create"_s ? window.createButton : window.importButton, Qt::LeftButton);

        if (message.isEmpty()) {
            QCOMPARE(dialogs->messages.size(), 0);
        } else {
            QCOMPARE(dialogs->messages.size(), 1);
            QVERIFY2(dialogs->messages.at(0).text.startsWith(message), qPrintable(dialogs->messages.at(0).text));
            QCOMPARE(dialogs->messages.at(0).icon, UserDialogs::Icon::Error);
        }
        QVERIFY(window.isVisible());
        QVERIFY(!window.made());
        // After a failure, the buttons must be usable again.
        QVERIFY(window.createButton->isEnabled() && window.quitButton->isEnabled());
        QCOMPARE(directorySnapshot(dir->path()), before);
        // The window is still there for another way.
        QFile::remove(u"database"_s);
        QTest::mouseClick(window.createButton, Qt::LeftButton);
        QVERIFY(window.made());
    }

    void quitMakesNothing()
    {
        TfrmFirstStart window;
        window.show();
        QTest::mouseClick(window.quitButton, Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.made());
        // Quitting leaves the directory empty.
        QCOMPARE(directorySnapshot(dir->path()), (QMap<QString, QByteArray>{}));
        QCOMPARE(dialogs->messages.size(), 0);
    }

    void setupDialogClosedMakesNothing()
    {
        TfrmFirstStart window;
        window.show();
        QString kind;
        QStringList folders;
        // The action only reads the fields, so the dialog is then closed without anything being
        // saved.
        whenTheSetupDialogOpens(window, [&](TfrmSetup& dialog) {
            kind = dialog.ComboBox1->currentText();
            folders = {dialog.Edit5->text(), dialog.Edit6->text()};
        });
        QTest::mouseClick(window.serverButton, Qt::LeftButton);
        // The setup dialog opened from this button starts on the kind "SQL", with both folder
        // fields empty.
        QCOMPARE(kind, u"SQL"_s);
        QCOMPARE(folders, (QStringList{QString(), QString()}));
        // No link.txt to read is no error at a first start.
        QCOMPARE(dialogs->takeTexts(), QStringList{});
        QVERIFY(window.isVisible());
        QVERIFY(!window.made());
        QCOMPARE(directorySnapshot(dir->path()), (QMap<QString, QByteArray>{}));
    }

    void serverSettingsSavedEndTheWindow()
    {
        // Needs a running PostgreSQL test database, whose data source name comes from
        // PUNCHCLOCK_TEST_DSN.
        SKIP_UNLESS_AVAILABLE(u"postgresql"_s);
        TestDatabases databases;
        databases.fresh(u"postgresql"_s);
        const QString dsn = qEnvironmentVariable("PUNCHCLOCK_TEST_DSN");
        TfrmFirstStart window;
        window.show();
        whenTheSetupDialogOpens(window, [&](TfrmSetup& dialog) {
            dialog.Edit1->setText(dsn);
            dialog.Edit2->setText(u"punchclock"_s);
            dialog.Edit3->setText(u"postgres"_s);
            // The check button inside the dialog is what saves the settings; the expected link.txt
            // below, of kind 1, follows from it.
            QTest::mouseClick(dialog.btbtnCheck, Qt::LeftButton);
        });
        QTest::mouseClick(window.serverButton, Qt::LeftButton);
        QCOMPARE(dialogs->takeTexts(), QStringList{});
        QCOMPARE(linkFile(), u"1,%1,punchclock,postgres,,,,\r\n"_s.arg(dsn));
        QVERIFY(window.made());
        QVERIFY(!window.isVisible());
        // Connecting to a server makes no local database folder.
        QVERIFY(!QFile::exists(u"database"_s));
    }

    // The pictures of the AppStream metainfo, written to PUNCHCLOCK_SCREENSHOT_DIR (the build
    // tree when it is not set): the first-start window and the punch screen on the demo rows.
    void screenshots()
    {
        QVERIFY(QDir().mkpath(screenshotFolder));
        // In the folder that the launcher gives a user, shown from "~".
        const QByteArray home = qgetenv("HOME");
        // The guard restores HOME even when a failing QVERIFY returns early.
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
        // With HOME set to the temporary directory, the window shows its folder as
        // ~/.local/share/punchclock.
        qputenv("HOME", QFile::encodeName(dir->path()));
        QVERIFY(QDir().mkpath(u".local/share/punchclock"_s));
        QVERIFY(QDir::setCurrent(u".local/share/punchclock"_s));
        TfrmFirstStart window;
        window.show();
        QVERIFY(labelTexts(window).contains(u"\n~/.local/share/punchclock\n"_s));
        QVERIFY(window.grab().save(screenshotFolder + u"/first-start.png"_s));

        // The clocks are held at a fixed time, so the punch screen shows the same date and time on
        // every run.
        const SetClocks clocks(QDateTime(QDate(2026, 12, 10), QTime(8, 1)));
        QVERIFY(QDir().mkpath(u"database"_s));
        Connection connection(QStringLiteral("CUSConnection1"));
        connection.setConnectionString(TestDatabases::createSqlite(u"database/basedb.mdb"_s, true));
        TClock2 clock(connection);
        clock.show();
        clock.ComboBox1->setEditText(u"A001"_s);
        // Entering the employee number fills Edit3 through the event loop, so the test waits for
        // it before the grab.
        QTRY_VERIFY(!clock.Edit3->text().isEmpty());
        QVERIFY(clock.grab().save(screenshotFolder + u"/punch-screen.png"_s));
        QCOMPARE(dialogs->takeTexts(), QStringList{});
    }
};

QTEST_MAIN(FirstStartScreenTest)
#include "tst_first_start_screen.moc"
