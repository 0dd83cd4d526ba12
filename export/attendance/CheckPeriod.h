#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The days whose punches the check looks at, both included.
struct CheckPeriod {
    QDate first;
    QDate last;

    // The calendar month of the day.
    static CheckPeriod month(const QDate& day);
    // The month before the one of today: the last full month.
    static CheckPeriod lastFullMonth(const QDate& today);
    // The days checked when none are named: the last full month by the local clock (LocalClock).
    static CheckPeriod byDefault();

    bool contains(const QDate& day) const { return day >= first && day <= last; }
};

// The texts of the database and of the command line: a day "yyyy/mm/dd" and a month "yyyy/mm".
namespace CheckTexts {

QString dayText(const QDate& day);
QString monthText(const QDate& day);

// Nothing for a text of another form or an impossible date.
std::optional<QDate> readDay(const QString& text);
std::optional<QDate> readMonth(const QString& text); // its first day

} // namespace CheckTexts
