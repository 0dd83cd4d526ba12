/*
 * Builds check periods from calendar months and reads and writes the day and month texts, with
 * days parsed through PunchTexts.
 */
#include "CheckPeriod.h"

#include "LocalClock.h"
#include "PunchTexts.h"

CheckPeriod CheckPeriod::month(const QDate& day)
{
    const QDate first(day.year(), day.month(), 1);
    // The day before the next month's first is the month's last: 2024-02-10 gives 2024-02-01 to
    // 2024-02-29.
    return {first, first.addMonths(1).addDays(-1)};
}

CheckPeriod CheckPeriod::lastFullMonth(const QDate& today)
{
    return month(today.addMonths(-1));
}

CheckPeriod CheckPeriod::byDefault()
{
    return lastFullMonth(LocalClock::now().date());
}

namespace CheckTexts {

QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy/MM/dd"));
}

QString monthText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy/MM"));
}

std::optional<QDate> readDay(const QString& text)
{
    const std::optional<int> day = PunchTexts::day(QStringView(text));
    if (!day)
        return std::nullopt;
    return QDate::fromJulianDay(*day);
}

std::optional<QDate> readMonth(const QString& text)
{
    // A month reads as its first day, so "2024/05" becomes 2024/05/01 and whatever readDay refuses
    // is refused.
    return readDay(text + QStringLiteral("/01"));
}

} // namespace CheckTexts
