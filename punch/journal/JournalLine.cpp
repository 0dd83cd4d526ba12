/*
 * Writes and reads the journal's text lines. format escapes each value and ends the line with the
 * checksum of the line before it; parse splits a line back into its time, type and values.
 * checksumOf and carriedChecksum let a reader check that each line carries the checksum of the one
 * before.
 */
#include "JournalLine.h"

#include "JournalError.h"

#include <QCryptographicHash>
#include <QFile>

namespace JournalLine {

namespace {

const QString checksumKey = QStringLiteral("prev");
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString escaped(const QString& value)
{
    QString text;
    for (const QChar c : value) {
        // Escaped as two upper-case hex digits, so a blank becomes %20 and '=' becomes %3D; a
        // value then never holds the separators that parse splits on.
        if (c == QLatin1Char('%') || c == QLatin1Char('=') || c.isSpace() || c.unicode() < 0x20)
            text += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            text += c;
    }
    return text;
}

QString unescaped(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        bool ok = false;
        // A '%' without two hex digits after it is kept as it stands, so "50%" stays "50%".
        const ushort code =
            i + 2 < value.size() && value[i] == QLatin1Char('%') ? value.mid(i + 1, 2).toUShort(&ok, 16) : 0;
        if (ok) {
            text += QChar(code);
            i += 2;
        } else {
            text += value[i];
        }
    }
    return text;
}

} // namespace

QString checksumOf(const QByteArray& line)
{
    return QString::fromLatin1(QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex().left(16));
}

QString zeroChecksum()
{
    return QStringLiteral("0000000000000000");
}

QString carriedChecksum(const QByteArray& line)
{
    // Values hold no blank and no '=', so the last " prev=" is the checksum field that format puts
    // at the end of the line.
    const qsizetype mark = line.lastIndexOf(" prev=");
    return mark < 0 ? QString() : QString::fromLatin1(line.mid(mark + 6));
}

QString format(const QDateTime& written, const QString& type, const Values& values, const QString& previous)
{
    QString line = written.toString(timeFormat) + QLatin1Char(' ') + type;
    for (const auto& [key, value] : values)
        line += QLatin1Char(' ') + key + QLatin1Char('=') + escaped(value);
    return line + QLatin1Char(' ') + checksumKey + QLatin1Char('=') + previous;
}

std::optional<Parsed> parse(const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A line needs at least a date, a time, a type and one key=value. An unreadable date leaves
    // written invalid instead of rejecting the line.
    if (words.size() < 4)
        return std::nullopt;
    Parsed parsed{QDateTime::fromString(words[0] + QLatin1Char(' ') + words[1], timeFormat), words[2], {}, {}};
    for (qsizetype i = 3; i < words.size(); ++i) {
        const qsizetype equals = words[i].indexOf(QLatin1Char('='));
        // A word without '=', or with nothing before it, rejects the whole line.
        if (equals <= 0)
            return std::nullopt;
        const QString key = words[i].left(equals);
        const QString value = unescaped(words[i].mid(equals + 1));
        // A repeated key keeps only its last value in values, but every value in ordered.
        parsed.values.insert(key, value);
        parsed.ordered.append({key, value});
    }
    return parsed;
}

QByteArrayList linesOf(QFile& file)
{
    QByteArrayList lines;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

QByteArrayList linesOf(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw JournalError(QStringLiteral("cannot read %1: %2").arg(filePath, file.errorString()));
    return linesOf(file);
}

} // namespace JournalLine
