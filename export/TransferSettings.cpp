/*
 * Keeps the five transfer settings as one line of ./ftp.txt, read and written through SettingsLine
 * in the struct's field order.
 */
#include "TransferSettings.h"

#include "SettingsLine.h"

namespace {
const QString transferFile = QStringLiteral("./ftp.txt");
}

void ReadTransferSettings(TransferSettings& settings)
{
    // Only the file's first line is read.
    SettingsLine::assign(SettingsLine::values(SettingsLine::readFirstLine(transferFile)),
                         {&settings.user, &settings.password, &settings.host, &settings.directory, &settings.unit});
}

void WriteTransferSettings(const TransferSettings& settings)
{
    SettingsLine::write(transferFile,
                        {settings.user, settings.password, settings.host, settings.directory, settings.unit});
}
