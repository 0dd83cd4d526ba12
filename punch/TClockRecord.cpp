/*
 * Shows one employee's record in a window that closes itself, and prints the same content as his
 * copy. The constructor fills the title, a grid with one row per day and the two month lines from
 * the record it copies. The close timer starts only once the window is shown, and it is paused
 * while the print dialog is open. The screen and the printout build their text from the same
 * helpers, so the grid and the printed table have the same columns.
 */
#include "TClockRecord.h"

#include "ChineseFont.h"
#include "EventGuard.h"
#include "LocalClock.h"
#include "UserDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The pixel size of both the window's font and the printed document's default font.
constexpr int fontPixels = 16;

// The window answers every key itself: none of its controls takes the focus.
QPushButton* makeButton(const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Makes one HTML table row, with each cell escaped and wrapped in the given tag: cells "1" and
// "<2>" with "td" give <tr><td>1</td><td>&lt;2&gt;</td></tr>.
QString htmlRow(const QStringList& cells, const QString& tag)
{
    QString row = QStringLiteral("<tr>");
    for (const QString& cell : cells)
        row += QStringLiteral("<%1>%2</%1>").arg(tag, cell.toHtmlEscaped());
    return row + QStringLiteral("</tr>");
}

} // namespace

TClockRecord::TClockRecord(const EmployeeRecord& record, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , record_(record)
{
    // Closing deletes the window, whether the close comes from the button, the timer or a key.
    setAttribute(Qt::WA_DeleteOnClose);
    // The punch screen waits under it until it closes.
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(tr("查詢紀錄"));
    setFont(chineseFont(fontPixels));
    setFocusPolicy(Qt::StrongFocus);
    resize(600, 620);

    TitleLabel = new QLabel(employeeText() + QLatin1Char('\n') + daysText(), this);
    // One row per day and one column per title; cellsOf must give its cells in the same order and
    // number as columnTitles.
    DaysGrid = new QTableWidget(int(record_.days.size()), int(columnTitles().size()), this);
    DaysGrid->setHorizontalHeaderLabels(columnTitles());
    DaysGrid->verticalHeader()->setVisible(false);
    // The grid takes no edits, no selection and no focus, so every key still reaches
    // keyPressEvent.
    DaysGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DaysGrid->setSelectionMode(QAbstractItemView::NoSelection);
    DaysGrid->setFocusPolicy(Qt::NoFocus);
    for (int row = 0; row < record_.days.size(); ++row) {
        const QStringList cells = cellsOf(record_.days[row]);
        for (int column = 0; column < cells.size(); ++column)
            DaysGrid->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    DaysGrid->resizeColumnsToContents();
    ThisMonthLabel = new QLabel(monthText(record_.thisMonth, true), this);
    LastMonthLabel = new QLabel(monthText(record_.lastMonth, false), this);
    PrintButton = makeButton(tr("列印"), this);
    CloseButton = makeButton(tr("關閉"), this);
    // Single-shot and not started here: showEvent starts it, so the time counts from the moment
    // the window appears.
    CloseTimer = new QTimer(this);
    CloseTimer->setSingleShot(true);
    CloseTimer->setInterval(closeAfterMs);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PrintButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel);
    layout->addWidget(DaysGrid);
    layout->addWidget(ThisMonthLabel);
    layout->addWidget(LastMonthLabel);
    layout->addLayout(buttons);

    connect(PrintButton, &QPushButton::clicked, this, guarded([this] { PrintButtonClick(); }));
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(CloseTimer, &QTimer::timeout, this, &QWidget::close);
}

void TClockRecord::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CloseTimer->start();
}

void TClockRecord::keyPressEvent(QKeyEvent* event)
{
    // Any key at all closes the window; the event is accepted, so it goes no further.
    event->accept();
    close();
}

// The window stays while the print dialog is open, and for the full time after it.
void TClockRecord::PrintButtonClick()
{
    CloseTimer->stop();
    QPrinter printer(QPrinter::HighResolution);
    if (UserDialogs::current().choosePrinter(this, printer))
        print(printer);
    CloseTimer->start();
}

void TClockRecord::print(QPrinter& printer) const
{
    // The employee, days and print-date texts are escaped for HTML. The print date comes from the
    // terminal's clock at the moment of printing, not from the record's today.
    QString html = QStringLiteral("<h2>%1</h2><p>%2<br>%3<br>%4</p>")
                       .arg(tr("出勤紀錄"), employeeText().toHtmlEscaped(), daysText().toHtmlEscaped(),
                            tr("列印日期 %1").arg(LocalClock::dateText(LocalClock::now())).toHtmlEscaped());
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">");
    html += htmlRow(columnTitles(), QStringLiteral("th"));
    for (const EmployeeRecord::Day& day : record_.days)
        html += htmlRow(cellsOf(day), QStringLiteral("td"));
    html += QStringLiteral("</table><p>%1<br>%2</p>")
                .arg(monthText(record_.thisMonth, true).toHtmlEscaped(),
                     monthText(record_.lastMonth, false).toHtmlEscaped());
    QTextDocument document;
    // The printed copy uses the same font and size as the window.
    document.setDefaultFont(chineseFont(fontPixels));
    document.setHtml(html);
    document.print(&printer);
}

QString TClockRecord::employeeText() const
{
    return tr("員工編號 %1　姓名 %2").arg(record_.employeeNumber, record_.employeeName);
}

QString TClockRecord::daysText() const
{
    // From the record's first day to its today, each taken at the start of its day and written by
    // LocalClock::dateText.
    return tr("%1 至 %2 的打卡紀錄")
        .arg(LocalClock::dateText(record_.firstDay().startOfDay()), LocalClock::dateText(record_.today.startOfDay()));
}

QString TClockRecord::monthText(const EmployeeRecord::Month& month, bool current) const
{
    const QString hours = overtimeHoursText(month.overtimeHours);
    const QString cap = QString::number(record_.monthlyCapHours);
    QString text = current ? tr("本月加班 %1 小時（上限 %2 小時）").arg(hours, cap)
                           : tr("上月加班 %1 小時（上限 %2 小時）").arg(hours, cap);
    // Only a month with unreadable hour values gets the extra clause, with their count in place of
    // %n.
    if (month.unreadableHourValues > 0)
        text += tr("，另有 %n 筆時數無法讀取", nullptr, month.unreadableHourValues);
    return text;
}

QStringList TClockRecord::columnTitles()
{
    return {tr("日期"), tr("上班"), tr("下班"), tr("加班上班"), tr("加班下班"), tr("加班時數")};
}

QStringList TClockRecord::cellsOf(const EmployeeRecord::Day& day)
{
    // In the same order as columnTitles: the date, the four punch times, then the overtime hours.
    return {day.date, day.shiftStart, day.shiftEnd, day.overtimeStart, day.overtimeEnd, day.overtimeHours};
}
