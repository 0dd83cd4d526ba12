#pragma once

#include "EmployeeRecord.h"

#include <QWidget>

class QLabel;
class QPrinter;
class QPushButton;
class QTableWidget;
class QTimer;

// The window of "查詢紀錄" at the clock: an employee's punches of the last two weeks and his
// overtime of this month and the last against the monthly cap, from a record read beforehand
// (it reads no database). "列印" prints his copy through the print dialog. It closes by itself
// after closeAfterMs, or at any key, so that the record does not stay on the clock for the next
// employee to see; it deletes itself when closed.
class TClockRecord : public QWidget {
    Q_OBJECT
public:
    static constexpr int closeAfterMs = 20000;

    explicit TClockRecord(const EmployeeRecord& record, QWidget* parent = nullptr);

    QLabel* TitleLabel;       // the employee's number and name, and the days shown
    QTableWidget* DaysGrid;   // 日期, 上班, 下班, 加班上班, 加班下班, 加班時數
    QLabel* ThisMonthLabel;   // this month's overtime hours against the cap
    QLabel* LastMonthLabel;   // the last month's
    QPushButton* PrintButton; // "列印"
    QPushButton* CloseButton; // "關閉"
    QTimer* CloseTimer;       // closes the window once it has been shown for closeAfterMs

    // The employee's copy: his name and number, the day it is printed, the days and the months'
    // overtime hours.
    void print(QPrinter& printer) const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PrintButtonClick();

    QString employeeText() const;
    QString daysText() const;
    QString monthText(const EmployeeRecord::Month& month, bool current) const;
    static QStringList columnTitles();
    static QStringList cellsOf(const EmployeeRecord::Day& day);

    EmployeeRecord record_;
};
