#pragma once

#include "Language.h"

#include <QFont>
#include <QObject>

#include <initializer_list>
#include <utility>
#include <vector>

class PunchLanguage;
class QWidget;

// Shows a screen's captions in the language chosen at it, in that language's font. In Chinese
// every control is as the screen made it. In another language a caption takes the language's
// font at the size the control has in Chinese; where the translation is wider than the control,
// the largest smaller size down to minimumPixelSize, each tried first in the regular and then in
// the condensed face, at which it fits. Captions fitted together (the buttons of a row) share
// one font, the smallest any of them needs, so that they do not look uneven. The message boxes
// shown meanwhile take the language's font at the screen's size.
class TranslatedScreen : public QObject {
    Q_OBJECT
public:
    static constexpr int minimumPixelSize = 11;
    // Room a caption leaves on either side of its control, so that it never touches a frame.
    static constexpr int captionMargin = 3;

    TranslatedScreen(QWidget& screen, PunchLanguage& language);
    ~TranslatedScreen() override;

    // A control with a "text" property and the Chinese source of its caption, marked with
    // QT_TR_NOOP in the screen's class, whose name is the translation's context.
    using Caption = std::pair<QWidget*, const char*>;
    void add(const Caption& caption) { add({caption}); }
    void add(std::initializer_list<Caption> fittedTogether);

private:
    struct Control {
        QWidget* widget;
        const char* source;
        QFont chineseFont; // as the screen made it
    };
    using Group = std::vector<Control>;

    void show(Language language);
    QFont fittedFont(const Group& group, Language language) const;
    QString translated(const Control& control) const;

    QWidget& screen_;
    std::vector<Group> groups_;
    QFont chineseMessageFont_;
};
