#pragma once

#include <QByteArray>
#include <QString>

// Writes `content` as the whole file at `path`, made or replaced; stops the test when it cannot.
void writeFile(const QString& path, const QByteArray& content);
