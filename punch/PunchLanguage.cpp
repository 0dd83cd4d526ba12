/*
 * Keeps the screen's language. choose swaps the application's translator and emits changed. For
 * any language but Chinese it also starts a single-shot idle timer and installs an
 * application-wide event filter, whose input events restart the timer. When the timer runs out, or
 * punchFinished is called, the choice goes back to Chinese, which stops the timer and removes the
 * filter and the translation.
 */
#include "PunchLanguage.h"

#include <QCoreApplication>
#include <QEvent>

#include <stdexcept>

PunchLanguage::PunchLanguage(QObject* parent)
    : QObject(parent)
{
    idle_.setSingleShot(true);
    idle_.setInterval(idleReturn);
    connect(&idle_, &QTimer::timeout, this, [this] { choose(Language::Chinese); });
}

PunchLanguage::~PunchLanguage()
{
    // The filter sits on the application, which can outlive this object.
    QCoreApplication::instance()->removeEventFilter(this);
}

void PunchLanguage::choose(Language language)
{
    // This runs before the same-language check, so choosing the current non-Chinese language again
    // restarts the idle timer.
    if (language != Language::Chinese) {
        idle_.start();
        // Every key, click and touch anywhere in the program counts as someone at the screen.
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        idle_.stop();
        QCoreApplication::instance()->removeEventFilter(this);
    }
    if (language == current_)
        return;
    QCoreApplication::removeTranslator(&translator_);
    if (language != Language::Chinese) {
        const QString file = QStringLiteral(":/i18n/punchclock_%1.qm").arg(languageCode(language));
        if (!translator_.load(file)) {
            // The old translator is already removed, so the screen returns to Chinese before the
            // error is thrown.
            choose(Language::Chinese);
            throw std::runtime_error("The translation " + file.toStdString() + " is not in the program");
        }
        QCoreApplication::installTranslator(&translator_);
    }
    current_ = language;
    Q_EMIT changed(language);
}

void PunchLanguage::punchFinished()
{
    choose(Language::Chinese);
}

bool PunchLanguage::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        idle_.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
