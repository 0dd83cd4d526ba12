#pragma once

#include "Language.h"

#include <QFont>

// The font that shows a language's texts at a pixel size. Chinese keeps the screens' own font.
// The Chinese font has no Thai glyphs, and its Latin letters are made to stand among Chinese
// ones: the other languages ask for a face made for their script (Debian's fonts-dejavu-core
// for the Latin letters and Vietnamese marks, fonts-tlwg-loma for Thai), with the Chinese font
// behind it for the names in Chinese among their texts.
QFont languageFont(Language language, int pixelSize);
