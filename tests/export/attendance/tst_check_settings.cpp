// check.ini: the law's general values without it, each key read, and a key or value it cannot
// use refused with its name.
#include "CheckSettings.h"
#include "TemporaryWorkingDirectory.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Stops the whole run with qFatal when check.ini cannot be written in full, since a missing or
// partial file would test other contents than the row's name claims.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("Cannot write %s", qPrintable(path));
}

// The settings as one line, to compare them whole.
QString described(const CheckSettings& s)
{
    // QString::arg replaces the lowest-numbered marker still left on each call, so the chained
    // calls fill %1 to %12 in order and %10 is never taken as %1 followed by 0. Truth values come
    // out as 0 or 1, and 5.5 stays 5.5.
    return u"%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12"_s.arg(s.dailyHours)
        .arg(s.breakMinutes)
        .arg(s.breakAfterHours)
        .arg(s.monthlyOvertimeHours)
        .arg(s.overtimeConsent)
        .arg(s.consentMonthlyOvertimeHours)
        .arg(s.consentThreeMonthOvertimeHours)
        .arg(s.firstMonthOfThreeMonths)
        .arg(s.beyondShiftMinutes)
        .arg(s.restCheck)
        .arg(s.restHours)
        .arg(s.workDaysInARow);
}

} // namespace

class CheckSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void refused_data();
    void refused();
};

void CheckSettingsTest::read_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no file
    QTest::addColumn<QString>("settings");
    // The monthly cap follows the consent. Without consent it is 46, from monthlyOvertimeHours;
    // with consent it is 54, from consentMonthlyOvertimeHours. In "every key", consent is no and
    // monthlyOvertimeHours is 40, so the cap is 40.
    QTest::addColumn<double>("monthlyCap");

    // In described's order: 12 daily hours, 60 break minutes after 4 hours, 46 monthly overtime
    // hours, no consent, 54 and 138 with consent, first month 1, 30 minutes beyond the shift, the
    // rest check on with 11 hours, and 6 work days in a row.
    const QString law = u"12 60 4 46 0 54 138 1 30 1 11 6"_s;
    QTest::newRow("no file: the law's values") << QByteArray() << law << 46.0;
    QTest::newRow("an empty file") << QByteArray("\n") << law << 46.0;
    QTest::newRow("consent: 54 a month") << QByteArray("overtimeConsent=true\n") << u"12 60 4 46 1 54 138 1 30 1 11 6"_s
                                         << 54.0;
    // CRLF line ends are read like LF, and "no" counts as false.
    QTest::newRow("every key") << QByteArray("dailyHours=10\r\nbreakMinutes=30\r\nbreakAfterHours=5.5\r\n"
                                             "monthlyOvertimeHours=40\r\novertimeConsent=no\r\n"
                                             "consentMonthlyOvertimeHours=50\r\nconsentThreeMonthOvertimeHours="
                                             "120\r\nfirstMonthOfThreeMonths=2\r\nbeyondShiftMinutes=15\r\n"
                                             "restCheck=false\r\nrestHours=12\r\nworkDaysInARow=5\r\n")
                               << u"10 30 5.5 40 0 50 120 2 15 0 12 5"_s << 40.0;
    // Text after ';' on a value's line is dropped, together with the spaces before it.
    QTest::newRow("comments after the values")
        << QByteArray("restCheck=false                     ; false for a site whose shifts do not rotate\n"
                      "restHours=10                       ; rest between two days' presence\n")
        << u"12 60 4 46 0 54 138 1 30 0 10 6"_s << 46.0;
    // A line that starts with ';' is a comment, and the spaces around '=' and around the value are
    // trimmed.
    QTest::newRow("comments and spaces") << QByteArray("; site limits\nmonthlyOvertimeHours = 44 \n")
                                         << u"12 60 4 44 0 54 138 1 30 1 11 6"_s << 44.0;
}

void CheckSettingsTest::read()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, settings);
    QFETCH(double, monthlyCap);

    TemporaryWorkingDirectory work;
    // An empty ini writes no file, so readCheckSettings falls back to the law's values.
    if (!ini.isEmpty())
        writeFile(work.filePath(u"check.ini"_s), ini);
    // readCheckSettings is given no path; it finds check.ini where work wrote it.
    const CheckSettings read = readCheckSettings();
    QCOMPARE(described(read), settings);
    QCOMPARE(read.monthlyOvertimeCapHours(), monthlyCap);
}

void CheckSettingsTest::refused_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown key") << QByteArray("monthlyOvertimeHour=54\n")
                                 << u"check.ini: unknown key 'monthlyOvertimeHour'"_s;
    // A key under a section is reported with the section before a slash, and it is refused like
    // any unknown key.
    QTest::newRow("key in a section") << QByteArray("[limits]\ndailyHours=10\n")
                                      << u"check.ini: unknown key 'limits/dailyHours'"_s;
    QTest::newRow("no number") << QByteArray("restHours=eleven\n")
                               << u"check.ini: restHours takes a number from 0 to 24, not 'eleven'"_s;
    // A comma is not read as a decimal point, so 46,5 is refused as no number.
    QTest::newRow("a decimal comma") << QByteArray("monthlyOvertimeHours=46,5\n")
                                     << u"check.ini: monthlyOvertimeHours takes a number from 0 to 744, not '46,5'"_s;
    QTest::newRow("out of range")
        << QByteArray("firstMonthOfThreeMonths=13\n")
        << u"check.ini: firstMonthOfThreeMonths takes a whole number from 1 to 12, not '13'"_s;
    // Whole-number keys refuse a fraction even when it lies inside their range.
    QTest::newRow("no whole number") << QByteArray("breakMinutes=30.5\n")
                                     << u"check.ini: breakMinutes takes a whole number from 0 to 1440, not '30.5'"_s;
    QTest::newRow("no truth value") << QByteArray("restCheck=off\n")
                                    << u"check.ini: restCheck takes true or false, not 'off'"_s;
}

void CheckSettingsTest::refused()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, error);

    TemporaryWorkingDirectory work;
    writeFile(work.filePath(u"check.ini"_s), ini);
    // Only CheckSettingsError is caught, and any other exception leaves the test function. If
    // nothing is thrown, QFAIL fails the row.
    try {
        readCheckSettings();
        QFAIL("the settings were read");
    } catch (const CheckSettingsError& failure) {
        QCOMPARE(QString::fromUtf8(failure.what()), error);
    }
}

QTEST_GUILESS_MAIN(CheckSettingsTest)
#include "tst_check_settings.moc"
