/*
 * Picks out the journalled punches whose clock readings, or whose journal times against the punch
 * before, show a terminal clock not to be trusted.
 */
#include "ClockFindings.h"

#include "ClockReadings.h"

namespace {

std::optional<int> offBy(const std::optional<int>& seconds)
{
    return seconds && isClockOff(*seconds) ? seconds : std::nullopt;
}

} // namespace

std::vector<ClockFinding> clockFindings(const std::vector<JournalPunch>& punches)
{
    std::vector<ClockFinding> findings;
    QDateTime latest;
    for (const JournalPunch& punch : punches) {
        ClockFinding finding{&punch, offBy(punch.clock.serverOffsetSeconds), offBy(punch.clock.jumpSeconds), {}};
        // latest is the last valid journal time seen, even an earlier one: for 10:00, 09:58 and
        // 09:59 only the 09:58 punch is flagged.
        if (latest.isValid() && punch.journalled.isValid() && punch.journalled < latest)
            finding.wentBackFrom = latest;
        if (finding.offTheServerSeconds || finding.movedSeconds || finding.wentBackFrom.isValid())
            findings.push_back(finding);
        if (punch.journalled.isValid())
            latest = punch.journalled;
    }
    return findings;
}
