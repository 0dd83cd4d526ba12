#pragma once

#include "Language.h"

#include <QObject>
#include <QTimer>
#include <QTranslator>

#include <chrono>

// The language the punch screen speaks to the person at it. It is Chinese until someone
// chooses another for his punch; that language's translation, compiled into the program, is
// then installed in the application. The choice lasts for that punch alone: once the punch's
// message has been closed, or after idleReturn without a key, a click or a touch, the screen is
// Chinese again for whoever comes next. Only what is shown goes through the translation; the
// texts a punch writes are built without it.
class PunchLanguage : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds idleReturn{30};

    explicit PunchLanguage(QObject* parent = nullptr);
    ~PunchLanguage() override;

    Language current() const { return current_; }
    void choose(Language language);
    // The punch's outcome has been shown and its message closed.
    void punchFinished();

    // Runs while another language than Chinese is chosen; input starts it again.
    QTimer& idleTimer() { return idle_; }

Q_SIGNALS:
    void changed(Language language);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTranslator translator_;
    QTimer idle_;
    Language current_ = Language::Chinese;
};
