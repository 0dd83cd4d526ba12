/*
 * Builds the first-start window: four choice buttons, each beside its explanation, and below them
 * a progress label, a bar and a table list that stay hidden until an import. The create and import
 * buttons call FirstStart and, on success, finish() sets made_ and closes the window. The server
 * button runs TfrmSetup with this window as its owner, and a successful save there calls
 * requestEnd, which also sets made_. During an import, setBusy disables every button and
 * closeEvent refuses to close, while the progress callback repaints the window. Each click catches
 * its own failure and shows it in a message box, and the window stays open.
 */
#include "TfrmFirstStart.h"

#include "ChineseFont.h"
#include "EventGuard.h"
#include "FirstStart.h"
#include "TabOrder.h"
#include "TfrmSetup.h"
#include "UserDialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int textPixels = 15;

QLabel* makeText(const QString& text, int pixelSize = textPixels)
{
    auto* label = new QLabel(text);
    label->setFont(chineseFont(pixelSize));
    // Word wrap lets long explanations break inside the window's fixed width of 640 pixels.
    label->setWordWrap(true);
    return label;
}

// The working directory as its user knows it: under the home folder, written from "~".
QString shownFolder()
{
    const QString here = QDir::currentPath();
    const QString home = QDir::homePath();
    // The slash after home keeps a sibling folder from matching. For example, home "/home/u" and
    // here "/home/u/clock" give "~" plus mid(7), which is "~/clock". The home folder itself does
    // not match and is shown in full.
    if (here.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + here.mid(home.size());
    return QDir::toNativeSeparators(here);
}

QPushButton* makeButton(const QString& caption)
{
    auto* button = new QPushButton(caption);
    button->setFont(chineseFont(16));
    button->setAutoDefault(false);
    button->setMinimumHeight(32);
    return button;
}

} // namespace

