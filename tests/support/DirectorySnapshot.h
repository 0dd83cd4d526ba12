#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

// Everything under a folder, by relative path: a file's bytes, "<folder>" for a folder and
// "-> target" for a symbolic link, dangling or not. Two snapshots are equal when nothing was
// added, removed or changed in between.
inline QMap<QString, QByteArray> directorySnapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString path = QDir(folder).relativeFilePath(entry.filePath());
        if (entry.isSymLink()) {
            entries.insert(path, "-> " + QFile::encodeName(entry.symLinkTarget()));
        } else if (entry.isDir()) {
            entries.insert(path, "<folder>");
        } else {
            QFile file(entry.filePath());
            entries.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
    }
    return entries;
}
