/*
 * Builds the row of language buttons, one for each entry of punchLanguages and in that order, and
 * keeps just the chosen one checked. A click asks PunchLanguage to choose, then redraws from
 * current(). The changed signal also redraws, so the row follows choices made elsewhere, such as
 * the return to Chinese.
 */
#include "LanguageRow.h"

#include "EventGuard.h"
#include "LanguageFont.h"
#include "PunchLanguage.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace {

// Smaller than the screen's captions: the row is there for those who look for their language.
constexpr int pixelSize = 13;

std::size_t indexOf(Language language)
{
    // The position in punchLanguages, which is also the index into buttons_. A language missing
    // from the list gives the list's size, and at() then throws.
    return std::ranges::find(punchLanguages, language) - punchLanguages.begin();
}

} // namespace

LanguageRow::LanguageRow(PunchLanguage& language, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch();
    for (const Language choice : punchLanguages) {
        auto* button = new QToolButton(this);
        button->setText(languageName(choice));
        button->setFont(languageFont(choice, pixelSize));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        row->addWidget(button);
        buttons_.at(indexOf(choice)) = button;
        connect(button, &QToolButton::clicked, this, [this, &language, choice] {
            runGuarded([&] { language.choose(choice); });
            // The click has already toggled the button. Pressing the language already chosen
            // unchecks it and emits no changed, so redrawing from current() checks it again.
            showChosen(language.current());
        });
    }
    row->addStretch();
    connect(&language, &PunchLanguage::changed, this, &LanguageRow::showChosen);
    showChosen(language.current());
}

QToolButton* LanguageRow::button(Language language) const
{
    return buttons_.at(indexOf(language));
}

void LanguageRow::showChosen(Language language)
{
    for (const Language each : punchLanguages)
        button(each)->setChecked(each == language);
}
