/*
 * Checks PunchLanguage: choose switches the translation that QCoreApplication::translate returns
 * for the shift-start caption, and punchFinished or the timeout of the object's own idle timer
 * brings the Chinese caption back. The changed signal is counted with a QSignalSpy. Input events
 * sent to any object restart the 30-second pause.
 */
#include "PunchLanguage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets Language be a QTest data column and be read back from the spy's recorded QVariant argument.
Q_DECLARE_METATYPE(Language)

// The language of the punch screen on its own: the translations compiled into the program,
// and the return to Chinese after a punch or a pause.
class PunchLanguageTest : public QObject {
    Q_OBJECT

    static QString shiftStartCaption() { return QCoreApplication::translate("TClock2", "上班"); }

private Q_SLOTS:
    void chosenForOnePunch_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("caption");
        QTest::newRow("English") << Language::English << u"Start work"_s;
        QTest::newRow("Indonesian") << Language::Indonesian << u"Masuk"_s;
        QTest::newRow("Vietnamese") << Language::Vietnamese << u"Vào ca"_s;
        QTest::newRow("Thai") << Language::Thai << u"เข้างาน"_s;
    }
    void chosenForOnePunch()
    {
        QFETCH(Language, language);
        QFETCH(QString, caption);
        PunchLanguage chosen;
        QSignalSpy changes(&chosen, &PunchLanguage::changed);
        // Before any choice, the caption is the Chinese source text itself.
        QCOMPARE(shiftStartCaption(), u"上班"_s);

        chosen.choose(language);
        QCOMPARE(chosen.current(), language);
        QCOMPARE(shiftStartCaption(), caption);
        // Choosing the language that is already current emits nothing, so two calls leave the
        // count at 1.
        chosen.choose(language);
        QCOMPARE(changes.size(), 1);

        chosen.punchFinished();
        QCOMPARE(chosen.current(), Language::Chinese);
        QCOMPARE(shiftStartCaption(), u"上班"_s);
        QCOMPARE(changes.size(), 2);
        // The signal carries the new language as its first argument.
        QCOMPARE(changes.last().first().value<Language>(), Language::Chinese);
    }

    void oneLanguageInPlaceOfAnother()
    {
        PunchLanguage chosen;
        chosen.choose(Language::Thai);
        chosen.choose(Language::English);
        QCOMPARE(shiftStartCaption(), u"Start work"_s);
        chosen.choose(Language::Chinese);
        QCOMPARE(shiftStartCaption(), u"上班"_s);
    }

    void chineseAgainAfterThirtySecondsWithoutInput()
    {
        PunchLanguage chosen;
        // A reference to the object's own timer, so the test can stop, start and fire it directly.
        QTimer& idle = chosen.idleTimer();
        QVERIFY(!idle.isActive());
        chosen.choose(Language::Vietnamese);
        QCOMPARE(idle.interval(), 30000);
        QVERIFY(idle.isSingleShot());
        QVERIFY(idle.isActive());

        // Someone at the screen: a key, a click or a touch starts the pause anew.
        QObject anywhere;
        for (const QEvent::Type input : {QEvent::KeyPress, QEvent::MouseButtonPress, QEvent::TouchBegin}) {
            // Stopped first, so isActive afterwards can only come from the event just sent.
            idle.stop();
            QEvent event(input);
            // The receiver is an unrelated QObject, so the restart does not depend on which object
            // gets the input.
            QCoreApplication::sendEvent(&anywhere, &event);
            QVERIFY(idle.isActive());
        }
        idle.stop();
        QEvent painting(QEvent::Paint);
        QCoreApplication::sendEvent(&anywhere, &painting);
        QVERIFY(!idle.isActive());

        idle.start();
        // Emits timeout by name at once instead of waiting 30 s.
        QVERIFY(QMetaObject::invokeMethod(&idle, "timeout"));
        QCOMPARE(chosen.current(), Language::Chinese);
        QCOMPARE(shiftStartCaption(), u"上班"_s);
        QVERIFY(!idle.isActive());
        QEvent key(QEvent::KeyPress);
        // Once back on Chinese, input no longer starts the pause.
        QCoreApplication::sendEvent(&anywhere, &key);
        QVERIFY(!idle.isActive());
    }
};

// A QCoreApplication is enough here, because no widget is built.
QTEST_GUILESS_MAIN(PunchLanguageTest)
#include "tst_punch_language.moc"
