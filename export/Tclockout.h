#pragma once

#include "ExportProgress.h"
#include "RecordQuery.h"

#include <QWidget>

#include <chrono>
#include <memory>

class Connection;
class FileUploader;
class PunchExport;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TAttendanceCheck;
class XlsWorkbook;
struct TransferSettings;

// The export screen: lists the shift or overtime punches of a date range, stages them into
// ptemp, writes them as a spreadsheet file and uploads the day's file by FTP. The punch screen
// owns it; closing it only hides it.
class Tclockout : public QWidget {
    Q_OBJECT
public:
    Tclockout(Connection& connection, QWidget* parent);
    ~Tclockout() override;

    QLineEdit* MaskEdit1;   // the first date of the range
    QLabel* Label8;         // "到" between the two dates
    QLineEdit* MaskEdit2;   // the last date of the range
    QComboBox* DBComboBox1; // the kind of punches: "上班" or "加班"
    QPushButton* Button5;   // "搜尋": lists the punches of the range
    QPushButton* Button6;   // "匯出Excel": stages the listed punches and writes the workbook
    QPushButton* Button2;   // "上傳檔案": writes the day's workbook and uploads it
    QPushButton* Button4;   // "傳輸設定": shows the transfer settings panel
    QTableView* DBGrid1;    // the punches listed
    QFrame* Panel1;         // the transfer settings panel
    QLineEdit* Edit1;       // on the panel: the FTP user
    QLineEdit* Edit2;       // on the panel: the FTP password
    QLineEdit* Edit3;       // on the panel: the FTP host
    QLineEdit* Edit4;       // on the panel: the remote directory
    QLineEdit* Edit5;       // on the panel: the unit that names the uploaded file
    QPushButton* Button7;   // "確定" on the panel: saves the transfer settings
    QTableView* DBGrid2;    // invisible: the rows staged in ptemp
    QPushButton* Button1;   // invisible "暫匯": stages the listed punches into ptemp
    QPushButton* Button3;   // invisible "暫匯": stages and saves the day's workbook for the upload
    QPushButton* Button8;   // "出勤檢查": opens the attendance check

    RecordQuery clock_ADOQ;    // the punches of the range, from clock or pre_over
    RecordQuery clockexp_ADOQ; // the staged rows of ptemp

    // How long a search or an export runs before its progress dialog may show.
    std::chrono::milliseconds progressDelay{500};

private:
    void FormCreate();
    void Button5Click();
    void Button1Click(const PunchExport& punchExport, const ExportProgress& progress);
    void Button6Click();
    void Button3Click(const PunchExport& dayFile);
    void Button4Click();
    void Button8Click();
    void Button7Click();
    void Button2Click();

    XlsWorkbook stagedWorkbook(const PunchExport& punchExport, const ExportProgress& progress);
    void saveReportingFailure(const PunchExport& punchExport, XlsWorkbook workbook);
    TransferSettings panelSettings() const;
    void showOnPanel(const TransferSettings& settings);

    std::unique_ptr<FileUploader> IdFTP1;
    Connection& connection_;
    TAttendanceCheck* attendanceCheck_ = nullptr; // made at the first "出勤檢查"
};
