#include "SystemLogComparison.h"

#include "JournalLine.h"
#include "SystemLog.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <utility>

namespace {

using Pair = std::pair<int, int>; // a line of the file and the same line of the log, from 0

// The longest run of lines found in both, in the same order in both.
std::vector<Pair> matchedLines(const QStringList& fileLines, const QStringList& logged)
{
    QHash<QString, int> loggedAt;
    for (int i = int(logged.size()) - 1; i >= 0; --i)
        loggedAt.insert(logged[i], i);
    std::vector<Pair> candidates;
    for (int i = 0; i < fileLines.size(); ++i) {
        const auto found = loggedAt.constFind(fileLines[i]);
        if (found != loggedAt.constEnd())
            candidates.push_back({i, *found});
    }
    // The longest subsequence rising in the log's order (patience sorting).
    std::vector<int> tails; // for each length, the candidate ending the best run of that length
    std::vector<int> before(candidates.size(), -1);
    for (int c = 0; c < int(candidates.size()); ++c) {
        const auto place = std::lower_bound(tails.begin(), tails.end(), candidates[c].second,
                                            [&](int t, int logLine) { return candidates[t].second < logLine; });
        if (place != tails.begin())
            before[c] = *(place - 1);
        if (place == tails.end())
            tails.push_back(c);
        else
            *place = c;
    }
    std::vector<Pair> run;
    for (int c = tails.empty() ? -1 : tails.back(); c >= 0; c = before[c])
        run.push_back(candidates[c]);
    std::reverse(run.begin(), run.end());
    return run;
}

// Whether a logged line was the first of its file: it says what it follows, or starts a chain.
bool beginsAFile(const QString& line)
{
    const std::optional<JournalLine::Parsed> parsed = JournalLine::parse(line);
    return parsed && (parsed->values.contains(QStringLiteral("follows")) ||
                      parsed->values.value(QStringLiteral("prev")) == JournalLine::zeroChecksum());
}

} // namespace

SystemLogComparison compareWithSystemLog(const QStringList& fileLines, const QStringList& logged)
{
    SystemLogComparison result;
    result.lines = int(fileLines.size());
    if (logged.isEmpty()) {
        result.firstCompared = int(fileLines.size()) + 1;
        return result;
    }
    std::vector<Pair> matched = matchedLines(fileLines, logged);
    const bool logHoldsTheStart = beginsAFile(logged.first());
    int file = 0;
    int log = 0;
    matched.push_back({int(fileLines.size()), int(logged.size())}); // the end closes the last gap
    for (const auto& [fileEnd, logEnd] : matched) {
        const int fileLeft = fileEnd - file;
        const int logLeft = logEnd - log;
        const int changed = std::min(fileLeft, logLeft);
        if (file == 0 && log == 0 && !logHoldsTheStart) {
            // Lines older than the log's first: the gap's last lines are those it holds.
            result.firstCompared = fileEnd - changed + 1;
            for (int i = 0; i < logLeft - changed; ++i)
                result.differences.push_back({SystemLogDifference::Kind::Removed, 0, logged[log + i]});
            for (int i = 0; i < changed; ++i)
                result.differences.push_back(
                    {SystemLogDifference::Kind::Changed, fileEnd - changed + i + 1, logged[logEnd - changed + i]});
        } else {
            for (int i = 0; i < changed; ++i)
                result.differences.push_back({SystemLogDifference::Kind::Changed, file + i + 1, logged[log + i]});
            for (int i = changed; i < fileLeft; ++i)
                result.differences.push_back({SystemLogDifference::Kind::Added, file + i + 1, {}});
            for (int i = changed; i < logLeft; ++i)
                result.differences.push_back({SystemLogDifference::Kind::Removed, file + changed, logged[log + i]});
        }
        file = fileEnd + 1;
        log = logEnd + 1;
    }
    return result;
}

SystemLogComparison compareWithSystemLog(const QString& filePath)
{
    QStringList lines;
    for (const QByteArray& line : JournalLine::linesOf(filePath))
        lines.append(QString::fromUtf8(line));
    return compareWithSystemLog(lines, SystemLog::linesOf(QFileInfo(filePath).canonicalFilePath()));
}
