// The window of an employee's record through its real widgets: the days and months it shows, its
// closing by a key, by its timer and by its button, and the copy it prints, read back from the
// PDF file with pdftotext.
#include "LocalClock.h"
#include "RecordingDialogs.h"
#include "TClockRecord.h"
#include "TemporaryWorkingDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

using namespace Qt::StringLiterals;

namespace {

EmployeeRecord sampleRecord()
{
    EmployeeRecord record;
    record.employeeNumber = u"A001"_s;
    record.employeeName = u"王小明"_s;
    record.today = QDate(2024, 5, 10);
    record.days = {
        {u"2024/04/27"_s, u"08:01"_s, u"17:01"_s, u"18:00"_s, u"19:30"_s, u"1.5"_s},
        {u"2024/05/02"_s, u"07:55"_s, u"17:30"_s, {}, {}, {}},
        {u"2024/05/06"_s, u"8:05"_s, {}, {}, {}, {}},
    };
    record.thisMonth = {QDate(2024, 5, 1), 12.5, 0};
    record.lastMonth = {QDate(2024, 4, 1), 47, 1};
    record.monthlyCapHours = 46;
    return record;
}

QStringList headerOf(const QTableWidget* grid)
{
    QStringList titles;
    for (int column = 0; column < grid->columnCount(); ++column)
        titles.append(grid->horizontalHeaderItem(column)->text());
    return titles;
}

QStringList rowsOf(const QTableWidget* grid)
{
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid->columnCount(); ++column)
            cells.append(grid->item(row, column)->text());
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

// The text of a PDF file, its lines laid out as on the page.
QString pdfText(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    if (!pdftotext.waitForFinished() || pdftotext.exitStatus() != QProcess::NormalExit || pdftotext.exitCode() != 0)
        return u"pdftotext failed: "_s + pdftotext.errorString() + QString::fromUtf8(pdftotext.readAllStandardError());
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

class ClockRecordTest : public QObject {
    Q_OBJECT

    RecordingDialogs dialogs_;
    QPointer<TClockRecord> window_;

    void open()
    {
        window_ = new TClockRecord(sampleRecord());
        window_->show();
    }

private Q_SLOTS:
    void cleanup()
    {
        delete window_;
        LocalClock::setSource({});
        dialogs_.printTo.clear();
        dialogs_.printDialogs = 0;
    }

    void showsTheRecord()
    {
        open();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        QCOMPARE(window_->windowTitle(), u"查詢紀錄"_s);
        QCOMPARE(window_->TitleLabel->text(), u"員工編號 A001　姓名 王小明\n2024/04/27 至 2024/05/10 的打卡紀錄"_s);
        QCOMPARE(headerOf(window_->DaysGrid),
                 (QStringList{u"日期"_s, u"上班"_s, u"下班"_s, u"加班上班"_s, u"加班下班"_s, u"加班時數"_s}));
        QCOMPARE(rowsOf(window_->DaysGrid), (QStringList{u"2024/04/27|08:01|17:01|18:00|19:30|1.5"_s,
                                                         u"2024/05/02|07:55|17:30|||"_s, u"2024/05/06|8:05||||"_s}));
        QCOMPARE(window_->ThisMonthLabel->text(), u"本月加班 12.5 小時（上限 46 小時）"_s);
        QCOMPARE(window_->LastMonthLabel->text(), u"上月加班 47.0 小時（上限 46 小時），另有 1 筆時數無法讀取"_s);
        QCOMPARE(window_->CloseTimer->interval(), 20000);
        QVERIFY(window_->CloseTimer->isSingleShot());
        QVERIFY(window_->CloseTimer->isActive());
    }

    void closes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("at a key") << u"key"_s;
        QTest::newRow("when its timer runs out") << u"timer"_s;
        QTest::newRow("by its button") << u"button"_s;
    }
    void closes()
    {
        QFETCH(QString, how);
        open();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        if (how == u"key"_s) {
            // Through the window system, to whichever control would take it.
            QTest::keyClick(window_->windowHandle(), Qt::Key_Space);
        } else if (how == u"timer"_s) {
            QTimerEvent runOut(window_->CloseTimer->timerId());
            QCoreApplication::sendEvent(window_->CloseTimer, &runOut);
        } else {
            QTest::mouseClick(window_->CloseButton, Qt::LeftButton);
        }
        QTRY_VERIFY(window_.isNull());
    }

    // A cancelled print dialog prints nothing; a printed copy holds the employee, the day it was
    // printed, each day's line and the months' hours. The window's time starts again after it.
    void printsTheCopy()
    {
        TemporaryWorkingDirectory workDir;
        LocalClock::setSource([] { return QDateTime(QDate(2024, 5, 11), QTime(9, 30)); });
        open();
        QVERIFY(QTest::qWaitForWindowExposed(window_));

        QTest::mouseClick(window_->PrintButton, Qt::LeftButton);
        QCOMPARE(dialogs_.printDialogs, 1);
        QVERIFY(QDir(workDir.path()).isEmpty());

        dialogs_.printTo = workDir.filePath(u"copy.pdf"_s);
        window_->CloseTimer->stop();
        QTest::mouseClick(window_->PrintButton, Qt::LeftButton);
        QCOMPARE(dialogs_.printDialogs, 2);
        QVERIFY(QFileInfo(dialogs_.printTo).size() > 0);
        const QString text = pdfText(dialogs_.printTo);
        // pdftotext gives the wide space between the number and the name as a plain one.
        for (const QString& expected : {u"員工編號 A001 姓名 王小明"_s, u"2024/04/27 至 2024/05/10"_s,
                                        u"列印日期 2024/05/11"_s, u"本月加班 12.5 小時（上限 46 小時）"_s,
                                        u"上月加班 47.0 小時（上限 46 小時），另有 1 筆時數無法讀取"_s}) {
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in:\n"_s + text));
        }
        const QRegularExpression firstDay(u"2024/04/27 +08:01 +17:01 +18:00 +19:30 +1\\.5"_s);
        QVERIFY2(text.contains(firstDay), qPrintable(text));
        QVERIFY(text.contains(u"加班時數"_s));

        QVERIFY(window_);
        QVERIFY(window_->CloseTimer->isActive());
    }
};

QTEST_MAIN(ClockRecordTest)
#include "tst_clock_record.moc"
