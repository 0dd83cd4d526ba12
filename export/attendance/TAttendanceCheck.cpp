/*
 * Builds the check window by hand with fixed geometry and runs every handler through the event
 * guard. A month choice drives check, which empties the grids, disables export, reads check.ini
 * again and runs checkAttendance on the connection. The findings are shown and export enabled only
 * when that check returns. Export writes the kept findings to the checked month's workbook and
 * opens it on the desktop.
 */
#include "TAttendanceCheck.h"

#include "AttendanceCheck.h"
#include "AttendanceWorkbook.h"
#include "CheckSettings.h"
#include "ChineseFont.h"
#include "EventGuard.h"
#include "LocalClock.h"
#include "UserDialogs.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Set on the whole window, so the labels and both grids take this size too.
constexpr int fontPixels = 13;

// Both grids only show results: no editing, whole-row selection, no row numbers.
QTableView* makeGrid(QWidget* parent, QStandardItemModel* model, QRect place)
{
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setVisible(false);
    grid->setGeometry(place);
    return grid;
}

// One new item per text; the model that the row is appended to takes ownership of them.
QList<QStandardItem*> itemsOf(const QStringList& texts)
{
    QList<QStandardItem*> items;
    for (const QString& text : texts)
        items.append(new QStandardItem(text));
    return items;
}

} // namespace

TAttendanceCheck::TAttendanceCheck(Connection& connection, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , connection_(connection)
    , findingsModel_(new QStandardItemModel(this))
    , countsModel_(new QStandardItemModel(this))
{
    setWindowTitle(QStringLiteral("出勤檢查"));
    resize(716, 460);
    setFont(chineseFont(fontPixels));

    MonthLabel = new QLabel(QStringLiteral("月份"), this);
    MonthLabel->setGeometry(16, 16, 40, 24);
    MonthEdit = new QDateEdit(this);
    MonthEdit->setDisplayFormat(QStringLiteral("yyyy/MM"));
    MonthEdit->setGeometry(60, 16, 89, 24);
    ExportButton = new QPushButton(QStringLiteral("匯出Excel"), this);
    ExportButton->setGeometry(160, 16, 75, 25);
    ExportButton->setEnabled(false);
    findingsModel_->setHorizontalHeaderLabels(findingTitles());
    FindingsGrid = makeGrid(this, findingsModel_, {16, 52, 500, 392});
    countsModel_->setHorizontalHeaderLabels({QStringLiteral("規則"), QStringLiteral("件數")});
    CountsGrid = makeGrid(this, countsModel_, {528, 52, 172, 392});

    // FormCreate runs only after the grids exist, since its check fills them. The signals are
    // connected after it, so setting the edit's date there does not start a second check.
    runGuarded([this] { FormCreate(); });
    connect(MonthEdit, &QDateEdit::dateChanged, this, guarded([this] { MonthEditChange(); }));
    connect(ExportButton, &QPushButton::clicked, this, guarded([this] { ExportButtonClick(); }));
}

// The last full month, checked at once.
void TAttendanceCheck::FormCreate()
{
    const CheckPeriod month = CheckPeriod::byDefault();
    MonthEdit->setDate(month.first);
    check(month.first);
}

void TAttendanceCheck::MonthEditChange()
{
    check(MonthEdit->date());
}

void TAttendanceCheck::ExportButtonClick()
{
    // period_ and findings_ come from the same check that returned, since the button stays
    // disabled otherwise.
    const QString path = AttendanceWorkbook::monthPath(period_.first);
    AttendanceWorkbook::save(path, findings_);
    UserDialogs::current().openWithDesktop(path);
}

// Until the month is checked the window shows nothing of it, and a check that fails leaves
// nothing to export.
void TAttendanceCheck::check(const QDate& month)
{
    findings_.clear();
    showFindings();
    ExportButton->setEnabled(false);
    period_ = CheckPeriod::month(month);
    // The settings are read on every check, so a change to check.ini applies to the next month
    // chosen without reopening the window.
    findings_ = checkAttendance(connection_, period_, readCheckSettings(), LocalClock::now());
    showFindings();
    ExportButton->setEnabled(true);
}

void TAttendanceCheck::showFindings()
{
    // Both models are rebuilt from findings_ each time; the counts grid gets one row for each rule
    // that countByRule returns, with its count.
    findingsModel_->removeRows(0, findingsModel_->rowCount());
    for (const AttendanceFinding& finding : findings_)
        findingsModel_->appendRow(itemsOf(findingCells(finding)));
    countsModel_->removeRows(0, countsModel_->rowCount());
    for (const auto& [rule, count] : countByRule(findings_))
        countsModel_->appendRow(itemsOf({ruleName(rule), QString::number(count)}));
    FindingsGrid->resizeColumnsToContents();
    CountsGrid->resizeColumnsToContents();
}
