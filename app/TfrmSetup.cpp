/*
 * Lays out the setup dialog at fixed pixel positions: a heading, seven right-aligned captions in
 * rows 24 pixels apart, and a combo box and six edits beside them. The constructor fills the
 * fields from link.txt through FormCreate, but only for an owner that reads the file.
 * btbtnCheckClick copies the fields into the owner's settings record, opens cnnctnTest on the
 * connection string built from it, and on success writes link.txt, calls requestEnd and closes. An
 * empty required field or a failed open shows a message and leaves the dialog open for another
 * try.
 */
#include "TfrmSetup.h"

#include "ChineseFont.h"
#include "ConnectionSettings.h"
#include "EventGuard.h"
#include "PasswordField.h"
#include "TDataModule1.h"
#include "TabOrder.h"
#include "UserDialogs.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// A test against an unreachable server gives up after this many seconds, instead of waiting
// indefinitely.
constexpr int testTimeoutSeconds = 10;

QLineEdit* makeEdit(QWidget* parent, const QString& text, QRect place)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setGeometry(place);
    edit->setFont(chineseFont(15));
    return edit;
}

void addCaption(QWidget* parent, const QString& text, QRect place, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setFont(chineseFont(pixelSize));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

TfrmSetup::TfrmSetup(SetupDialogOwner& owner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint)
    , owner_(owner)
{
    setWindowTitle(QStringLiteral("資料庫設定"));
    setFixedSize(418, 234);

    // The heading and the field captions, drawn where a background picture would carry them.
    auto* heading = new QLabel(QStringLiteral("資料庫連結設定"), this);
    heading->setGeometry(0, 16, 418, 32);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(chineseFont(22));
    const QStringList captions{QStringLiteral("資料類別"), QStringLiteral("主機名稱"), QStringLiteral("資料庫名稱"),
                               QStringLiteral("系統帳號"), QStringLiteral("系統密碼"), QStringLiteral("資料庫路徑"),
                               QStringLiteral("圖檔路徑")};
    for (int i = 0; i < captions.size(); ++i)
        addCaption(this, captions.at(i), QRect(140, 64 + 24 * i, 92, 23), 15);

    Edit1 = makeEdit(this, QString(), {240, 88, 121, 23});
    Edit2 = makeEdit(this, QString(), {240, 112, 121, 23});
    Edit3 = makeEdit(this, QStringLiteral("sa"), {240, 136, 97, 23});
    Edit4 = makeEdit(this, QString(), {240, 160, 97, 23});
    showAsStars(Edit4);
    btbtnCheck = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("確定"), this);
    btbtnCheck->setGeometry(39, 192, 90, 25);
    btbtnCheck->setFont(chineseFont(16));
    btbtnCheck->setAutoDefault(false);
    // Edit5 and Edit6 start with their own names as text, and FormCreate keeps that text when the
    // file does not reach them.
    Edit5 = makeEdit(this, QStringLiteral("Edit5"), {240, 208, 121, 23});
    Edit6 = makeEdit(this, QStringLiteral("Edit6"), {240, 184, 121, 23});
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    // The combo box is editable without insert, so typed text never becomes an item. Text other
    // than "Access" or "SQL" leaves the engine as it was.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({QStringLiteral("Access"), QStringLiteral("SQL")});
    ComboBox1->setCurrentText(QStringLiteral("Access"));
    ComboBox1->setGeometry(240, 64, 57, 21);

    chainTabOrder({Edit1, Edit2, Edit3, Edit4, btbtnCheck, Edit5, Edit6, ComboBox1});

    cnnctnTest.setLoginTimeoutSeconds(testTimeoutSeconds);
    connect(btbtnCheck, &QPushButton::clicked, this, guarded([this] { btbtnCheckClick(); }));

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // This is skipped for an owner that does not read the file, such as the first-start window,
    // where no link.txt exists yet.
    if (owner_.readsSettingsFile())
        runGuarded([this] { FormCreate(); });
}

TfrmSetup::~TfrmSetup() = default;

void TfrmSetup::showFor(TDataModule1& owner)
{
    // Assigning a new dialog destroys any earlier one held by the module.
    owner.frmSetup = std::make_unique<TfrmSetup>(owner);
    owner.frmSetup->exec();
}

void TfrmSetup::FormCreate()
{
    // Fields that the file does not reach keep what the dialog shows at first.
    ConnectionSettings fromFile{QString(),     Edit1->text(), Edit2->text(), Edit3->text(),
                                Edit4->text(), Edit5->text(), Edit6->text()};
    const auto fill = [&] {
        Edit1->setText(fromFile.server);
        Edit2->setText(fromFile.database);
        Edit3->setText(fromFile.account);
        Edit4->setText(fromFile.accountPassword);
        Edit5->setText(fromFile.picturePath);
        Edit6->setText(fromFile.databaseFolder);
    };
    // fill runs on both paths. If the read throws, the fields still show whatever fromFile holds
    // before the error is passed on.
    try {
        ReadConnectionSettings(fromFile);
    } catch (...) {
        fill();
        throw;
    }
    fill();
}

void TfrmSetup::btbtnCheckClick()
{
    // The server, database and login are checked in that order, and only the first empty one is
    // reported. The password and both folders may be empty.
    if (Edit1->text().isEmpty()) {
        showMessage(QStringLiteral("伺服器名稱或位址資料未輸入!請在做確認"), this);
        return;
    }
    if (Edit2->text().isEmpty()) {
        showMessage(QStringLiteral("資料庫名稱資料未輸入!請在做確認"), this);
        return;
    }
    if (Edit3->text().isEmpty()) {
        showMessage(QStringLiteral("資料庫使用者資料未輸入!請在做確認"), this);
        return;
    }
    ConnectionSettings& settings = owner_.connectionSettings();
    if (ComboBox1->currentText() == QLatin1String("SQL"))
        settings.engine = QStringLiteral("1");
    else if (ComboBox1->currentText() == QLatin1String("Access"))
        settings.engine = QStringLiteral("2");
    settings.server = Edit1->text();
    settings.database = Edit2->text();
    settings.account = Edit3->text();
    settings.accountPassword = Edit4->text();
    settings.picturePath = Edit5->text();
    settings.databaseFolder = Edit6->text();
    const QString connectionString = BuildConnectionString(settings);

    // Closing first means a retry after a failed test starts from a closed connection.
    cnnctnTest.close();
    cnnctnTest.setConnectionString(connectionString);
    try {
        cnnctnTest.open();
    } catch (const std::exception&) {
        showMessage(QStringLiteral("資料庫連結錯誤請重新輸入"), this);
        return;
    }
    cnnctnTest.close();
    // Only this write keeps the settings; the test connection is already closed again.
    WriteConnectionSettings(settings);
    owner_.requestEnd();
    // reject is used, not accept. Owners learn of the save through requestEnd, not through the
    // dialog's result.
    reject();
}
