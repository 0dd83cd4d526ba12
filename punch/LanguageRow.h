#pragma once

#include "Language.h"

#include <QWidget>

#include <array>

class PunchLanguage;
class QToolButton;

// The row of languages on the punch screen: a button for each, named in its own language and
// font, the chosen one pressed in. Pressing one makes it the language of the next punch. The
// buttons take no keyboard focus, so that the screen's tab order stays as it was.
class LanguageRow : public QWidget {
    Q_OBJECT
public:
    LanguageRow(PunchLanguage& language, QWidget* parent);

    QToolButton* button(Language language) const;

private:
    void showChosen(Language language);

    std::array<QToolButton*, punchLanguages.size()> buttons_{};
};
