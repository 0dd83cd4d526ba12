/*
 * Drives the punch screen, TClock2, through its own buttons over a SQLite file made fresh for each
 * test, with the clock fixed by setClock and every message box recorded by RecordingDialogs. init
 * builds the database with one employee and one shift, and cleanup undoes it in reverse.
 * punchTheDay plays a scripted day and gathers what the screen showed and what the tables and
 * journal hold into Traces. punchInEachLanguage compares a Chinese day with a translated day on a
 * second fresh database. The remaining slots check the return to Chinese, that texts fit their
 * controls, and write screenshots.
 */
#include "Connection.h"
#include "EmployeeIdentification.h"
#include "LanguageRow.h"
#include "LocalClock.h"
#include "OtherProgram.h"
#include "PunchLanguage.h"
#include "PunchRecorder.h"
#include "PunchScreenInput.h"
#include "RecordingDialogs.h"
#include "TClock2.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"
#include "TranslatedScreen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// Lets Language be stored in QTest data columns and read back by QFETCH.
Q_DECLARE_METATYPE(Language)

// The punch screen in the languages of its row, driven through its controls on a real SQLite
// file: what it shows in each, that it is Chinese again for the next punch, and that what the
// punches write is the same whatever the language.
class PunchScreenLanguagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TemporaryWorkingDirectory> workDir;
    // Runs SQL on the same file outside the screen, both to seed it and to read back what the
    // punches wrote.
    std::unique_ptr<OtherProgram> other;
    std::unique_ptr<Connection> connection;
    // Records the text of each message box instead of leaving it open; takeTexts hands over what
    // was recorded.
    std::unique_ptr<RecordingDialogs> dialogs;

    // What a day of punches showed and left behind.
    struct Traces {
        QStringList captionsWhileRefused; // of the punch buttons, while the refused punch is mended
        QStringList captionsAfterPunch;   // once that punch is confirmed
        // Texts of the message boxes, in the order they were shown.
        QStringList messages;
        QStringList clock;
        QStringList overtime;
        QStringList journal; // without the punches' ids, checksums and clock readings
    };

    // Goes from the connection to the directory, so the directory is removed only after both users
    // of the file inside it are gone; resetting empty pointers does nothing, so a second call is
    // harmless.
    void closeDatabase()
    {
        connection.reset();
        other.reset();
        workDir.reset();
    }
    // A new working directory with a new database: one employee and one shift.
    void freshDatabase()
    {
        // A second call within one test, as in punchInEachLanguage, first drops the previous
        // database.
        closeDatabase();
        workDir = std::make_unique<TemporaryWorkingDirectory>();
        // The file's name matters: punchKeptForLaterInALanguage renames this file to cut the
        // screen off from it.
        const QString connectionString = TestDatabases::createSqlite(workDir->filePath(u"basedb.mdb"_s));
        other = std::make_unique<OtherProgram>(connectionString);
        // Card 1001 belongs to A001; punchTheDay offers 1002 first so that the card is refused.
        other->run(
            u"INSERT INTO employee (emp_no, emp_name, clock_no, pres_lv) VALUES ('A001', '王小明', '1001', 'A')"_s);
        other->run(u"INSERT INTO pres_sys (comp, class_no, class_item, work1, work2) "
                   "VALUES ('', '01', '日班', '08:00', '17:00')"_s);
        connection = std::make_unique<Connection>(u"CUSConnection1"_s);
        connection->setConnectionString(connectionString);
    }
    // The thread that writes punches reads the clock too: a new time is a new source, which the
    // clock swaps under its lock.
    static void setClock(const QString& time)
    {
        // The date is fixed, which is why every expected confirmation reads 2024/05/03.
        const QDateTime now = QDateTime::fromString(u"2024-05-03 "_s + time, u"yyyy-MM-dd HH:mm:ss"_s);
        // The lambda holds its own copy of the time, so the clock stands still until the next
        // setClock.
        LocalClock::setSource([now] { return now; });
    }
    static void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // With no language the row is left alone, so the baseline day never touches it.
    static void choose(TClock2& screen, std::optional<Language> language)
    {
        if (language)
            click(screen.languageRow->button(*language));
    }
    // In the order start of shift, end of shift, start of overtime, end of overtime.
    static QStringList punchButtonCaptions(const TClock2& screen)
    {
        return {screen.SpeedButton1->text(), screen.SpeedButton2->text(), screen.SpeedButton3->text(),
                screen.SpeedButton4->text()};
    }

    // One employee's day, with the language chosen before each punch but the one that follows
    // his first: a wrong card, the start of his shift, its end, his overtime, and a second end.
    Traces punchTheDay(std::optional<Language> language)
    {
        Traces traces;
        TClock2 screen(*connection);
        // 08:05:09 shows as 08:05 in the confirmation, since only hours and minutes are shown.
        setClock(u"08:05:09"_s);
        choose(screen, language);
        // The wrong card makes the first punch a refusal, taken while the chosen language holds.
        identify(screen, u"A001"_s, u"1002"_s);
        click(screen.SpeedButton1);
        // Taken while the refusal is being mended, so these captions are still in the chosen
        // language.
        traces.captionsWhileRefused = punchButtonCaptions(screen);
        identify(screen, u"A001"_s, u"1001"_s);
        click(screen.SpeedButton1);
        // After the confirmed punch the captions are read again; the test expects Chinese here
        // whatever was chosen.
        traces.captionsAfterPunch = punchButtonCaptions(screen);
        setClock(u"17:31:00"_s);
        // No language is chosen before this punch, so its confirmation stays Chinese.
        click(screen.SpeedButton2);
        // Overtime start, overtime end, and a second end of shift, each after choosing the
        // language again.
        const std::pair<QString, QToolButton*> later[] = {{u"18:00:00"_s, screen.SpeedButton3},
                                                          {u"20:10:00"_s, screen.SpeedButton4},
                                                          {u"20:15:00"_s, screen.SpeedButton2}};
        for (const auto& [time, button] : later) {
            setClock(time);
            choose(screen, language);
            click(button);
        }
        // Every message of the whole day, the refusal included.
        traces.messages = dialogs->takeTexts();
        traces.clock = other->rows(u"SELECT * FROM clock"_s);
        traces.overtime = other->rows(u"SELECT * FROM pre_over"_s);
        traces.journal = journalLines();
        return traces;
    }

    QStringList journalLines() const
    {
        // Strips each field whose values differ between two runs, with its leading space: "kind=上班
        // id=7 prev=ab" becomes "kind=上班".
        static const QRegularExpression varying(u" (id|prev|offset|jump)=\\S*"_s);
        QStringList lines;
        const QDir journal(workDir->filePath(u"journal"_s));
        // Sorted by name, so two runs list the journal files in the same order.
        for (const QString& name : journal.entryList(QDir::Files, QDir::Name)) {
            QFile file(journal.filePath(name));
            // A journal that cannot be read stops the whole run, not just this test.
            if (!file.open(QIODevice::ReadOnly))
                qFatal("cannot read the journal");
            // Skipping empty parts drops the empty piece after a final newline.
            for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
                lines.append(QString(line).remove(varying));
        }
        return lines;
    }

    // Every message a punch can show, as the screen would show it now.
    static QStringList punchMessages()
    {
        QStringList texts;
        // Built with the screen's own functions, so the texts follow whatever translation is
        // installed at the time of the call.
        for (const IdentificationRefusal refusal :
             {IdentificationRefusal::NoCard, IdentificationRefusal::NoEmployeeNumber, IdentificationRefusal::WrongCard})
            texts.append(refusalMessage(refusal));
        for (const PunchKind kind :
             {PunchKind::ShiftStart, PunchKind::ShiftEnd, PunchKind::OvertimeStart, PunchKind::OvertimeEnd})
            texts.append(punchConfirmation(u"王小明"_s, kind, {u"2024/05/03"_s, u"08:05"_s}));
        // Looked up in the TClock2 context, so these come out in the current language as the
        // screen's do.
        texts.append(QCoreApplication::translate("TClock2", "已記錄於本機，資料庫恢復後補登"));
        texts.append(QCoreApplication::translate("TClock2", "打卡記錄無法寫入本機日誌："));
        return texts;
    }

    // Shared by textsFitTheirPlaces and screenshots; Chinese has an empty face, and the font
    // family checks are skipped for it.
    static void addLanguageRows()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("face"); // the font face the language's texts are shown in
        QTest::newRow("Chinese") << Language::Chinese << QString();
        QTest::newRow("English") << Language::English << u"DejaVu Sans"_s;
        QTest::newRow("Indonesian") << Language::Indonesian << u"DejaVu Sans"_s;
        QTest::newRow("Vietnamese") << Language::Vietnamese << u"DejaVu Sans"_s;
        QTest::newRow("Thai") << Language::Thai << u"Loma"_s;
    }

