/*
 * Reads the terminal's three waiting times from the INI file in seconds, starting from the
 * struct's defaults, which a missing key leaves in place.
 */
#include "TerminalSettings.h"

#include "IniKeys.h"

#include <cmath>

namespace {

std::chrono::milliseconds fromSeconds(double seconds)
{
    // Rounds to the nearest millisecond: 0.1 s gives 100 ms, 1.5 s gives 1500 ms.
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

} // namespace

TerminalSettings readTerminalSettings(const QString& path)
{
    const TerminalSettings defaults;
    double lookupSeconds = defaults.lookupDeadline.count() / 1000.0;
    double punchSeconds = defaults.punchDeadline.count() / 1000.0;
    double probeSeconds = defaults.probeInterval.count() / 1000.0;
    const IniKeyReader reader(path);
    // Each key is checked against its range in seconds: 0.1 to 60 for the two deadlines, 0.1 to
    // 3600 for the probe interval.
    readIniKeys(path, {
                          reader.number(QStringLiteral("lookupDeadlineSeconds"), lookupSeconds, 0.1, 60),
                          reader.number(QStringLiteral("punchDeadlineSeconds"), punchSeconds, 0.1, 60),
                          reader.number(QStringLiteral("probeIntervalSeconds"), probeSeconds, 0.1, 3600),
                      });
    return {fromSeconds(lookupSeconds), fromSeconds(punchSeconds), fromSeconds(probeSeconds)};
}
