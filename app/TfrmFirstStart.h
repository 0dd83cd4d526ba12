#pragma once

#include "AccessImport.h"
#include "ConnectionSettings.h"
#include "SetupDialogOwner.h"

#include <QWidget>

#include <exception>

class QCloseEvent;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// The window of a working directory's first start, before the punch clock has a database: it
// makes a new one, imports the Windows program's Access file or has the setup dialog connect
// to a server. It closes once one of them has made its files; a failure is shown and the
// window stays, with nothing made.
class TfrmFirstStart : public QWidget, private SetupDialogOwner {
    Q_OBJECT
public:
    explicit TfrmFirstStart(QWidget* parent = nullptr);
    ~TfrmFirstStart() override;

    // A database or link.txt was made: the punch clock may start.
    bool made() const { return made_; }

    QPushButton* createButton; // "建立新的資料庫"
    QPushButton* importButton; // "匯入舊系統的 Access 資料庫…": a file chooser, then the import
    QPushButton* serverButton; // "連線到 SQL Server…": the setup dialog
    QPushButton* quitButton;   // "結束": closes the window, nothing made
    QLabel* progressLabel;     // the import's step
    QProgressBar* progressBar; // the rows of the table being imported
    QListWidget* tableList;    // one line a table: its rows as they are imported, then its check

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createButtonClick();
    void importButtonClick();
    void serverButtonClick();

    void showImportProgress(const QString& table, qint64 rowsDone, qint64 rowsExpected);
    void showChecks(const AccessImport::Result& result);
    // What failed, and the error's own text on the next line.
    void showFailure(const QString& what, const std::exception& error);
    void setBusy(bool busy);
    void finish();

    ConnectionSettings& connectionSettings() override { return settings_; }
    void requestEnd() override { made_ = true; }
    bool readsSettingsFile() const override { return false; }

    ConnectionSettings settings_;
    bool made_ = false;
    bool busy_ = false;
};
