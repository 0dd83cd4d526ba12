#pragma once

#include "JournalLine.h"
#include "SystemLog.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>

// A month's file of the journal as a test reads and rewrites it.
namespace JournalFiles {

inline QByteArrayList lines(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArrayList lines = file.readAll().split('\n');
    lines.removeLast();
    return lines;
}

inline void write(const QString& path, const QByteArrayList& lines)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (const QByteArray& line : lines)
        file.write(line + '\n');
}

// The line with the checksum it carries replaced.
inline QByteArray carrying(const QByteArray& line, const QByteArray& checksum)
{
    return line.left(line.lastIndexOf(" prev=") + 6) + checksum;
}

// The lines with the checksums from line from (1-based) on computed again, as anyone can.
inline QByteArrayList withFreshChecksums(QByteArrayList lines, int from)
{
    for (int i = std::max(from, 2) - 1; i < lines.size(); ++i)
        lines[i] = carrying(lines[i], JournalLine::checksumOf(lines[i - 1]).toLatin1());
    return lines;
}

// Whether the system log holds every line of the file: it takes them a moment after they were
// sent. Where no system log runs there is nothing to wait for.
inline bool logged(const QString& path)
{
    return !SystemLog::isRunning() ||
           SystemLog::linesOf(QFileInfo(path).canonicalFilePath()).size() == lines(path).size();
}

} // namespace JournalFiles
