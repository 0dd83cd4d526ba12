// The window "出勤檢查" through its real controls: opened by the export screen's button, on an
// SQLite file in a temporary working directory holding the sample month; its grids and its
// workbook, read back with xlrd.
#include "AttendanceFixture.h"
#include "Connection.h"
#include "LocalClock.h"
#include "OtherProgram.h"
#include "RecordingDialogs.h"
#include "TAttendanceCheck.h"
#include "Tclockout.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"

#include <QAbstractItemModel>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Rows = QList<QStringList>;

// Reads every cell of the grid's model as its display text, row by row and column by column, so
// that a grid compares with the fixture's lists of strings; a model without rows gives an empty
// list.
Rows gridRows(const QTableView* grid)
{
    const QAbstractItemModel* model = grid->model();
    Rows rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(row, column).data().toString());
        rows.append(cells);
    }
    return rows;
}

// Collects the model's horizontal header texts in column order, for comparison with
// AttendanceFixture::titles().
QStringList gridTitles(const QTableView* grid)
{
    QStringList titles;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        titles.append(grid->model()->headerData(column, Qt::Horizontal).toString());
    return titles;
}

} // namespace

class AttendanceWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void openedFromTheExportScreen();
    void anotherMonth();
    void buttonInFreeSpace();
    void failedCheck();
    void workbookWithoutTempFolder();

private:
    TAttendanceCheck* openWindow();

    // Held in optionals so that init can build each part in the order it needs and cleanup can
    // destroy them one by one in reverse, which gives every test a fresh directory, database and
    // screen.
    std::optional<TemporaryWorkingDirectory> work_;
    std::optional<Connection> connection_;
    std::optional<OtherProgram> database_;
    std::optional<RecordingDialogs> dialogs_;
    std::unique_ptr<Tclockout> screen_;
};

void AttendanceWindowTest::init()
{
    // The clock reads as after the sample month, so the window opens on that month and its grids
    // hold the sample findings without a date being chosen.
    LocalClock::setSource([] { return AttendanceFixture::afterSampleMonth(); });
    work_.emplace();
    // The database file lies inside the temporary directory, so resetting work_ in cleanup removes
    // it along with everything the export wrote.
    const QString connectionString = TestDatabases::createSqlite(work_->filePath(u"basedb.db"_s));
    connection_.emplace(u"attendance-window"_s);
    connection_->setConnectionString(connectionString);
    database_.emplace(connectionString);
    AttendanceFixture::addSampleMonth(*database_);
    QVERIFY(QDir(work_->path()).mkdir(u"temp"_s));
    dialogs_.emplace();
    // The dialog recorder is emplaced before the screen and reset after it, so it is in place for
    // every message the screen and its windows show.
    screen_ = std::make_unique<Tclockout>(*connection_, nullptr);
    screen_->show();
}

void AttendanceWindowTest::cleanup()
{
    // Destroyed in the reverse of init's order: the screen and its windows go before the dialogs
    // and connection they use, and the directory goes last, after every connection to its file is
    // closed. The clock source is cleared so that no later test reads this fixture's time.
    screen_.reset();
    dialogs_.reset();
    database_.reset();
    connection_.reset();
    work_.reset();
    LocalClock::setSource({});
}

TAttendanceCheck* AttendanceWindowTest::openWindow()
{
    // Button8's click either builds the window or shows the existing one. qFatal stops the whole
    // run when anything other than one child window is found, since the later checks would
    // otherwise look at the wrong object.
    screen_->Button8->click();
    const QList<TAttendanceCheck*> windows = screen_->findChildren<TAttendanceCheck*>();
    if (windows.size() != 1)
        qFatal("%d attendance windows", int(windows.size()));
    return windows.first();
}

