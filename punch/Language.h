#pragma once

#include <QString>

#include <array>

// The languages the punch screen speaks: Chinese, the screen's own, and those of the people who
// punch at it.
enum class Language { Chinese, English, Indonesian, Vietnamese, Thai };

// In the order the screen offers them.
inline constexpr std::array<Language, 5> punchLanguages{Language::Chinese, Language::English, Language::Indonesian,
                                                        Language::Vietnamese, Language::Thai};

// The language's name in the language itself, as a reader of it looks for it.
QString languageName(Language language);

// The language's code as its translation is named (punchclock_CODE.ts); empty for Chinese, in
// which the texts are written.
QString languageCode(Language language);
