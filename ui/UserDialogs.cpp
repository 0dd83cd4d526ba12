/*
 * Supplies the real widget dialogs behind UserDialogs and lets a test install its own in their
 * place; current() picks the installed one when it is set, and otherwise a lazily built
 * WidgetDialogs. The free functions send plain messages and standard error boxes through
 * current(), under the program's title.
 */
#include "UserDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QUrl>

namespace {

class WidgetDialogs final : public UserDialogs {
public:
    void showMessage(QWidget* owner, const QString& text, const QString& caption, Icon icon) override
    {
        QMessageBox box(toBoxIcon(icon), caption, text, QMessageBox::Ok, owner);
        box.exec();
    }

    bool confirm(QWidget* owner, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, owner);
        // Any result other than OK, including closing the box, counts as a refusal.
        return box.exec() == QMessageBox::Ok;
    }

    bool choosePrinter(QWidget* owner, QPrinter& printer) override
    {
        QPrintDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    }

    QString chooseFileToOpen(QWidget* owner, const QString& caption, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(owner, caption, QDir::homePath(), filter);
    }

    void openWithDesktop(const QString& path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

private:
    static QMessageBox::Icon toBoxIcon(Icon icon)
    {
        switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::None:
            break;
        }
        // None, and any value not matched above, maps to a box without an icon.
        return QMessageBox::NoIcon;
    }
};

UserDialogs*& installed()
{
    // Nothing here deletes the installed object, so whoever installs it must keep it alive until
    // it is replaced or cleared with nullptr.
    static UserDialogs* dialogs = nullptr;
    return dialogs;
}

} // namespace

UserDialogs& UserDialogs::current()
{
    static WidgetDialogs real;
    return installed() ? *installed() : real;
}

void UserDialogs::install(UserDialogs* dialogs)
{
    installed() = dialogs;
}

QString applicationTitle()
{
    return QStringLiteral("打卡");
}

void showMessage(const QString& text, QWidget* owner)
{
    UserDialogs::current().showMessage(owner, text, applicationTitle(), UserDialogs::Icon::None);
}

QString standardErrorText(const QString& text)
{
    // Compares the last character by its code: "Disk full" ends in l and becomes "Disk full.",
    // while "Done." and "Stop!" stay as they are, since neither . nor ! sorts after the dot.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showStandardError(const QString& text)
{
    // The active window, when there is one, owns the box, so it appears over the window in use.
    UserDialogs::current().showMessage(QApplication::activeWindow(), standardErrorText(text), applicationTitle(),
                                       UserDialogs::Icon::Error);
}
