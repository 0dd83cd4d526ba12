#pragma once

#include "EmployeeIdentification.h"
#include "PunchRequest.h"
#include "PunchStation.h"

#include <QWidget>

#include <optional>

class Connection;
class LanguageRow;
class PunchLanguage;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TranslatedScreen;

// The punch screen, the program's main window: the employee picks his number, types his card
// number and punches the start or end of his shift or of his overtime. Its database work runs
// through a PunchStation, so that the screen stays live while the database takes its time.
class TClock2 : public QWidget {
    Q_OBJECT
public:
    explicit TClock2(Connection& connection, QWidget* parent = nullptr);
    ~TClock2() override;

    QComboBox* ComboBox1;      // the employee number, picked from the list or typed
    QLineEdit* Edit3;          // the name of the employee found for that number
    QLineEdit* Edit4;          // the time-card number typed, shown as stars
    QLineEdit* Edit1;          // today's date
    QLineEdit* Edit2;          // the time of day, to the minute
    QToolButton* SpeedButton1; // "上班", start of shift
    QToolButton* SpeedButton2; // "下班", end of shift
    QToolButton* SpeedButton3; // "加班上班", start of overtime
    QToolButton* SpeedButton4; // "加班下班", end of overtime
    QToolButton* SpeedButton5; // "查詢紀錄": the employee's own punches and overtime
    QPushButton* Button2;      // "設定員工": opens a card assignment screen
    QPushButton* Button3;      // "匯出檔案": opens an export screen
    QPushButton* Button1;      // invisible: refreshes the date and time fields
    QTimer* Timer1;            // clicks Button1 twice a second
    QLabel* clockNotice;       // red, under the time: the terminal's clock is not to be trusted
    LanguageRow* languageRow;  // the language of the next punch

    PunchStation& station() { return station_; }

private:
    void FormCreate();
    void Button1Click();
    void Timer1Timer();
    void ComboBox1Change();
    // The employee of the punch, or none when it is refused (its message shown). A punch's
    // wrong card is journalled; a look at the record (no kind) writes nothing.
    std::optional<Employee> IdentifyEmployee(std::optional<PunchKind> kind);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void Button2Click();
    void Button3Click();

    // Identifies the employee, writes the punch through the journal and shows its confirmation.
    void punch(PunchKind kind);
    PunchRequest requestFor(PunchKind kind, const Employee& employee) const;
    void showJournalFailure(const QString& failure);
    void showRefusedPending(const QStringList& engineTexts);
    void showClockNotices();

    Connection& connection_;
    PunchStation station_;
    bool punching_ = false; // a punch or a look at the record waits for the database
    PunchLanguage* language_;
    TranslatedScreen* captions_;
};
