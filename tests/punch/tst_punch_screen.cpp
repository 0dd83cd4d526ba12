/*
 * Drives the TClock2 punch screen through its buttons and fields on a fresh SQLite file for each
 * test, then reads clock, pre_over and the other tables back through OtherProgram. init builds the
 * working directory, the database with four employees and two shift definitions, the
 * CUSConnection1 connection and a RecordingDialogs that collects the screen's messages. LocalClock
 * and MonotonicClock get fixed sources, so each punch happens at the time the last setClock gave.
 * cleanup clears both sources and releases the rest in reverse order, so nothing carries into the
 * next test. The outage, killed-terminal and clock tests also read the PunchJournal kept in the
 * journal folder of the working directory.
 */
#include "Connection.h"
#include "JournalCommand.h"
#include "LocalClock.h"
#include "MonotonicClock.h"
#include "OtherProgram.h"
#include "PunchJournal.h"
#include "PunchScreenInput.h"
#include "RecordQueryModel.h"
#include "RecordingDialogs.h"
#include "TClock2.h"
#include "TClockRecord.h"
#include "Tclockcus.h"
#include "Tclockout.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

// The punch screen driven through its controls on a real SQLite file, with the clock set by
// the test; the rows are read back with plain SQL.
class PunchScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TemporaryWorkingDirectory> workDir;
    std::unique_ptr<Connection> connection;
    // Created before any screen; messages holds each shown message with its icon and text, and
    // takeTexts returns the texts and empties the list, as the successive takeTexts calls in the
    // outage test rely on.
    std::unique_ptr<RecordingDialogs> dialogs;
    // The test's own connection to the same file, used for seeding and for reading back what the
    // screen wrote.
    std::unique_ptr<OtherProgram> other;

    // Maps each result row from column name to value, so that a test can tell a null field from an
    // empty string; other->rows prints both as text.
    QList<QHash<QByteArray, QVariant>> rows(const QString& statement)
    {
        QList<QHash<QByteArray, QVariant>> result;
        QSqlQuery query = other->run(statement);
        while (query.next()) {
            QHash<QByteArray, QVariant> row;
            for (int i = 0; i < query.record().count(); ++i)
                row.insert(query.record().fieldName(i).toUtf8(), query.value(i));
            result.append(row);
        }
        return result;
    }
    // Values are bound, so the quote in O'Neil is stored as it stands, and a default QVariant card
    // or level is stored as null.
    void addEmployee(const QString& number, const QString& name, const QVariant& card, const QVariant& level = {})
    {
        other->run(QStringLiteral("INSERT INTO employee (emp_no, emp_name, clock_no, pres_lv) VALUES (?, ?, ?, ?)"),
                   {number, name, card, level});
    }
    // The thread that writes punches reads the clock too: a new time is a new source, which the
    // clock swaps under its lock.
    static void setClock(const QString& text)
    {
        // The seconds never show in the fields, which read 2024/05/03 and 08:05 for the default
        // time; they only reach the overtime serial, for example 18:00:07 gives pres_sn 180007.
        const QDateTime now = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // now is captured by value, so the source keeps returning this one instant until the next
        // setClock.
        LocalClock::setSource([now] { return now; });
    }

    // A real press and release on the tool button, as a user gives it.
    static void press(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

private Q_SLOTS:
    void init()
    {
        // Each test gets its own directory; basedb.mdb, punch.ini and the journal folder all live
        // in it.
        workDir = std::make_unique<TemporaryWorkingDirectory>();
        const QString connectionString = TestDatabases::createSqlite(workDir->filePath(QStringLiteral("basedb.mdb")));
        other = std::make_unique<OtherProgram>(connectionString);
        addEmployee(QStringLiteral("A001"), QStringLiteral("王小明"), QStringLiteral("1001"), QStringLiteral("A"));
        // A002's card is mixed case for the case-sensitivity row; A003 has no card, and O'Neil has
        // a quote and no overtime level.
        addEmployee(QStringLiteral("A002"), QStringLiteral("陳美玲"), QStringLiteral("Ab2"));
        addEmployee(QStringLiteral("A003"), QStringLiteral("無卡"), QVariant());
        addEmployee(QStringLiteral("O'Neil"), QStringLiteral("Neil"), QStringLiteral("777"));
        // Only this definition has an empty comp. endOfShiftFirst shows that only such a row fills
        // class_no: with comp null or only 'X' rows left, class_no is written empty.
        other->run(QStringLiteral("INSERT INTO pres_sys (comp, class_no, class_item, work1, work2) "
                                  "VALUES ('', '01', '日班', '08:00', '17:00')"));
        other->run(QStringLiteral("INSERT INTO pres_sys (comp, class_no, class_item, work1, work2) "
                                  "VALUES ('X', '02', '夜班', '20:00', '05:00')"));
        connection = std::make_unique<Connection>(QStringLiteral("CUSConnection1"));
        connection->setConnectionString(connectionString);
        dialogs = std::make_unique<RecordingDialogs>();
        // The default punch time, which is why most confirmations read 08:05.
        setClock(QStringLiteral("2024-05-03 08:05:09"));
        // Time stands still for both clocks unless a test moves one: the screen sees the local
        // clock set only where a test sets it.
        MonotonicClock::setSource([] { return std::chrono::milliseconds(1'000'000); });
    }
    void cleanup()
    {
        // Sources are reset before the objects go, and the directory goes last, after the
        // connections that use its database file.
        LocalClock::setSource({});
        MonotonicClock::setSource({});
        dialogs.reset();
        connection.reset();
        other.reset();
        workDir.reset();
    }

    void windowAndControls()
    {
        TClock2 screen(*connection);
        QCOMPARE(screen.windowTitle(), QStringLiteral("打卡"));
        // Fixed window size and control geometry are part of what the screen must keep.
        QCOMPARE(screen.size(), QSize(480, 286));
        QCOMPARE(screen.ComboBox1->geometry(), QRect(144, 83, 105, 24));
        QCOMPARE(screen.SpeedButton4->geometry(), QRect(160, 224, 77, 26));
        QCOMPARE(screen.SpeedButton1->focusPolicy(), Qt::NoFocus);
        screen.Edit4->setText(u"1a"_s);
        screen.Edit4->ensurePolished();
        // The card field masks its text, one asterisk per character: "1a" shows as "**".
        QCOMPARE(screen.Edit4->displayText(), u"**"_s);
        screen.Edit4->clear();
        QVERIFY(screen.Edit1->isReadOnly() && screen.Edit2->isReadOnly() && screen.Edit3->isReadOnly());
        QVERIFY(!screen.Button1->isVisibleTo(&screen));
        // Timer1 ticks every 500 ms, yet the date and time fields are already filled at
        // construction, before any tick.
        QCOMPARE(screen.Timer1->interval(), 500);
        QVERIFY(screen.Timer1->isActive());
        QCOMPARE(screen.Edit1->text(), QStringLiteral("2024/05/03"));
        QCOMPARE(screen.Edit2->text(), QStringLiteral("08:05"));
        QStringList listed;
        for (int i = 0; i < screen.ComboBox1->count(); ++i)
            listed.append(screen.ComboBox1->itemText(i));
        QCOMPARE(listed, (QStringList{u"A001"_s, u"A002"_s, u"A003"_s, u"O'Neil"_s}));
        // No employee is preselected, so an immediate punch meets the empty-identification
        // refusal.
        QVERIFY(screen.ComboBox1->currentText().isEmpty());
        QVERIFY(dialogs->messages.isEmpty());
    }

    void everyPressOpensOneMoreScreen()
    {
        TClock2 screen(*connection);
        // Two presses of each button leave two windows of each kind: every press makes a new child
        // window instead of showing the one already open.
        for (int press = 0; press < 2; ++press) {
            screen.Button2->click();
            screen.Button3->click();
        }
        const QList<Tclockcus*> cards = screen.findChildren<Tclockcus*>();
        const QList<Tclockout*> exports = screen.findChildren<Tclockout*>();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(exports.size(), 2);
        QVERIFY(cards.first()->isVisible() && !cards.first()->isModal());
        // The card window lists all four employees.
        QCOMPARE(cards.first()->DataSource1->rowCount(), 4);
        QVERIFY(dialogs->messages.isEmpty());
    }

    void lookupCompletesTypedText()
    {
        TClock2 screen(*connection);
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.ComboBox1->setFocus();
        QTest::keyClicks(screen.ComboBox1->lineEdit(), QStringLiteral("A00"));
        // Typing the prefix A00 completes to the first matching number, A001.
        QCOMPARE(screen.ComboBox1->currentText(), QStringLiteral("A001"));
        // The name appears only after the event loop runs, so QTRY waits for it.
        QTRY_COMPARE(screen.Edit3->text(), QStringLiteral("王小明"));
        // An unknown number clears the name field.
        identify(screen, QStringLiteral("Z9"), QString());
        QCOMPARE(screen.Edit3->text(), QString());
    }

    void identificationRefusals_data()
    {
        // clang-format off
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        const QString wrongCard = QStringLiteral("卡號有誤！請重新輸入刷卡卡號！");
        // Both fields empty gives one message, and only a card without an employee gives another.
        // Every other refused pair gets the wrong-card message.
        QTest::newRow("both empty") << "" << "" << QStringLiteral("請選擇輸入卡號！");
        QTest::newRow("no employee") << "" << "1001" << QStringLiteral("請選擇員工編號！");
        QTest::newRow("wrong card") << "A001" << "1002" << wrongCard;
        // The card comparison is exact: a different case or a trailing blank does not match Ab2.
        QTest::newRow("card differs in case") << "A002" << "ab2" << wrongCard;
        QTest::newRow("card with a trailing blank") << "A002" << "Ab2 " << wrongCard;
        QTest::newRow("card of blanks") << "A001" << "   " << wrongCard;
        QTest::newRow("unknown employee") << "Q77" << "1001" << wrongCard;
        QTest::newRow("employee without a card") << "A003" << "x" << wrongCard;
        // The quote must not turn the number into a condition that matches A001's row and so
        // accepts card 1001.
        QTest::newRow("quote that would widen the lookup") << "x' or '1'='1" << "1001" << wrongCard;
        QTest::newRow("very long card") << "A001" << QString(5000, QLatin1Char('9')) << wrongCard;
        // clang-format on
    }
    void identificationRefusals()
    {
        QFETCH(QString, employee);
        QFETCH(QString, card);
        QFETCH(QString, message);
        TClock2 screen(*connection);
        identify(screen, employee, card);
        // Each of the four punch buttons is refused with the same message, and neither table gets
        // a row.
        for (QToolButton* button : {screen.SpeedButton1, screen.SpeedButton2, screen.SpeedButton3, screen.SpeedButton4})
            press(button);
        QCOMPARE(dialogs->takeTexts(), QStringList(4, message));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM clock")).size(), 0);
        QCOMPARE(rows(QStringLiteral("SELECT * FROM pre_over")).size(), 0);
    }

    void refusedCardLeavesTheClockFieldsAlone()
    {
        TClock2 screen(*connection);
        // With the timer stopped, only a punch can move the time field.
        screen.Timer1->stop();
        setClock(QStringLiteral("2024-05-03 09:30:00"));
        identify(screen, QStringLiteral("A001"), QString());
        press(screen.SpeedButton1);
        // With an employee but no card, the refusal leaves the time at 08:05.
        QCOMPARE(screen.Edit2->text(), QStringLiteral("08:05"));
        identify(screen, QString(), QStringLiteral("1001"));
        press(screen.SpeedButton1);
        // With a card but no employee, the punch refreshes the time to 09:30 before it refuses.
        QCOMPARE(screen.Edit2->text(), QStringLiteral("09:30"));
    }

    void shiftRowLifecycle()
    {
        TClock2 screen(*connection);
        identify(screen, QStringLiteral("A001"), QStringLiteral("1001"));
        press(screen.SpeedButton1);
        QCOMPARE(dialogs->takeTexts(), QStringList{QStringLiteral("王小明  上班時間：2024/05/03   08:05")});
        QList<QHash<QByteArray, QVariant>> clock = rows(QStringLiteral("SELECT * FROM clock"));
        // The first shift start creates the day-row, with the planned half taken from the
        // empty-comp definition and the worked half from the punch.
        QCOMPARE(clock.size(), 1);
        const QHash<QByteArray, QVariant> first = clock.first();
        QCOMPARE(first.value("comp").toString(), QString());
        // comp is stored as an empty string, not as null.
        QVERIFY(!first.value("comp").isNull());
        QCOMPARE(first.value("clock_emp").toString(), QStringLiteral("A001"));
        // clock_sn is the day of the month: 3 for 3 May, and dayOfTheMonthAndMidnight gives 1 and
        // 31.
        QCOMPARE(first.value("clock_sn").toInt(), 3);
        QCOMPARE(first.value("class_no").toString(), QStringLiteral("01"));
        QCOMPARE(first.value("class_item").toString(), QStringLiteral("日班"));
        QCOMPARE(first.value("clock_dat1").toString(), QStringLiteral("2024/05/03"));
        QCOMPARE(first.value("clock_stime1").toString(), QStringLiteral("08:00"));
        QCOMPARE(first.value("clock_etime1").toString(), QStringLiteral("17:00"));
        QCOMPARE(first.value("clock_dat2").toString(), QStringLiteral("2024/05/03"));
        QCOMPARE(first.value("clock_stime2").toString(), QStringLiteral("08:05"));
        QVERIFY(first.value("clock_etime2").isNull());
        QCOMPARE(first.value("clock_no").toString(), QStringLiteral("1001"));
        QVERIFY(first.value("pres_hour").isNull());

        setClock(QStringLiteral("2024-05-03 17:31:00"));
        press(screen.SpeedButton2);
        QCOMPARE(dialogs->takeTexts(), QStringList{QStringLiteral("王小明  下班時間：2024/05/03   17:31")});
        setClock(QStringLiteral("2024-05-03 18:02:00"));
        press(screen.SpeedButton1);
        // A later start overwrites clock_stime2 on the same row and keeps the 17:31 end, so there
        // is still one row for the employee and the day.
        clock = rows(QStringLiteral("SELECT * FROM clock"));
        QCOMPARE(clock.size(), 1);
        QCOMPARE(clock.first().value("clock_stime2").toString(), QStringLiteral("18:02"));
        QCOMPARE(clock.first().value("clock_etime2").toString(), QStringLiteral("17:31"));
        QCOMPARE(clock.first().value("class_no").toString(), QStringLiteral("01"));
    }

    void endOfShiftFirst_data()
    {
        // clang-format off
        QTest::addColumn<QString>("definitions");
        QTest::addColumn<QString>("classNo");
        QTest::newRow("a definition with empty comp") << "keep" << "01";
        QTest::newRow("only definitions of another comp") << "DELETE FROM pres_sys WHERE comp = ''" << "";
        QTest::newRow("a definition with a null comp") << "UPDATE pres_sys SET comp = NULL WHERE comp = ''" << "";
        QTest::newRow("no definitions") << "DELETE FROM pres_sys" << "";
        // clang-format on
    }
    void endOfShiftFirst()
    {
        QFETCH(QString, definitions);
        QFETCH(QString, classNo);
        // "keep" leaves both definitions as init wrote them.
        if (definitions != QLatin1String("keep"))
            other->run(definitions);
        TClock2 screen(*connection);
        identify(screen, QStringLiteral("A001"), QStringLiteral("1001"));
        setClock(QStringLiteral("2024-05-03 17:30:00"));
        press(screen.SpeedButton2);
        QList<QHash<QByteArray, QVariant>> clock = rows(QStringLiteral("SELECT * FROM clock"));
        QCOMPARE(clock.size(), 1);
        // An end written first still fills every planned column with a non-null value, with
        // class_no empty when no empty-comp definition exists.
        for (const char* planned : {"class_no", "class_item", "clock_stime1", "clock_etime1"})
            QVERIFY2(!clock.first().value(planned).isNull(), planned);
        QCOMPARE(clock.first().value("class_no").toString(), classNo);
        QVERIFY(clock.first().value("clock_stime2").isNull());
        QCOMPARE(clock.first().value("clock_etime2").toString(), QStringLiteral("17:30"));

        setClock(QStringLiteral("2024-05-03 17:45:00"));
        screen.Edit4->setText(QStringLiteral("1001"));
        // The start after the end fills the same row, and the row count stays at 1.
        press(screen.SpeedButton1);
        clock = rows(QStringLiteral("SELECT * FROM clock"));
        QCOMPARE(clock.size(), 1);
        QCOMPARE(clock.first().value("clock_stime2").toString(), QStringLiteral("17:45"));
    }

    void dayOfTheMonthAndMidnight()
    {
        TClock2 screen(*connection);
        identify(screen, QStringLiteral("A001"), QStringLiteral("1001"));
        setClock(QStringLiteral("2024-05-01 23:59:00"));
        // The start at 23:59 on 1 May and the end at 00:00 on 2 May land on rows of their own. The
        // first row keeps a null end, and the second is dated 2024/05/02.
        press(screen.SpeedButton1);
        setClock(QStringLiteral("2024-05-02 00:00:00"));
        press(screen.SpeedButton2);
        setClock(QStringLiteral("2024-05-31 08:00:00"));
        press(screen.SpeedButton1);
        const QList<QHash<QByteArray, QVariant>> clock =
            rows(QStringLiteral("SELECT clock_dat1, clock_sn, clock_stime2, clock_etime2 "
                                "FROM clock ORDER BY clock_dat1"));
        QCOMPARE(clock.size(), 3);
        QCOMPARE(clock.at(0).value("clock_sn").toInt(), 1);
        QVERIFY(clock.at(0).value("clock_etime2").isNull());
        QCOMPARE(clock.at(1).value("clock_dat1").toString(), QStringLiteral("2024/05/02"));
        QCOMPARE(clock.at(1).value("clock_etime2").toString(), QStringLiteral("00:00"));
        QCOMPARE(clock.at(2).value("clock_sn").toInt(), 31);
    }

    void existingRowsOfTheDay()
    {
        // Two rows for the day, written by some other program: only the first is completed,
        // and its planned half stays as it was.
        other->run(QStringLiteral(
            "INSERT INTO clock (clock_emp, clock_dat1, class_no, abs_no) VALUES ('A001', '2024/05/03', 'P1', 'a')"));
        other->run(QStringLiteral(
            "INSERT INTO clock (clock_emp, clock_dat1, class_no, abs_no) VALUES ('A001', '2024/05/03', 'P2', 'b')"));
        TClock2 screen(*connection);
        identify(screen, QStringLiteral("A001"), QStringLiteral("1001"));
        // Of A001's two rows for the day, the one with the lower id takes the start, and its
        // class_no P1 and abs_no a stay as written.
        press(screen.SpeedButton1);
        const QList<QHash<QByteArray, QVariant>> clock = rows(QStringLiteral("SELECT * FROM clock ORDER BY id"));
        QCOMPARE(clock.size(), 2);
        QCOMPARE(clock.at(0).value("clock_stime2").toString(), QStringLiteral("08:05"));
        QCOMPARE(clock.at(0).value("class_no").toString(), QStringLiteral("P1"));
        QCOMPARE(clock.at(0).value("abs_no").toString(), QStringLiteral("a"));
        QVERIFY(clock.at(1).value("clock_stime2").isNull());
    }

    void quotedEmployeeNumber()
    {
        TClock2 screen(*connection);
        // The quoted number passes the lookup and both punches and is stored in clock and pre_over
        // as it stands.
        identify(screen, QStringLiteral("O'Neil"), QStringLiteral("777"));
        QTRY_COMPARE(screen.Edit3->text(), QStringLiteral("Neil"));
        press(screen.SpeedButton1);
        press(screen.SpeedButton3);
        QCOMPARE(dialogs->takeTexts(), (QStringList{QStringLiteral("Neil  上班時間：2024/05/03   08:05"),
                                                    QStringLiteral("Neil  加班上班時間：2024/05/03   08:05")}));
        QCOMPARE(rows(QStringLiteral("SELECT clock_emp FROM clock")).first().value("clock_emp").toString(),
                 QStringLiteral("O'Neil"));
        QCOMPARE(rows(QStringLiteral("SELECT pres_emp FROM pre_over")).first().value("pres_emp").toString(),
                 QStringLiteral("O'Neil"));
    }

    void overtimeRowLifecycle()
    {
        TClock2 screen(*connection);
        identify(screen, QStringLiteral("A001"), QStringLiteral("1001"));
        setClock(QStringLiteral("2024-03-15 18:00:07"));
        // An overtime start makes a pre_over row with the employee's level A and no end or hours
        // yet.
        press(screen.SpeedButton3);
        QCOMPARE(dialogs->takeTexts(), QStringList{QStringLiteral("王小明  加班上班時間：2024/03/15   18:00")});
        QList<QHash<QByteArray, QVariant>> over = rows(QStringLiteral("SELECT * FROM pre_over"));
        QCOMPARE(over.size(), 1);
        QCOMPARE(over.first().value("pres_emp").toString(), QStringLiteral("A001"));
        QCOMPARE(over.first().value("pres_sdate").toString(), QStringLiteral("2024/03/15"));
        QCOMPARE(over.first().value("pres_stime").toString(), QStringLiteral("18:00"));
        QCOMPARE(over.first().value("pres_sn").toInt(), 180007);
        QCOMPARE(over.first().value("pres_lv").toString(), QStringLiteral("A"));
        QVERIFY(over.first().value("pres_etime").isNull());
        QVERIFY(over.first().value("pres_hour").isNull());

        setClock(QStringLiteral("2024-03-15 20:10:30"));
        press(screen.SpeedButton4);
        QCOMPARE(dialogs->takeTexts(), QStringList{QStringLiteral("王小明  加班下班時間：2024/03/15   20:10")});
        over = rows(QStringLiteral("SELECT * FROM pre_over"));
        QCOMPARE(over.size(), 1);
        // 18:00 to 20:10 gives 2.0 hours, and the serial becomes the end's 201030.
        QCOMPARE(over.first().value("pres_etime").toString(), QStringLiteral("20:10"));
        QCOMPARE(over.first().value("pres_hour").toDouble(), 2.0);
        QCOMPARE(over.first().value("pres_sn").toInt(), 201030);

        // A later start changes the start time only: the hours stay as the end worked them out.
        setClock(QStringLiteral("2024-03-15 19:00:00"));
        press(screen.SpeedButton3);
        over = rows(QStringLiteral("SELECT * FROM pre_over"));
        QCOMPARE(over.size(), 1);
        QCOMPARE(over.first().value("pres_stime").toString(), QStringLiteral("19:00"));
        QCOMPARE(over.first().value("pres_hour").toDouble(), 2.0);

        // Across midnight the end lands on a row of its own with no hours.
        setClock(QStringLiteral("2024-03-15 23:30:00"));
        press(screen.SpeedButton3);
        setClock(QStringLiteral("2024-03-16 00:30:00"));
        press(screen.SpeedButton4);
        over = rows(QStringLiteral("SELECT * FROM pre_over ORDER BY pres_sdate"));
        QCOMPARE(over.size(), 2);
        QCOMPARE(over.at(0).value("pres_stime").toString(), QStringLiteral("23:30"));
        QCOMPARE(over.at(1).value("pres_sdate").toString(), QStringLiteral("2024/03/16"));
        QVERIFY(over.at(1).value("pres_stime").isNull());
        QCOMPARE(over.at(1).value("pres_hour").toDouble(), 0.0);
        // The end without a start on its own date stores 0 hours as a value, not null.
        QVERIFY(!over.at(1).value("pres_hour").isNull());
    }

    void overtimeOfAnEmployeeWithoutLevel()
    {
        TClock2 screen(*connection);
        identify(screen, QStringLiteral("O'Neil"), QStringLiteral("777"));
        setClock(QStringLiteral("2024-03-15 18:00:00"));
        press(screen.SpeedButton4);
        const QHash<QByteArray, QVariant> row = rows(QStringLiteral("SELECT * FROM pre_over")).first();
        // An employee without a level gets an empty-string pres_lv, and an end with no start gives
        // 0.0 hours.
        QVERIFY(!row.value("pres_lv").isNull());
        QCOMPARE(row.value("pres_lv").toString(), QString());
        QCOMPARE(row.value("pres_hour").toDouble(), 0.0);
    }

    void databaseGoneBetweenPunches()
    {
        TClock2 screen(*connection);
        identify(screen, QStringLiteral("A001"), QStringLiteral("1001"));
        // With the table gone, the punch ends in one Error message that names the table, not in
        // the kept-on-this-machine pair of the outage test.
        other->run(QStringLiteral("ALTER TABLE clock RENAME TO clock_away"));
        press(screen.SpeedButton1);
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages.first().icon, UserDialogs::Icon::Error);
        QVERIFY2(dialogs->messages.first().text.contains(QStringLiteral("clock")),
                 qPrintable(dialogs->messages.first().text));
        dialogs->messages.clear();

        // Back again, the screen works as before.
        other->run(QStringLiteral("ALTER TABLE clock_away RENAME TO clock"));
        press(screen.SpeedButton1);
        // After the rename back, the same screen punches normally without being rebuilt.
        QCOMPARE(dialogs->takeTexts(), QStringList{QStringLiteral("王小明  上班時間：2024/05/03   08:05")});
        QCOMPARE(rows(QStringLiteral("SELECT * FROM clock")).size(), 1);
    }

    void failedLookupShowsTheEngineAndIsDoneAgainByThePunch()
    {
        TClock2 screen(*connection);
        identify(screen, QStringLiteral("A001"), QStringLiteral("1001"));
        QTRY_COMPARE(screen.Edit3->text(), QStringLiteral("王小明"));
        other->run(QStringLiteral("ALTER TABLE employee RENAME TO employee_away"));
        // Changing number and card starts a new lookup, which fails on the missing table.
        screen.ComboBox1->setEditText(QStringLiteral("A002"));
        screen.Edit4->setText(QStringLiteral("Ab2"));
        QTRY_COMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages.first().icon, UserDialogs::Icon::Error);
        QVERIFY2(dialogs->messages.first().text.contains(QStringLiteral("employee")),
                 qPrintable(dialogs->messages.first().text));
        // The failed lookup clears the name shown for the previous employee.
        QCOMPARE(screen.Edit3->text(), QString());

        // The punch looks the employee up again and, while that fails, says why.
        dialogs->messages.clear();
        // The punch runs the lookup again and reports the same failure without writing.
        press(screen.SpeedButton1);
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY2(dialogs->messages.first().text.contains(QStringLiteral("employee")),
                 qPrintable(dialogs->messages.first().text));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM clock")).size(), 0);

        // Back again, the punch is the listed employee's, without another pick.
        dialogs->messages.clear();
        other->run(QStringLiteral("ALTER TABLE employee_away RENAME TO employee"));
        // The punch uses A002 and Ab2 still in the fields and fills the name from the lookup it
        // runs itself.
        press(screen.SpeedButton1);
        QCOMPARE(dialogs->takeTexts(), QStringList{QStringLiteral("陳美玲  上班時間：2024/05/03   08:05")});
        QCOMPARE(screen.Edit3->text(), QStringLiteral("陳美玲"));
        QCOMPARE(other->rows(QStringLiteral("SELECT clock_emp, clock_no FROM clock")),
                 QStringList{QStringLiteral("A002|Ab2")});
    }

    // The database file is away for three punches and back for the fourth: the three were
    // kept on this machine and reach the tables first, each with its own time, and the journal
    // says every punch was written.
    void punchesOfAnOutageAreWrittenWhenTheDatabaseIsBack()
    {
        TClock2 screen(*connection);
        const QString file = workDir->filePath(QStringLiteral("basedb.mdb"));
        const QString away = workDir->filePath(QStringLiteral("away.mdb"));
        // Moving the file away makes every write fail as if the database were gone.
        QVERIFY(QFile::rename(file, away));
        const auto punchAt = [&](const QString& time, const QString& employee, const QString& card,
                                 QToolButton* button) {
            setClock(QStringLiteral("2024-05-03 ") + time);
            identify(screen, employee, card);
            press(button);
            // Taking the texts after each punch keeps the messages of one punch apart from the
            // next.
            return dialogs->takeTexts();
        };
        // The engine's text with the full path comes first, then the screen's notice that the
        // punch was kept on this machine.
        const QStringList kept{QStringLiteral("Could not find file '%1'.").arg(file),
                               QStringLiteral("已記錄於本機，資料庫恢復後補登")};
        QCOMPARE(punchAt(u"08:01:00"_s, u"A001"_s, u"1001"_s, screen.SpeedButton1), kept);
        QCOMPARE(punchAt(u"08:02:00"_s, u"A002"_s, u"Ab2"_s, screen.SpeedButton1), kept);
        QCOMPARE(punchAt(u"08:03:00"_s, u"A001"_s, u"1001"_s, screen.SpeedButton3), kept);

        QVERIFY(QFile::rename(away, file));
        // With the file back, the fourth punch is written, and the three kept punches reach the
        // tables too, each with its own time.
        QCOMPARE(punchAt(u"08:04:00"_s, u"O'Neil"_s, u"777"_s, screen.SpeedButton1),
                 QStringList{u"Neil  上班時間：2024/05/03   08:04"_s});
        QCOMPARE(other->rows(u"SELECT clock_emp, clock_stime2 FROM clock ORDER BY clock_emp"_s),
                 (QStringList{u"A001|08:01"_s, u"A002|08:02"_s, u"O'Neil|08:04"_s}));
        // The kept overtime start at 08:03:00 has serial 080300, read back as the number 80300.
        QCOMPARE(other->rows(u"SELECT pres_emp, pres_stime, pres_sn FROM pre_over"_s),
                 QStringList{u"A001|08:03|80300"_s});

        const std::vector<JournalPunch> journalled = PunchJournal(QDir(workDir->filePath(u"journal"_s))).punches();
        // The journal holds all four punches, the kept three and the direct one, and each is
        // marked Written.
        QCOMPARE(journalled.size(), std::size_t(4));
        for (const JournalPunch& punch : journalled)
            QCOMPARE(punch.outcome, std::optional(PunchOutcome::Written));
    }

    // A terminal killed between journalling a punch and writing it: the next start writes the
    // punch, and a start after that does not write it again.
    void punchJournalledByAKilledTerminalIsWrittenOnce()
    {
        QProcess terminal;
        // The helper journals A002's punch and then crashes before writing it.
        terminal.start(QStringLiteral(JOURNAL_THEN_DIE), {u"A002"_s, u"Ab2"_s, u"2024/05/03"_s, u"07:58"_s});
        QVERIFY(terminal.waitForFinished(60000));
        QCOMPARE(terminal.exitStatus(), QProcess::CrashExit);
        QCOMPARE(other->rows(u"SELECT clock_emp FROM clock"_s), QStringList());

        for (int start = 0; start < 2; ++start) {
            // Each start of a screen works through the journal; the second start must still find
            // exactly one row.
            TClock2 screen(*connection);
            // The write follows construction, so QTRY waits for it.
            QTRY_COMPARE(other->rows(u"SELECT clock_emp, clock_stime2, clock_no FROM clock"_s),
                         QStringList{u"A002|07:58|Ab2"_s});
        }
        // Nothing is left pending, and neither start showed a message.
        QVERIFY(PunchJournal(QDir(workDir->filePath(u"journal"_s))).pending().empty());
        QVERIFY(dialogs->messages.isEmpty());
    }

    // "查詢紀錄" after the same identification as a punch: the employee's own rows of the last
    // fourteen days, nobody else's, nothing written anywhere, and the card number cleared; a
    // wrong card opens nothing.
    void ownRecordAtTheClock()
    {
        // With the clock at 2024-05-03, the 04/20 row falls inside the fourteen days and the 04/19
        // row does not; A002's row is someone else's.
        for (const char* row : {"('A001', '2024/05/02', '2024/05/02', '08:01', '17:02')",
                                "('A001', '2024/04/20', '2024/04/20', '07:59', '17:00')",
                                "('A001', '2024/04/19', '2024/04/19', '08:00', '17:00')",
                                "('A002', '2024/05/02', '2024/05/02', '09:00', '18:00')"}) {
            other->run(u"INSERT INTO clock (clock_emp, clock_dat1, clock_dat2, clock_stime2, clock_etime2) VALUES "_s +
                       QString::fromLatin1(row));
        }
        other->run(u"INSERT INTO pre_over (pres_emp, pres_sdate, pres_stime, pres_etime, pres_hour) "
                   "VALUES ('A001', '2024/05/01', '18:00', '20:00', 2.0)"_s);
        // A snapshot of all five tables, to prove that opening the record changes nothing.
        const auto everything = [this] {
            QStringList all;
            for (const QString& table : {u"employee"_s, u"clock"_s, u"pres_sys"_s, u"pre_over"_s, u"ptemp"_s})
                all += other->rows(u"SELECT * FROM "_s + table);
            return all;
        };
        const QStringList before = everything();
        TClock2 screen(*connection);

        identify(screen, u"A001"_s, u"1002"_s);
        QTest::mouseClick(screen.SpeedButton5, Qt::LeftButton);
        QCOMPARE(dialogs->takeTexts(), QStringList{u"卡號有誤！請重新輸入刷卡卡號！"_s});
        // A wrong card gives the wrong-card message and opens no record window.
        QCOMPARE(screen.findChild<TClockRecord*>(), nullptr);

        identify(screen, u"A001"_s, u"1001"_s);
        QTest::mouseClick(screen.SpeedButton5, Qt::LeftButton);
        QVERIFY(dialogs->messages.isEmpty());
        const TClockRecord* record = screen.findChild<TClockRecord*>();
        QVERIFY(record && record->isVisible());
        QStringList shown;
        for (int row = 0; row < record->DaysGrid->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < record->DaysGrid->columnCount(); ++column)
                cells.append(record->DaysGrid->item(row, column) ? record->DaysGrid->item(row, column)->text()
                                                                 : QString());
            shown.append(cells.join(u'|'));
        }
        // Clock and overtime rows are merged by date in ascending order. Shift times fill columns
        // two and three, and overtime start, end and hours fill the last three.
        QCOMPARE(shown, (QStringList{u"2024/04/20|07:59|17:00|||"_s, u"2024/05/01|||18:00|20:00|2.0"_s,
                                     u"2024/05/02|08:01|17:02|||"_s}));
        // The month label includes May's 2.0 overtime hours.
        QVERIFY(record->ThisMonthLabel->text().contains(u"2.0"_s));
        QVERIFY(screen.Edit4->text().isEmpty());
        QCOMPARE(everything(), before);
        QVERIFY(PunchJournal(QDir(workDir->filePath(u"journal"_s))).punches().empty());
    }

    // Another program holds the file's write lock past the punch's deadline: the punch is kept
    // at once, with the messages of a database that is away, and is written once the lock is
    // let go, after which the screen is back on the database.
    void punchNotConfirmedInTimeIsKept()
    {
        // The settings file sits in the working directory: the punch waits 0.5 s for the database,
        // and the probe retries every 0.2 s.
        QFile settings(workDir->filePath(u"punch.ini"_s));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("punchDeadlineSeconds=0.5\nprobeIntervalSeconds=0.2\n");
        settings.close();
        TClock2 screen(*connection);
        identify(screen, QStringLiteral("A001"), QStringLiteral("1001"));
        // BEGIN IMMEDIATE on the test's connection takes SQLite's write lock and holds it until
        // COMMIT.
        other->run(u"BEGIN IMMEDIATE"_s);
        press(screen.SpeedButton1);
        QCOMPARE(dialogs->takeTexts(),
                 (QStringList{u"Timeout expired: the database did not answer within 0.5 seconds."_s,
                              u"已記錄於本機，資料庫恢復後補登"_s}));
        // After the deadline the screen counts itself cut off from the database.
        QVERIFY(screen.station().isCutOff());
        other->run(u"COMMIT"_s);

        // Once the lock is released, the probe finds the database again and writes the kept punch;
        // QTRY waits for that.
        QTRY_VERIFY(!screen.station().isCutOff());
        QCOMPARE(other->rows(u"SELECT clock_emp, clock_stime2 FROM clock"_s), QStringList{u"A001|08:05"_s});
        const std::vector<JournalPunch> journalled = PunchJournal(QDir(workDir->filePath(u"journal"_s))).punches();
        QCOMPARE(journalled.size(), std::size_t(1));
        QCOMPARE(journalled.front().outcome, std::optional(PunchOutcome::Written));
        QVERIFY(dialogs->messages.isEmpty());
    }

    // Someone sets the clock back five minutes while the screen runs: the screen says so, the
    // punch after it carries the move in the journal, and verify lists it.
    void clockSetBackWhileTheScreenRuns()
    {
        // The first punch is made at 08:10, before the clock moves.
        setClock(QStringLiteral("2024-05-03 08:10:00"));
        TClock2 screen(*connection);
        QVERIFY(!screen.clockNotice->isVisibleTo(&screen));
        identify(screen, QStringLiteral("A001"), QStringLiteral("1001"));
        press(screen.SpeedButton1);

        setClock(QStringLiteral("2024-05-03 08:05:00"));
        // Runs the tick at once rather than waiting 500 ms.
        QMetaObject::invokeMethod(screen.Timer1, "timeout");
        QVERIFY(screen.clockNotice->isVisibleTo(&screen));
        // The local clock went from 08:10:00 to 08:05:00 while the monotonic clock stayed at
        // 1,000,000 ms, so the jump is -300 s.
        QCOMPARE(screen.clockNotice->text(), QStringLiteral("本機時間在程式執行中被調整了 -300 秒"));
        QCOMPARE(screen.clockNotice->palette().color(QPalette::WindowText), QColor(200, 0, 0));
        // The notice sits below the time field, not over it.
        QVERIFY(screen.clockNotice->geometry().top() >= screen.Edit2->geometry().bottom());
        identify(screen, QStringLiteral("A002"), QStringLiteral("Ab2"));
        press(screen.SpeedButton1);
        QCOMPARE(dialogs->takeTexts(),
                 (QStringList{u"王小明  上班時間：2024/05/03   08:10"_s, u"陳美玲  上班時間：2024/05/03   08:05"_s}));

        const std::vector<JournalPunch> journalled = PunchJournal(QDir(workDir->filePath(u"journal"_s))).punches();
        QCOMPARE(journalled.size(), std::size_t(2));
        QCOMPARE(journalled.at(0).clock.jumpSeconds, std::nullopt);
        // Only the punch after the jump carries it; the earlier punch has none.
        QCOMPARE(journalled.at(1).clock.jumpSeconds, std::optional(-300));
        const JournalCommandRun verify = journalCommand({u"verify"_s});
        // verify names only the punch made after the clock went back.
        QVERIFY2(verify.output.contains(u"A002"_s) && verify.output.contains(u"clock went back"_s),
                 qPrintable(verify.output));
        QVERIFY2(!verify.output.contains(u"A001"_s), qPrintable(verify.output));
    }

    void missingDeclaredColumnStopsThePunch()
    {
        // The overtime punch needs the pres_ashr column even though the test never reads it.
        other->run(QStringLiteral("ALTER TABLE pre_over DROP COLUMN pres_ashr"));
        TClock2 screen(*connection);
        identify(screen, QStringLiteral("A001"), QStringLiteral("1001"));
        press(screen.SpeedButton3);
        // The punch stops with a message naming the query and the missing field, and writes
        // nothing.
        QCOMPARE(dialogs->takeTexts(), QStringList{QStringLiteral("over_ADOQ: Field 'pres_ashr' not found.")});
        QCOMPARE(rows(QStringLiteral("SELECT * FROM pre_over")).size(), 0);
    }
};

// The screens are widgets, so a full application is needed here.
QTEST_MAIN(PunchScreenTest)
#include "tst_punch_screen.moc"
