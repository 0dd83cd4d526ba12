#include "TClock2.h"

#include "CheckSettings.h"
#include "ChineseFont.h"
#include "Connection.h"
#include "EventGuard.h"
#include "LanguageRow.h"
#include "LocalClock.h"
#include "PasswordField.h"
#include "PunchLanguage.h"
#include "SettingsFileError.h"
#include "TClockRecord.h"
#include "TabOrder.h"
#include "Tclockcus.h"
#include "Tclockout.h"
#include "TerminalSettings.h"
#include "TranslatedScreen.h"
#include "UserDialogs.h"

#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

namespace {

const QColor skyBlue(166, 202, 240);
const QColor silver(192, 192, 192);
const QColor warningRed(200, 0, 0);
constexpr int refreshIntervalMs = 500;
const QRect clockNoticePlace(250, 201, 226, 46);
constexpr int clockNoticeLargestPixels = 13;
constexpr int clockNoticeSmallestPixels = 9;

// The site's waits for the database; a settings file it cannot use is said, and the defaults hold.
TerminalSettings terminalSettingsOrDefaults()
{
    try {
        return readTerminalSettings();
    } catch (const SettingsFileError& error) {
        showStandardError(QString::fromUtf8(error.what()));
        return {};
    }
}

QLineEdit* makeField(QWidget* parent, QRect place, bool readOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(place);
    edit->setReadOnly(readOnly);
    return edit;
}

QToolButton* makePunchButton(QWidget* parent, QRect place)
{
    auto* button = new QToolButton(parent);
    button->setGeometry(place);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* addCaption(QWidget* parent, QRect place, int pixelSize, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setGeometry(place);
    label->setFont(chineseFont(pixelSize));
    label->setAlignment(alignment);
    return label;
}

} // namespace

TClock2::TClock2(Connection& connection, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , connection_(connection)
    , station_(connection, terminalSettingsOrDefaults())
    , language_(new PunchLanguage(this))
    , captions_(new TranslatedScreen(*this, *language_))
{
    setWindowTitle(QStringLiteral("打卡"));
    setFixedSize(480, 286);
    setFont(chineseFont(16));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, skyBlue);
    setPalette(colours);

    // The title and the captions, drawn where the background picture carries them.
    captions_->add({addCaption(this, {0, 20, 480, 40}, 28, Qt::AlignCenter), QT_TR_NOOP("員工差勤打卡")});
    const Qt::Alignment beforeField = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment aboveField = Qt::AlignLeft | Qt::AlignVCenter;
    captions_->add({{addCaption(this, {8, 83, 132, 24}, 16, beforeField), QT_TR_NOOP("請選擇員工編號")},
                    {addCaption(this, {8, 144, 132, 24}, 16, beforeField), QT_TR_NOOP("請輸入卡號")},
                    {addCaption(this, {320, 88, 121, 22}, 16, aboveField), QT_TR_NOOP("今天日期")},
                    {addCaption(this, {320, 152, 121, 22}, 16, aboveField), QT_TR_NOOP("現在時間")}});
    languageRow = new LanguageRow(*language_, this);
    languageRow->setGeometry(8, 60, 464, 22);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->completer()->setCompletionMode(QCompleter::InlineCompletion);
    // Inline completion keeps the letters as typed: completing "a0" to "a001" would look up a
    // number that no item holds.
    ComboBox1->completer()->setCaseSensitivity(Qt::CaseSensitive);
    ComboBox1->setGeometry(144, 83, 105, 24);
    Edit3 = makeField(this, {144, 112, 105, 24}, true);
    QPalette nameColours = Edit3->palette();
    nameColours.setColor(QPalette::Base, silver);
    Edit3->setPalette(nameColours);
    Edit4 = makeField(this, {144, 144, 105, 24}, false);
    showAsStars(Edit4);
    Edit1 = makeField(this, {320, 112, 121, 24}, true);
    Edit2 = makeField(this, {320, 176, 121, 24}, true);
    SpeedButton1 = makePunchButton(this, {72, 192, 75, 26});
    SpeedButton2 = makePunchButton(this, {160, 192, 77, 26});
    SpeedButton3 = makePunchButton(this, {72, 224, 75, 26});
    SpeedButton4 = makePunchButton(this, {160, 224, 77, 26});
    captions_->add({{SpeedButton1, QT_TR_NOOP("上班")}, {SpeedButton2, QT_TR_NOOP("下班")}});
    captions_->add({{SpeedButton3, QT_TR_NOOP("加班上班")}, {SpeedButton4, QT_TR_NOOP("加班下班")}});
    // Under the four punch buttons, where nothing was: no control of the screen moves.
    SpeedButton5 = makePunchButton(this, {72, 256, 165, 26});
    captions_->add({SpeedButton5, QT_TR_NOOP("查詢紀錄")});
    Button2 = new QPushButton(QStringLiteral("設定員工"), this);
    Button2->setGeometry(296, 248, 75, 25);
    Button3 = new QPushButton(QStringLiteral("匯出檔案"), this);
    Button3->setGeometry(392, 248, 75, 25);
    Button1 = new QPushButton(this);
    Button1->setGeometry(448, 272, 75, 25);
    Button1->setVisible(false);
    Timer1 = new QTimer(this);
    Timer1->setInterval(refreshIntervalMs);
    clockNotice = new QLabel(this);
    clockNotice->setGeometry(clockNoticePlace);
    clockNotice->setWordWrap(true);
    clockNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette noticeColours = clockNotice->palette();
    noticeColours.setColor(QPalette::WindowText, warningRed);
    clockNotice->setPalette(noticeColours);
    clockNotice->hide();

    chainTabOrder({Edit1, Edit2, Button1, Edit4, ComboBox1, Edit3, Button2, Button3});

    connect(Button1, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
    connect(Timer1, &QTimer::timeout, this, guarded([this] { Timer1Timer(); }));
    connect(ComboBox1, &QComboBox::editTextChanged, this, guarded([this] { ComboBox1Change(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, guarded([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, guarded([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guarded([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, guarded([this] { SpeedButton4Click(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, guarded([this] { SpeedButton5Click(); }));
    connect(Button2, &QPushButton::clicked, this, guarded([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, guarded([this] { Button3Click(); }));
    connect(&station_, &PunchStation::lookedUp, Edit3, &QLineEdit::setText);
    connect(&station_, &PunchStation::databaseFailed, this, [](const QString& text) { showStandardError(text); });
    connect(&station_, &PunchStation::pendingRefused, this, &TClock2::showRefusedPending);
    connect(&station_, &PunchStation::clockNoticesChanged, this, &TClock2::showClockNotices);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    runGuarded([this] { FormCreate(); });
    Timer1->start();
}

TClock2::~TClock2() = default;

void TClock2::FormCreate()
{
    {
        // Filling the list is no change of its text: no lookup runs, and the text stays empty.
        const QSignalBlocker quiet(ComboBox1);
        ComboBox1->addItems(station_.readEmployees());
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->setEditText(QString());
    }
    Button1->click();
    // The database answers: what an outage left in the journal is written now.
    station_.replayPending();
}

void TClock2::Button1Click()
{
    Edit1->setText(LocalClock::dateText(LocalClock::now()));
    Edit2->setText(LocalClock::timeText(LocalClock::now()));
}

void TClock2::Timer1Timer()
{
    Button1->click();
    station_.watchLocalClock();
}

void TClock2::ComboBox1Change()
{
    // Until the lookup answers, no name of an earlier employee stays on the screen.
    Edit3->clear();
    station_.lookUp(ComboBox1->currentText());
}

std::optional<Employee> TClock2::IdentifyEmployee(std::optional<PunchKind> kind)
{
    // A punch carries the date and time of its press; one without a card leaves them alone.
    if (!Edit4->text().isEmpty())
        Button1->click();
    const Identification identified = station_.identify(ComboBox1->currentText(), Edit4->text());
    // The employee may have been looked up only now, the lookup of his number having failed.
    if (identified.employee)
        Edit3->setText(identified.employee->name);
    if (kind && identified.refusal == IdentificationRefusal::WrongCard)
        showJournalFailure(station_.refuseWrongCard(requestFor(*kind, *identified.employee)));
    if (identified.refusal) {
        showMessage(refusalMessage(*identified.refusal), this);
        return std::nullopt;
    }
    return identified.employee;
}

void TClock2::SpeedButton1Click()
{
    punch(PunchKind::ShiftStart);
}

void TClock2::SpeedButton2Click()
{
    punch(PunchKind::ShiftEnd);
}

void TClock2::SpeedButton3Click()
{
    punch(PunchKind::OvertimeStart);
}

void TClock2::SpeedButton4Click()
{
    punch(PunchKind::OvertimeEnd);
}

void TClock2::punch(PunchKind kind)
{
    // The screen's events go on while a punch waits for the database; a press meanwhile is not
    // a second punch.
    if (punching_)
        return;
    const QScopedValueRollback waiting(punching_, true);
    const std::optional<Employee> employee = IdentifyEmployee(kind);
    if (!employee)
        return;
    const JournaledPunches::Punch outcome = station_.punch(requestFor(kind, *employee));
    showJournalFailure(outcome.journalFailure);
    showRefusedPending(outcome.refusedPending);
    if (outcome.failure && !outcome.keptForLater)
        throw *outcome.failure;
    if (outcome.failure) {
        showStandardError(QString::fromUtf8(outcome.failure->what()));
        showMessage(tr("已記錄於本機，資料庫恢復後補登"), this);
        language_->punchFinished();
        return;
    }
    showMessage(punchConfirmation(employee->name, kind, *outcome.written), this);
    language_->punchFinished();
}

// The employee's own record, after the same identification as a punch; the card number is
// cleared, so that the next one at the clock cannot look again.
void TClock2::SpeedButton5Click()
{
    if (punching_)
        return;
    const QScopedValueRollback waiting(punching_, true);
    const std::optional<Employee> employee = IdentifyEmployee(std::nullopt);
    if (!employee)
        return;
    const CheckSettings settings = readCheckSettings();
    const EmployeeRecord record = station_.readRecord(*employee, LocalClock::now().date(), settings);
    Edit4->clear();
    auto* window = new TClockRecord(record, this);
    // The record is the look's outcome: once it is closed, the screen speaks Chinese again.
    connect(window, &QObject::destroyed, language_, &PunchLanguage::punchFinished);
    window->show();
}

PunchRequest TClock2::requestFor(PunchKind kind, const Employee& employee) const
{
    PunchRequest request;
    request.kind = kind;
    request.employeeNo = employee.number;
    request.cardNo = Edit4->text();
    request.overtimeLevel = employee.overtimeLevel;
    request.date = Edit1->text();
    request.time = Edit2->text();
    request.serial = LocalClock::now().toString(QStringLiteral("HHmmss"));
    return request;
}

void TClock2::showJournalFailure(const QString& failure)
{
    if (!failure.isEmpty())
        showMessage(tr("打卡記錄無法寫入本機日誌：") + failure, this);
}

// Punches kept during an outage that the database refused once it was back.
void TClock2::showRefusedPending(const QStringList& engineTexts)
{
    for (const QString& text : engineTexts)
        showStandardError(text);
}

// The notices fit their place: a smaller font where they need more lines.
void TClock2::showClockNotices()
{
    const QString text = station_.clockNotices().join(QLatin1Char('\n'));
    clockNotice->setText(text);
    clockNotice->setVisible(!text.isEmpty());
    for (int pixels = clockNoticeLargestPixels; pixels >= clockNoticeSmallestPixels; --pixels) {
        clockNotice->setFont(chineseFont(pixels));
        if (clockNotice->heightForWidth(clockNoticePlace.width()) <= clockNoticePlace.height())
            break;
    }
}

void TClock2::Button2Click()
{
    auto* screen = new Tclockcus(connection_, this);
    screen->show();
}

void TClock2::Button3Click()
{
    auto* screen = new Tclockout(connection_, this);
    screen->show();
}
