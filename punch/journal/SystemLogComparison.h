#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// How a month's file differs from the lines the system log holds of it. Lines are matched by
// their whole text (every line carries the checksum of the one before, so no two are alike);
// between two matched lines, the file's and the log's lines that are left are changed lines
// when both have some, lines added when only the file has them, lines removed when only the
// log has them.
struct SystemLogDifference {
    enum class Kind { Changed, Added, Removed };
    Kind kind;
    // Changed and Added: the file's line, from 1. Removed: the file's line after which the
    // logged line is missing (0: before the first).
    int line;
    QString logged; // the log's text of a changed or removed line
};

struct SystemLogComparison {
    int lines = 0; // of the file
    // The file's lines before this one are older than the first line the system log still
    // holds of the file (it keeps a limited time, or the file was begun before the log was
    // written): they were not compared. Past the last line when the log holds none.
    int firstCompared = 1;
    std::vector<SystemLogDifference> differences;
};

SystemLogComparison compareWithSystemLog(const QStringList& fileLines, const QStringList& logged);

// A month's file against what the system log holds of it. Raises JournalError.
SystemLogComparison compareWithSystemLog(const QString& filePath);
