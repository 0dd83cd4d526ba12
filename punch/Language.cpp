/*
 * Gives each Language the two texts the screen needs for it: its name in its own script, shown on
 * the language row, and the code that names its translation file.
 */
#include "Language.h"

QString languageName(Language language)
{
    switch (language) {
    case Language::Chinese:
        return QStringLiteral("中文");
    case Language::English:
        return QStringLiteral("English");
    case Language::Indonesian:
        return QStringLiteral("Bahasa Indonesia");
    case Language::Vietnamese:
        return QStringLiteral("Tiếng Việt");
    case Language::Thai:
        return QStringLiteral("ภาษาไทย");
    }
    return {};
}

QString languageCode(Language language)
{
    switch (language) {
    case Language::Chinese:
        // Empty because the texts are written in Chinese, so there is no translation file to name.
        return {};
    case Language::English:
        return QStringLiteral("en");
    case Language::Indonesian:
        return QStringLiteral("id");
    case Language::Vietnamese:
        return QStringLiteral("vi");
    case Language::Thai:
        return QStringLiteral("th");
    }
    return {};
}
