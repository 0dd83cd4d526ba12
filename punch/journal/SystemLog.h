#pragma once

#include <QString>
#include <QStringList>

// The system log (journald) as a second record of the journal's lines, which the terminal's
// user cannot change: each line goes there as it is written to its month's file, the line as
// the message and its values as fields (PUNCHCLOCK_ID=, PUNCHCLOCK_EMP=, ..., its own checksum
// as PUNCHCLOCK_CHECKSUM=, the checksum it carries as PUNCHCLOCK_PREV=), with the file's path
// as PUNCHCLOCK_FILE= and the identifier "punchclock".
namespace SystemLog {

// Whether a system log takes lines here: journald answers on its socket.
bool isRunning();

// Sends a line of the journal file at filePath (its canonical path). Returns whether the
// system log took it; a failure stops nothing.
bool send(const QString& filePath, const QString& line);

// The lines the system log holds of the journal file at filePath, in the order they were
// sent. Raises JournalError when the system log cannot be read.
QStringList linesOf(const QString& filePath);

} // namespace SystemLog
