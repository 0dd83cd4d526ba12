#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// One line of the punch journal: "yyyy-MM-dd HH:mm:ss TYPE key=value ... prev=CHECKSUM", the
// local time it was written, its type, its values in order and, last, the checksum of the
// line before it. Values escape '%', blanks, '=' and control characters as %XX.
class QFile;

namespace JournalLine {

using Values = QList<std::pair<QString, QString>>;

// The checksum that a line carries of the line before it: the first 16 hexadecimal digits of
// its SHA-256.
QString checksumOf(const QByteArray& line);
// What the first line of the first month carries.
QString zeroChecksum();
// The checksum a line carries, or empty when it has none.
QString carriedChecksum(const QByteArray& line);

QString format(const QDateTime& written, const QString& type, const Values& values, const QString& previous);

struct Parsed {
    QDateTime written;
    QString type;
    QHash<QString, QString> values; // "prev" included
    Values ordered;
};
std::optional<Parsed> parse(const QString& line);

// The lines of a file without their line ends; a last line cut off (no line end) is kept as it
// is. Raises JournalError.
QByteArrayList linesOf(QFile& file);
QByteArrayList linesOf(const QString& filePath);

} // namespace JournalLine
