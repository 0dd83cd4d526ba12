/*
 * Builds a ServerClock reader that runs the dialect's current-time statement as one operation of
 * the connection, and turns the value it returns into a QDateTime. serverTimeOf accepts a native
 * date and time, or a text with an optional fraction and an optional UTC offset or "Z".
 */
#include "ServerTimeQuery.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "EngineError.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimeZone>

ServerClock::Reader serverTimeReader(Connection& connection)
{
    // The connection is captured by reference, so it must outlive the reader.
    return [&connection]() -> std::optional<QDateTime> {
        return connection.run([&](QSqlDatabase& db) -> std::optional<QDateTime> {
            const QString statement = connection.dialect().currentTimeStatement();
            if (statement.isEmpty())
                return std::nullopt;
            QSqlQuery query(db);
            if (!query.exec(statement))
                throw engineError(query);
            if (!query.next())
                throw DatabaseError(QStringLiteral("the server gave no time for: %1").arg(statement));
            // Only the first column of the first row is read.
            return serverTimeOf(query.value(0));
        });
    };
}

QDateTime serverTimeOf(const QVariant& value)
{
    // A native date and time is returned as the driver gave it, with its own zone.
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    // "yyyy-MM-dd hh:mm:ss", a fraction of any length, an offset "+hh", "+hhmm" or "+hh:mm".
    static const QRegularExpression written(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\d)[ T](\d\d:\d\d:\d\d)(?:\.(\d+))?(?:([+-])(\d\d)(?::?(\d\d))?|(Z))?$)"));
    const QString text = value.toString().trimmed();
    const QRegularExpressionMatch match = written.match(text);
    if (!match.hasMatch())
        throw DatabaseError(QStringLiteral("the server's time cannot be read: %1").arg(text));
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    QTime time = QTime::fromString(match.captured(2), Qt::ISODate);
    const QString fraction = match.captured(3);
    if (!fraction.isEmpty())
        time = time.addMSecs((fraction + QStringLiteral("00")).left(3).toInt());
    if (!date.isValid() || !time.isValid())
        throw DatabaseError(QStringLiteral("the server's time cannot be read: %1").arg(text));
    if (!match.captured(7).isEmpty())
        return QDateTime(date, time, QTimeZone::utc());
    // With no offset, the value is taken in the local time zone.
    if (match.captured(4).isEmpty())
        return QDateTime(date, time);
    const int sign = match.captured(4) == QLatin1String("-") ? -1 : 1;
    // "+0830" gives 8*3600 + 30*60 = 30600 seconds. "-05" gives -18000, because the empty minutes
    // group converts to 0.
    const int offset = sign * (match.captured(5).toInt() * 3600 + match.captured(6).toInt() * 60);
    return QDateTime(date, time, QTimeZone(offset));
}