TfrmFirstStart::TfrmFirstStart(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("打卡 — 第一次使用"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    layout->addWidget(makeText(QStringLiteral("第一次使用打卡鐘"), 22));
    // The text is selectable, so the folder can be copied.
    QLabel* where = makeText(
        QStringLiteral("這個工作資料夾還沒有打卡鐘的資料庫：\n%1\n請選擇打卡鐘要使用的資料庫。").arg(shownFolder()));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);

    createButton = makeButton(QStringLiteral("建立新的資料庫"));
    importButton = makeButton(QStringLiteral("匯入舊系統的 Access 資料庫…"));
    serverButton = makeButton(QStringLiteral("連線到 SQL Server…"));
    quitButton = makeButton(QStringLiteral("結束"));
    const QList<QPair<QPushButton*, QString>> choices{
        {createButton, QStringLiteral("在工作資料夾建立一個新的空白資料庫（database/basedb.mdb）。打卡鐘啟動後，"
                                      "請先按「設定員工」輸入第一批員工的編號、姓名與卡號。")},
        {importButton, QStringLiteral("選擇 Windows 版打卡鐘的 basedb.mdb（Access 2000–2003），把員工與所有打卡紀錄"
                                      "匯入新的資料庫，並逐一核對每個資料表。原檔案不會被更改。")},
        {serverButton, QStringLiteral("輸入 SQL Server 的主機、資料庫與帳號；連線測試成功後儲存設定。")},
        {quitButton, QStringLiteral("不建立任何檔案，也不啟動打卡鐘。")},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    // Each choice takes one grid row. The button sits top-aligned in column 0, so it stays level
    // with the first line of a wrapped explanation, and column 1 takes all the extra width.
    for (int row = 0; row < choices.size(); ++row) {
        grid->addWidget(choices.at(row).first, row, 0, Qt::AlignTop);
        grid->addWidget(makeText(choices.at(row).second), row, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    progressLabel = makeText(QString());
    progressBar = new QProgressBar;
    tableList = new QListWidget;
    tableList->setFont(chineseFont(textPixels));
    // The height holds five lines of the list's font plus 12 pixels, and it stays the same however
    // many tables are listed.
    tableList->setFixedHeight(5 * tableList->fontMetrics().height() + 12);
    const QList<QWidget*> importViews{progressLabel, progressBar, tableList};
    // These widgets stay hidden until setBusy first shows them for an import.
    for (QWidget* importView : importViews) {
        importView->hide();
        layout->addWidget(importView);
    }
    layout->addStretch();
    setFixedWidth(640);

    chainTabOrder({createButton, importButton, serverButton, quitButton});
    connect(createButton, &QPushButton::clicked, this, guarded([this] { createButtonClick(); }));
    connect(importButton, &QPushButton::clicked, this, guarded([this] { importButtonClick(); }));
    connect(serverButton, &QPushButton::clicked, this, guarded([this] { serverButtonClick(); }));
    // Quit only closes the window; made_ stays false, so the program exits with status 1.
    connect(quitButton, &QPushButton::clicked, this, &QWidget::close);
}

TfrmFirstStart::~TfrmFirstStart() = default;

void TfrmFirstStart::closeEvent(QCloseEvent* event)
{
    // An import under way finishes or fails first: it never leaves half a database.
    if (busy_)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TfrmFirstStart::createButtonClick()
{
    try {
        // On failure, createDatabase removes whatever it made, so the user can simply choose
        // again.
        FirstStart::createDatabase();
    } catch (const std::exception& error) {
        showFailure(QStringLiteral("無法建立新的資料庫。"), error);
        return;
    }
    finish();
}

void TfrmFirstStart::importButtonClick()
{
    const QString accessFile = UserDialogs::current().chooseFileToOpen(
        this, QStringLiteral("選擇舊系統的 Access 資料庫"), QStringLiteral("Access 資料庫 (*.mdb);;所有檔案 (*)"));
    // An empty path means the chooser was cancelled, and nothing changes.
    if (accessFile.isEmpty())
        return;
    tableList->clear();
    // Every table gets its line up front, in tableNames order. The progress and check lines later
    // find their row through the index of that list.
    for (const QString& table : AccessImport::tableNames())
        tableList->addItem(QStringLiteral("%1：等待匯入").arg(table));
    progressLabel->setText(QStringLiteral("匯入 %1").arg(QDir::toNativeSeparators(accessFile)));
    // A range of 0 to 0 shows a busy indicator until the first progress report sets a real range.
    progressBar->setRange(0, 0);
    AccessImport::Result result;
    setBusy(true);
    try {
        result = FirstStart::importAccessDatabase(accessFile,
                                                  [this](const QString& table, qint64 rowsDone, qint64 rowsExpected) {
                                                      showImportProgress(table, rowsDone, rowsExpected);
                                                  });
    } catch (const std::exception& error) {
        // Only the bar hides; the label and list stay visible to show the outcome.
        setBusy(false);
        progressLabel->setText(QStringLiteral("匯入失敗，沒有留下任何檔案。"));
        showFailure(QStringLiteral("無法匯入 Access 資料庫。"), error);
        return;
    }
    setBusy(false);
    showChecks(result);
    // A mismatch comes back as a result, not an exception. The list already names the differing
    // table, and made_ stays false, so the window stays open.
    if (!result.allEqual()) {
        progressLabel->setText(QStringLiteral("匯入的資料與檔案不相符，沒有留下任何檔案。"));
        UserDialogs::current().showMessage(this, progressLabel->text(), applicationTitle(), UserDialogs::Icon::Error);
        return;
    }
    progressLabel->setText(QStringLiteral("匯入完成，每個資料表都與檔案相符。"));
    UserDialogs::current().showMessage(this, progressLabel->text() + QStringLiteral("\n按「確定」啟動打卡鐘。"),
                                       applicationTitle(), UserDialogs::Icon::Information);
    finish();
}

void TfrmFirstStart::serverButtonClick()
{
    // The dialog's owner is this window. Because readsSettingsFile is false, no link.txt is read;
    // the entered settings go into settings_, and requestEnd sets made_.
    TfrmSetup dialog(*this, this);
    // There is no file to fill the fields from: the kind is the server's, the folders are empty.
    dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->findText(QStringLiteral("SQL")));
    dialog.Edit5->clear();
    dialog.Edit6->clear();
    dialog.exec();
    // made_ is true only when btbtnCheckClick has tested and saved the settings. A dialog closed
    // any other way leaves this window open.
    if (made_)
        close();
}

void TfrmFirstStart::showImportProgress(const QString& table, qint64 rowsDone, qint64 rowsExpected)
{
    // The file's count is a hint: a table may hold more rows than it says.
    const qint64 rowsShown = std::max(rowsDone, rowsExpected);
    // A table missing from tableNames gives index -1 and a null item, so its line is skipped, but
    // the bar still moves.
    if (QListWidgetItem* line = tableList->item(int(AccessImport::tableNames().indexOf(table))))
        line->setText(QStringLiteral("%1：已匯入 %2 / %3 筆").arg(table).arg(rowsDone).arg(rowsShown));
    // Worked example: 120 rows done against 100 expected shows "120 / 120" and a full bar, rather
    // than a value beyond the bar's range.
    progressBar->setRange(0, int(rowsShown));
    progressBar->setValue(int(rowsDone));
    // The import runs outside the event loop: here the window is drawn again.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmFirstStart::showChecks(const AccessImport::Result& result)
{
    for (const AccessImport::TableCheck& check : result.tables) {
        // As with the progress lines, a check for a table that is not listed is skipped.
        QListWidgetItem* line = tableList->item(int(AccessImport::tableNames().indexOf(check.table)));
        if (!line)
            continue;
        if (check.equal())
            line->setText(QStringLiteral("%1：%2 筆，與檔案相符").arg(check.table).arg(check.sourceRows));
        else
            line->setText(QStringLiteral("%1：檔案 %2 筆，新資料庫 %3 筆，不相符")
                              .arg(check.table)
                              .arg(check.sourceRows)
                              .arg(check.targetRows));
        // Both hashes go into the tooltip, even when the table is equal, so a match can be
        // compared by hand.
        line->setToolTip(
            QStringLiteral("sha256 %1（檔案）\nsha256 %2（新資料庫）").arg(check.sourceSha256, check.targetSha256));
    }
}

void TfrmFirstStart::showFailure(const QString& what, const std::exception& error)
{
    UserDialogs::current().showMessage(this,
                                       what + QLatin1Char('\n') + standardErrorText(QString::fromUtf8(error.what())),
                                       applicationTitle(), UserDialogs::Icon::Error);
}

void TfrmFirstStart::setBusy(bool busy)
{
    busy_ = busy;
    // Quit is disabled too; together with closeEvent, this leaves no way to end the window while
    // an import runs.
    for (QPushButton* button : {createButton, importButton, serverButton, quitButton})
        button->setEnabled(!busy);
    progressLabel->show();
    progressBar->setVisible(busy);
    tableList->show();
}

void TfrmFirstStart::finish()
{
    // made_ is set before close, because main reads made() only after the event loop has ended.
    made_ = true;
    close();
}