void AttendanceWindowTest::openedFromTheExportScreen()
{
    QCOMPARE(screen_->Button8->text(), u"出勤檢查"_s);
    TAttendanceCheck* window = openWindow();
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), u"出勤檢查"_s);
    // The last full month, checked at once.
    QCOMPARE(window->MonthEdit->date(), QDate(2024, 5, 1));
    QCOMPARE(window->MonthEdit->text(), u"2024/05"_s);
    QCOMPARE(gridTitles(window->FindingsGrid), AttendanceFixture::titles());
    QCOMPARE(gridRows(window->FindingsGrid), AttendanceFixture::sampleFindings());
    QCOMPARE(gridRows(window->CountsGrid), AttendanceFixture::sampleCounts());

    QCOMPARE(window->ExportButton->text(), u"匯出Excel"_s);
    window->ExportButton->click();
    // The workbook's name carries the checked month as yyyyMM under temp/, so May 2024 gives
    // 出勤異常202405.xls.
    const QString path = work_->filePath(u"temp/出勤異常202405.xls"_s);
    // A successful export shows no message and opens just the written file.
    QCOMPARE(dialogs_->takeTexts(), QStringList());
    QCOMPARE(dialogs_->openedPaths, QStringList{path});
    const AttendanceFixture::XlsSheet sheet = AttendanceFixture::readXlsSheet(path);
    QCOMPARE(sheet.complaints, QString());
    QCOMPARE(sheet.name, u"Sheet1"_s);
    QCOMPARE(sheet.cells, Rows{AttendanceFixture::titles()} + AttendanceFixture::sampleFindings());
    QCOMPARE(sheet.columnFormats, QStringList(8, u"@"_s));

    // Its button shows the same window again.
    window->hide();
    // A second click returns the hidden window and shows it again, rather than making a new one.
    QCOMPARE(openWindow(), window);
    QVERIFY(window->isVisible());
}

void AttendanceWindowTest::anotherMonth()
{
    TAttendanceCheck* window = openWindow();
    // Changing the date reruns the check without any further click. April has no sample rows, so
    // the findings are empty and every count is 0.
    window->MonthEdit->setDate(QDate(2024, 4, 1));
    QCOMPARE(gridRows(window->FindingsGrid), Rows());
    for (const QStringList& count : gridRows(window->CountsGrid))
        QCOMPARE(count[1], u"0"_s);
    window->ExportButton->click();
    // An empty month still exports a workbook, holding only the title row.
    QCOMPARE(AttendanceFixture::readXlsSheet(work_->filePath(u"temp/出勤異常202404.xls"_s)).cells,
             Rows{AttendanceFixture::titles()});

    // Any day of a month selects that whole month: 20 May gives the same findings as 1 May.
    window->MonthEdit->setDate(QDate(2024, 5, 20));
    QCOMPARE(gridRows(window->FindingsGrid), AttendanceFixture::sampleFindings());
}

// The export screen's controls keep their places: the button lies where no other control is.
void AttendanceWindowTest::buttonInFreeSpace()
{
    const QRect place = screen_->Button8->geometry();
    QVERIFY(screen_->rect().contains(place));
    // Only direct children are compared. Children that are windows are skipped, since their
    // geometry is not a place on the screen's surface.
    for (const QWidget* control : screen_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // On failure, the message names the overlapping control by its objectName.
        if (control != screen_->Button8 && !control->isWindow())
            QVERIFY2(!control->geometry().intersects(place), qPrintable(control->objectName()));
    }
}

// A check that fails shows the record store's error and leaves nothing to export.
void AttendanceWindowTest::failedCheck()
{
    // Without the column clock_etime1, the query named clock_ADOQ cannot be read. The window
    // reports this as soon as it opens, because opening it runs the check.
    database_->run(u"ALTER TABLE clock DROP COLUMN clock_etime1"_s);
    TAttendanceCheck* window = openWindow();
    QCOMPARE(dialogs_->takeTexts(), QStringList{u"clock_ADOQ: Field 'clock_etime1' not found."_s});
    QCOMPARE(gridRows(window->FindingsGrid), Rows());
    QVERIFY(!window->ExportButton->isEnabled());
}

void AttendanceWindowTest::workbookWithoutTempFolder()
{
    TAttendanceCheck* window = openWindow();
    // The folder is removed only after the window has opened, so the check itself succeeds and
    // only the workbook's write fails.
    QVERIFY(QDir(work_->filePath(u"temp"_s)).removeRecursively());
    window->ExportButton->click();
    const QStringList texts = dialogs_->takeTexts();
    QCOMPARE(texts.size(), 1);
    // Only the message's beginning is fixed, so only that part is compared; the whole text is
    // printed on failure.
    QVERIFY2(texts[0].startsWith(u"Cannot write "_s), qPrintable(texts[0]));
    QCOMPARE(dialogs_->openedPaths, QStringList());
}

QTEST_MAIN(AttendanceWindowTest)
#include "tst_attendance_window.moc"
