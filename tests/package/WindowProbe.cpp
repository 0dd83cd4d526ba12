// A Qt generic plugin that the package test loads into the installed programs (through
// QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS), so that they are tested as they are shipped.
// It prints one line for every window that a program shows: "window", the class, the title
// and, for a message box, its text, separated by tabs. A dialog is closed again so that the
// program goes on (a file chooser chooses the file that WINDOWPROBE_CHOOSE names, when it is
// set). The first other window is the main window: after it, one line "items" for each of its
// drop-down lists, with the window's class and the list's items. It is given the clicks that
// WINDOWPROBE_CLICKS names, the buttons' texts separated by "|", in turn, each once the one
// before has been handled; the program ends when no click is left or the next click's button
// is not in the window (the first-start window, once a click has closed it, ends by itself).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void print(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

class WindowReporter final : public QObject {
public:
    WindowReporter()
        : clicks_(qEnvironmentVariable("WINDOWPROBE_CLICKS").split(u'|', Qt::SkipEmptyParts))
        , chosenFile_(qEnvironmentVariable("WINDOWPROBE_CHOOSE"))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType())
            report(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void report(QWidget* widget)
    {
        if (!widget->isWindow() || (widget->windowType() != Qt::Window && widget->windowType() != Qt::Dialog))
            return;
        QString line =
            u"window\t"_s + QString::fromLatin1(widget->metaObject()->className()) + u'\t' + widget->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            line += u'\t' + box->text();
        print(line);
        if (auto* chooser = qobject_cast<QFileDialog*>(widget); chooser && !chosenFile_.isEmpty()) {
            QTimer::singleShot(0, chooser, [chooser, file = chosenFile_] {
                chooser->selectFile(file);
                static_cast<QDialog*>(chooser)->accept(); // QFileDialog's own, which checks the file
            });
        } else if (qobject_cast<QDialog*>(widget)) {
            QTimer::singleShot(0, widget, &QWidget::close);
        } else if (!mainWindowShown_) {
            mainWindowShown_ = true;
            printItems(widget);
            QTimer::singleShot(0, widget, [this, widget] { clickNext(widget); });
        }
    }

    void printItems(const QWidget* window)
    {
        for (const QComboBox* list : window->findChildren<QComboBox*>()) {
            QStringList items{u"items"_s, QString::fromLatin1(window->metaObject()->className())};
            for (int i = 0; i < list->count(); ++i)
                items.append(list->itemText(i));
            print(items.join(u'\t'));
        }
    }

    // The click returns once its handler is done, the dialogs it opened included.
    void clickNext(QWidget* window)
    {
        QAbstractButton* button = nullptr;
        if (!clicks_.isEmpty()) {
            for (QAbstractButton* candidate : window->findChildren<QAbstractButton*>()) {
                if (candidate->text() == clicks_.constFirst() && candidate->isEnabled())
                    button = candidate;
            }
        }
        if (!button) {
            QCoreApplication::quit();
            return;
        }
        clicks_.removeFirst();
        print(u"click\t"_s + button->text());
        button->click();
        if (window->isVisible())
            QTimer::singleShot(0, window, [this, window] { clickNext(window); });
    }

    QStringList clicks_;
    QString chosenFile_;
    bool mainWindowShown_ = false;
};

} // namespace

class WindowProbePlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "WindowProbe.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        // The application deletes the objects of its generic plugins when it ends.
        auto* reporter = new WindowReporter;
        qApp->installEventFilter(reporter);
        return reporter;
    }
};

#include "WindowProbe.moc"