private Q_SLOTS:
    // The clock is set before any screen is made, so each test starts at the same moment.
    void init()
    {
        freshDatabase();
        dialogs = std::make_unique<RecordingDialogs>();
        setClock(u"08:05:09"_s);
    }
    void cleanup()
    {
        // Clears the source that setClock installed, so no fixed time carries into the next test.
        LocalClock::setSource({});
        dialogs.reset();
        closeDatabase();
    }

    // Chinese has no row here, because each row's day is compared against a Chinese day.
    void punchInEachLanguage_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("English") << Language::English
                                 << QStringList{u"Start work"_s, u"End work"_s, u"Start OT"_s, u"End OT"_s}
                                 << u"Wrong card number!\nPlease enter your card number again."_s
                                 << QStringList{u"Work started: "_s, u"Work ended: "_s, u"OT started: "_s,
                                                u"OT ended: "_s};
        QTest::newRow("Indonesian") << Language::Indonesian
                                    << QStringList{u"Masuk"_s, u"Pulang"_s, u"Mulai lembur"_s, u"Akhiri lembur"_s}
                                    << u"Nomor kartu salah!\nSilakan masukkan nomor kartu lagi."_s
                                    << QStringList{u"Masuk: "_s, u"Pulang: "_s, u"Mulai lembur: "_s,
                                                   u"Selesai lembur: "_s};
        QTest::newRow("Vietnamese") << Language::Vietnamese
                                    << QStringList{u"Vào ca"_s, u"Ra ca"_s, u"Vào tăng ca"_s, u"Ra tăng ca"_s}
                                    << u"Số thẻ không đúng!\nVui lòng nhập lại số thẻ."_s
                                    << QStringList{u"Giờ vào ca: "_s, u"Giờ ra ca: "_s, u"Giờ vào tăng ca: "_s,
                                                   u"Giờ ra tăng ca: "_s};
        QTest::newRow("Thai") << Language::Thai << QStringList{u"เข้างาน"_s, u"เลิกงาน"_s, u"เริ่มโอที"_s, u"เลิกโอที"_s}
                              << u"หมายเลขบัตรไม่ถูกต้อง\nกรุณาใส่หมายเลขบัตรอีกครั้ง"_s
                              << QStringList{u"เวลาเข้างาน: "_s, u"เวลาเลิกงาน: "_s, u"เวลาเริ่มโอที: "_s,
                                             u"เวลาเลิกโอที: "_s};
    }
    void punchInEachLanguage()
    {
        QFETCH(Language, language);
        QFETCH(QStringList, captions);
        QFETCH(QString, refusal);
        QFETCH(QStringList, labels);
        // The baseline: the same day with no language chosen.
        const Traces chinese = punchTheDay(std::nullopt);
        QCOMPARE(chinese.captionsAfterPunch, (QStringList{u"上班"_s, u"下班"_s, u"加班上班"_s, u"加班下班"_s}));
        // The translated day starts from the same empty tables and journal as the baseline did.
        freshDatabase();
        const Traces translated = punchTheDay(language);
        // Name, two spaces, label, date, three spaces, time: "王小明  Work started: 2024/05/03
        // 08:05".
        const auto confirmation = [](const QString& label, const QString& time) {
            return u"王小明  "_s + label + u"2024/05/03   "_s + time;
        };
        // A refusal keeps the language for the punch that mends it; the punch after is Chinese.
        QCOMPARE(translated.captionsWhileRefused, captions);
        QCOMPARE(translated.captionsAfterPunch, chinese.captionsAfterPunch);
        // The shift end at 17:31 is Chinese because no language was chosen before it; the second
        // end at 20:15 uses the shift end label.
        QCOMPARE(translated.messages,
                 (QStringList{refusal, confirmation(labels.at(0), u"08:05"_s),
                              confirmation(u"下班時間："_s, u"17:31"_s), confirmation(labels.at(2), u"18:00"_s),
                              confirmation(labels.at(3), u"20:10"_s), confirmation(labels.at(1), u"20:15"_s)}));
        // The language must leave no trace in what the punches write.
        QCOMPARE(translated.clock, chinese.clock);
        QCOMPARE(translated.overtime, chinese.overtime);
        QCOMPARE(translated.journal, chinese.journal);
        // The journal names the punch kinds in Chinese even on a translated day.
        QVERIFY(translated.journal.join(u'\n').contains(u"kind=加班下班"_s));
    }

    // The database away: the engine's text stays as the engine gives it, the punch kept for
    // later is said in the language chosen, and the next punch is Chinese again.
    void punchKeptForLaterInALanguage()
    {
        TClock2 screen(*connection);
        setClock(u"08:05:09"_s);
        // The employee is identified while the file is still reachable.
        identify(screen, u"A001"_s, u"1001"_s);
        const QString file = workDir->filePath(u"basedb.mdb"_s);
        // With the file renamed the database cannot be opened, so the punch is kept locally.
        QVERIFY(QFile::rename(file, workDir->filePath(u"away.mdb"_s)));
        choose(screen, Language::Vietnamese);
        click(screen.SpeedButton1);
        // First the engine's own text with the full path, untranslated, then the kept-for-later
        // message in Vietnamese.
        QCOMPARE(dialogs->takeTexts(),
                 (QStringList{u"Could not find file '%1'."_s.arg(file), u"Đã lưu lượt chấm công trên máy này.\n"
                                                                        "Sẽ ghi nhận khi hệ thống hoạt động lại."_s}));
        QCOMPARE(screen.SpeedButton1->text(), u"上班"_s);
    }

    void chineseAgainAfterThirtySecondsWithoutInput()
    {
        TClock2 screen(*connection);
        // Taken before any language is chosen, to check later that the Chinese font comes back
        // along with the text.
        const QFont chineseCaption = screen.SpeedButton3->font();
        choose(screen, Language::Thai);
        QCOMPARE(screen.SpeedButton3->text(), u"เริ่มโอที"_s);
        // 30000 ms is the thirty seconds.
        QTimer& idle = screen.findChild<PunchLanguage*>()->idleTimer();
        QCOMPARE(idle.interval(), 30000);
        QVERIFY(idle.isActive());
        // Emitting the timer's signal directly stands in for thirty seconds of idleness without
        // waiting.
        QVERIFY(QMetaObject::invokeMethod(&idle, "timeout"));
        QCOMPARE(screen.SpeedButton3->text(), u"加班上班"_s);
        QCOMPARE(screen.SpeedButton3->font(), chineseCaption);
        QVERIFY(screen.languageRow->button(Language::Chinese)->isChecked());
        // The message box font must be back at the application's default, not left at the chosen
        // language's.
        QCOMPARE(QApplication::font("QMessageBox"), QApplication::font());
    }

    void textsFitTheirPlaces_data() { addLanguageRows(); }
    void textsFitTheirPlaces()
    {
        QFETCH(Language, language);
        QFETCH(QString, face);
        TClock2 screen(*connection);
        // The screen must be shown and exposed before its controls have the sizes the checks
        // measure.
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        choose(screen, language);

        // Every caption of the screen, those added later included, and the row's.
        QList<QWidget*> captions;
        // Direct children only; the row's own buttons are added by the next loop.
        for (QWidget* control : screen.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->isVisibleTo(&screen) &&
                (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)))
                captions.append(control);
        }
        // punchLanguages supplies the row's buttons, which are not direct children of the screen.
        for (const Language each : punchLanguages)
            captions.append(screen.languageRow->button(each));
        for (const QWidget* caption : std::as_const(captions)) {
            const QString text = caption->property("text").toString();
            const int width = QFontMetrics(caption->font()).horizontalAdvance(text);
            QVERIFY2(
                width + 2 * TranslatedScreen::captionMargin <= caption->width(),
                qPrintable(u"\"%1\" is %2 pixels wide, its control %3"_s.arg(text).arg(width).arg(caption->width())));
            QVERIFY2(QFontInfo(caption->font()).pixelSize() >= TranslatedScreen::minimumPixelSize, qPrintable(text));
        }
        if (!face.isEmpty()) {
            for (const QToolButton* punch :
                 {screen.SpeedButton1, screen.SpeedButton2, screen.SpeedButton3, screen.SpeedButton4})
                QCOMPARE(QFontInfo(punch->font()).family(), face);
        }

        // The row keeps clear of every other control and stays within the window.
        QVERIFY(screen.rect().contains(screen.languageRow->geometry()));
        // The row is skipped because it would intersect itself.
        for (const QWidget* control : screen.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control != screen.languageRow && control->isVisibleTo(&screen))
                QVERIFY2(!control->geometry().intersects(screen.languageRow->geometry()),
                         control->metaObject()->className());
        }
        for (const Language each : punchLanguages) {
            const QRect place = screen.languageRow->button(each)->geometry();
            // Button geometry is relative to the row, and the row's rect starts at its origin, so
            // both are in the same coordinates.
            QVERIFY2(screen.languageRow->rect().contains(place), qPrintable(languageName(each)));
        }

        // Every line of every message fits the message box it is shown in, without being wrapped.
        for (const QString& text : punchMessages()) {
            // Shown with the screen as parent, as the screen's own messages are.
            QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, &screen);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            // qt_msgbox_label is the object name Qt gives a message box's text label.
            const QLabel* shown = box.findChild<QLabel*>(u"qt_msgbox_label"_s);
            QVERIFY(shown);
            if (!face.isEmpty())
                QCOMPARE(QFontInfo(shown->font()).family(), face);
            // Each line is measured on its own; a line wider than the label would have been
            // wrapped.
            for (const QString& line : text.split(u'\n')) {
                const int width = QFontMetrics(shown->font()).horizontalAdvance(line);
                QVERIFY2(width <= shown->contentsRect().width(),
                         qPrintable(u"\"%1\" is %2 pixels wide, the box's text %3"_s.arg(line).arg(width).arg(
                             shown->contentsRect().width())));
            }
        }
    }

    // Pictures of the screen in each language for a person to look at, in the build tree.
    void screenshots_data() { addLanguageRows(); }
    void screenshots()
    {
        QFETCH(Language, language);
        TClock2 screen(*connection);
        // Stopping Timer1 keeps it from firing while the picture is taken.
        screen.Timer1->stop();
        identify(screen, u"A001"_s, u"1001"_s);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        choose(screen, language);
        // The directory comes from the build, so the pictures land in the build tree.
        const QDir folder(QStringLiteral(PUNCHCLOCK_BINARY_DIR "/test-artefacts"));
        QVERIFY(folder.mkpath(u"."_s));
        // Chinese gets zh_TW; every other language uses its languageCode.
        const QString code = language == Language::Chinese ? u"zh_TW"_s : languageCode(language);
        QVERIFY(screen.grab().save(folder.filePath(u"punch-screen-%1.png"_s.arg(code))));
    }
};

// The moc output included below is needed because this Q_OBJECT class is declared in a source
// file.
QTEST_MAIN(PunchScreenLanguagesTest)
#include "tst_punch_screen_languages.moc"
