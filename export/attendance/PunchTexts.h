#pragma once

#include <QChar>
#include <QDate>

#include <optional>

// The dates "yyyy/mm/dd" and times "hh:nn" of the punch tables read into numbers: a day as its
// Julian day number, a time as the minutes since midnight. Spaces around a text are allowed (a
// fixed-width column pads with them); any other deviation makes the text unreadable. Works on
// Qt's texts (QStringView) and on UTF-8 bytes (std::string_view) alike.
namespace PunchTexts {

namespace Detail {

inline char16_t code(QChar c)
{
    return c.unicode();
}
inline char16_t code(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

template <typename Char> int digit(Char c)
{
    const char16_t value = code(c);
    return value >= u'0' && value <= u'9' ? int(value - u'0') : -1;
}

// The number that `count` digits from `start` write, or -1.
template <typename View> int number(const View& text, qsizetype start, qsizetype count)
{
    int value = 0;
    for (qsizetype i = start; i < start + count; ++i) {
        const int d = digit(text[i]);
        if (d < 0)
            return -1;
        value = value * 10 + d;
    }
    return value;
}

// Where the text starts and ends without the spaces around it.
template <typename View> std::pair<qsizetype, qsizetype> withoutSpaces(const View& text)
{
    qsizetype begin = 0;
    qsizetype end = qsizetype(text.size());
    while (begin < end && code(text[begin]) == u' ')
        ++begin;
    while (end > begin && code(text[end - 1]) == u' ')
        --end;
    return {begin, end};
}

inline std::optional<int> julianDay(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (year < 0 || month < 0 || day < 0 || !date.isValid())
        return std::nullopt;
    return int(date.toJulianDay());
}

} // namespace Detail

// True for a text of nothing but spaces: a time not set.
template <typename View> bool isBlank(const View& text)
{
    const auto [begin, end] = Detail::withoutSpaces(text);
    return begin == end;
}

// The Julian day number of "yyyy/mm/dd", or nothing.
template <typename View> std::optional<int> day(const View& text)
{
    using namespace Detail;
    const auto [b, e] = withoutSpaces(text);
    if (e - b != 10 || code(text[b + 4]) != u'/' || code(text[b + 7]) != u'/')
        return std::nullopt;
    return julianDay(number(text, b, 4), number(text, b + 5, 2), number(text, b + 8, 2));
}

// The minutes since midnight of "hh:nn" (00:00 to 23:59), or nothing.
template <typename View> std::optional<int> minutes(const View& text)
{
    using namespace Detail;
    const auto [b, e] = withoutSpaces(text);
    if (e - b != 5 || code(text[b + 2]) != u':')
        return std::nullopt;
    const int hour = number(text, b, 2);
    const int minute = number(text, b + 3, 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

// A date written another way, as old rows typed by hand write it: three groups of digits,
// whatever stands between them, placed by the day they clearly mean. With the year first, four
// digits are the year of the Common Era ("2024/5/3", "2024-05-03") and three the year of the
// Republic of China, the year + 1911 ("113/05/03", as dates are typed in Taiwan); one or two
// could be either ("13/05/03": 1924 or 2013), so they mean no single day. With the year last,
// of four digits, the month and the day may stand in either order: "13/05/2024" is 13 May,
// "05/08/2024" is 8 May or 5 August and so no single day. Only to place an unreadable date in
// its period; nothing when the groups make no day or more than one.
template <typename View> std::optional<int> lenientDay(const View& text)
{
    using namespace Detail;
    constexpr int yearOfTheRepublic = 1911; // the year before its first year
    int groups[3] = {0, 0, 0};
    qsizetype lengths[3] = {0, 0, 0};
    int count = 0;
    bool inGroup = false;
    for (qsizetype i = 0; i < qsizetype(text.size()); ++i) {
        const int d = digit(text[i]);
        if (d < 0) {
            inGroup = false;
            continue;
        }
        if (!inGroup) {
            if (count == 3)
                return std::nullopt;
            ++count;
            inGroup = true;
        }
        if (++lengths[count - 1] > 4)
            return std::nullopt;
        groups[count - 1] = groups[count - 1] * 10 + d;
    }
    if (count != 3)
        return std::nullopt;
    std::optional<int> meant;
    bool ambiguous = false;
    const auto reading = [&](int year, int month, int day) {
        const std::optional<int> candidate = julianDay(year, month, day);
        if (!candidate)
            return;
        if (meant && *meant != *candidate)
            ambiguous = true;
        meant = candidate;
    };
    if (lengths[1] <= 2 && lengths[2] <= 2) {
        if (lengths[0] == 4)
            reading(groups[0], groups[1], groups[2]);
        else if (lengths[0] == 3)
            reading(groups[0] + yearOfTheRepublic, groups[1], groups[2]);
    }
    if (lengths[0] <= 2 && lengths[1] <= 2 && lengths[2] == 4) {
        reading(groups[2], groups[0], groups[1]);
        reading(groups[2], groups[1], groups[0]);
    }
    if (ambiguous)
        return std::nullopt;
    return meant;
}

} // namespace PunchTexts
