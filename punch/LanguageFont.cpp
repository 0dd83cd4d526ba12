/*
 * Starts from the Chinese font at the pixel size and, for every language but Chinese, puts faces
 * for that language's script ahead of the Chinese families, which stay behind them as the
 * fallback.
 */
#include "LanguageFont.h"

#include "ChineseFont.h"

#include <QStringList>

QFont languageFont(Language language, int pixelSize)
{
    QFont font = chineseFont(pixelSize);
    const QStringList chinese = font.families();
    const QString latin = QStringLiteral("DejaVu Sans");
    switch (language) {
    case Language::Chinese:
        break;
    case Language::English:
    case Language::Indonesian:
    case Language::Vietnamese:
        font.setFamilies(QStringList{latin} + chinese);
        break;
    case Language::Thai:
        font.setFamilies(QStringList{QStringLiteral("Loma"), latin} + chinese);
        break;
    }
    return font;
}
