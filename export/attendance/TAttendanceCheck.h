#pragma once

#include "AttendanceFinding.h"
#include "CheckPeriod.h"

#include <QWidget>

class Connection;
class QDateEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The window "出勤檢查": the attendance check of a month, opened from the export screen. It
// checks the month chosen (at first the last full month) with the limits of check.ini, lists
// the findings and their number by rule, and "匯出Excel" writes them to temp/出勤異常yyyymm.xls.
class TAttendanceCheck : public QWidget {
    Q_OBJECT
public:
    TAttendanceCheck(Connection& connection, QWidget* parent);

    QLabel* MonthLabel;
    QDateEdit* MonthEdit;      // the month to check
    QPushButton* ExportButton; // "匯出Excel", enabled once a month has been checked
    QTableView* FindingsGrid;  // employee, name, day, rule, figure, limit
    QTableView* CountsGrid;    // each rule and its number of findings

    const AttendanceFindings& findings() const { return findings_; }

private:
    void FormCreate();
    void MonthEditChange();
    void ExportButtonClick();

    void check(const QDate& month);
    void showFindings();

    Connection& connection_;
    QStandardItemModel* findingsModel_;
    QStandardItemModel* countsModel_;
    CheckPeriod period_;
    AttendanceFindings findings_;
};
