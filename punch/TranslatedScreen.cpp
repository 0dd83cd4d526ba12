/*
 * Follows the language chosen at a screen and redraws its captions. add records each caption with
 * the font the screen gave it. On each language change every group is shown again, either with
 * those fonts restored or with one fitted font shared by the group, and the message-box class font
 * is set. The message-box font in force when this object is made is kept and put back when it is
 * destroyed.
 */
#include "TranslatedScreen.h"

#include "LanguageFont.h"
#include "PunchLanguage.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <ranges>

namespace {

// The message boxes are made by the dialogs that every screen shares; they take the font set
// for their class.
const char* const messageBoxClass = "QMessageBox";

bool fits(const QWidget& control, const QString& text, const QFont& font)
{
    // A caption fits when its width plus the margin on both sides is at most the control's width:
    // 95 px of text needs 101 px, so it does not fit a 100 px control.
    return QFontMetrics(font).horizontalAdvance(text) + 2 * TranslatedScreen::captionMargin <= control.width();
}

} // namespace

TranslatedScreen::TranslatedScreen(QWidget& screen, PunchLanguage& language)
    : QObject(&screen)
    , screen_(screen)
    , chineseMessageFont_(QApplication::font(messageBoxClass))
{
    connect(&language, &PunchLanguage::changed, this, [this](Language chosen) { show(chosen); });
}

TranslatedScreen::~TranslatedScreen()
{
    QApplication::setFont(chineseMessageFont_, messageBoxClass);
}

void TranslatedScreen::add(std::initializer_list<Caption> fittedTogether)
{
    Group group;
    for (const auto& [widget, source] : fittedTogether) {
        group.push_back({widget, source, widget->font()});
        // The caption is set at once, in whatever translation is loaded at that moment.
        widget->setProperty("text", translated(group.back()));
    }
    groups_.push_back(std::move(group));
}

void TranslatedScreen::show(Language language)
{
    for (const Group& group : groups_) {
        const QFont font = language == Language::Chinese ? QFont() : fittedFont(group, language);
        for (const Control& control : group) {
            control.widget->setProperty("text", translated(control));
            control.widget->setFont(language == Language::Chinese ? control.chineseFont : font);
        }
    }
    // Message boxes take the screen's own font size, not any group's fitted size.
    const int messagePixelSize = QFontInfo(screen_.font()).pixelSize();
    QApplication::setFont(language == Language::Chinese ? chineseMessageFont_
                                                        : languageFont(language, messagePixelSize),
                          messageBoxClass);
}

QFont TranslatedScreen::fittedFont(const Group& group, Language language) const
{
    // A group must hold at least one control, since the minimum of an empty range is undefined.
    // The search starts at the smallest Chinese size in the group: with 16 and 14 px it tries 14
    // regular, then 14 condensed, then 13 regular, and so on down to 11 condensed.
    const int chineseSize = std::ranges::min(group | std::views::transform([](const Control& control) {
                                                 return QFontInfo(control.chineseFont).pixelSize();
                                             }));
    QFont font;
    for (int pixelSize = chineseSize; pixelSize >= minimumPixelSize; --pixelSize) {
        for (const int stretch : {int(QFont::Unstretched), int(QFont::SemiCondensed)}) {
            font = languageFont(language, pixelSize);
            font.setStretch(stretch);
            const auto captionFits = [&](const Control& control) {
                return fits(*control.widget, translated(control), font);
            };
            if (std::ranges::all_of(group, captionFits))
                return font;
        }
    }
    // Too long even so: shown as small as allowed, where the screen's fit test finds it.
    return font;
}

QString TranslatedScreen::translated(const Control& control) const
{
    return QCoreApplication::translate(screen_.metaObject()->className(), control.source);
}
