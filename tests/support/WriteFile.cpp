/*
 * Writes a byte array as a whole file, and aborts through qFatal when the file cannot be opened or
 * the write comes up short.
 */
#include "WriteFile.h"

#include <QFile>

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("Cannot write %s", qPrintable(path));
}
