#pragma once

#include "ClockReadings.h"
#include "JournalError.h"
#include "PunchRequest.h"

#include <QDateTime>
#include <QDir>
#include <QString>

#include <optional>
#include <vector>

// What became of a journalled punch.
enum class PunchOutcome {
    Written,   // in the database
    Refused,   // the database refused it; never tried again
    WrongCard, // the card number did not match; never written
    Pending,   // the database could not be reached; written when it is back
};

// A punch as the journal holds it, with the outcome last recorded for it.
struct JournalPunch {
    QString id;
    QString host;
    PunchRequest request;
    bool cardMatched = true;
    std::optional<PunchOutcome> outcome; // none: the process ended before the outcome was known
    QString outcomeText;
    ClockReadings clock;  // what the terminal knew of its clock then
    QString file;         // the month's file of its line
    int line = 0;         // the line there, from 1
    QDateTime journalled; // the local time its line was written
};

// Where a month's file stops following its own chain, if it does.
struct JournalCheck {
    int lines = 0;      // read up to the break
    int brokenLine = 0; // 1-based, the line changed or the last before a removal; 0 when whole
    QString reason;
};

// The local record of every punch: one append-only file a month (journal/yyyy-MM.log, by the
// local time of writing), one line a punch and one a known outcome, UTF-8. Each line ends with
// the checksum of the line before it, so that a line changed or removed afterwards breaks the
// chain. A month's file goes on from the last line of the month before: its first line carries
// that line's checksum and names it (follows=FILE:LINE; only the first month starts from zeros,
// with follows=none), so that a month's file cannot be written anew on its own. A punch's line is synced to the disk
// before the call returns: a punch journalled is kept whatever happens next. An outcome's line
// is written at once but not waited for. Every line also goes to the system log (SystemLog),
// where the terminal's user cannot change it; a system log that does not take it stops nothing.
//
// A line reads, for example:
//   2026-12-01 08:01:02 punch id=door1-20261201080102123-4711 host=door1 emp=A001 kind=上班
//     date=2026/12/01 time=08:01 serial=080102 card=matched cardno=1001 level=1 offset=-45
//     jump=-300 follows=2026-11.log:812 prev=…
//   2026-12-01 08:01:02 outcome id=door1-20261201080102123-4711 result=written prev=…
// offset= (the local clock minus the database server's, in seconds) and jump= (how far the
// local clock was set since the program started) stand only where they were known. Values
// escape '%', blanks, '=' and line ends as %XX.
class PunchJournal {
public:
    explicit PunchJournal(const QDir& folder);
    // The journal/ folder of the working directory, where the program and its commands keep it.
    static PunchJournal ofWorkingDirectory();

    const QDir& folder() const { return folder_; }

    // Returns the punch's id. Throws JournalError.
    QString recordPunch(const PunchRequest& request, bool cardMatched, const ClockReadings& clock = {});
    void recordOutcome(const QString& id, PunchOutcome outcome, const QString& text = {});

    // The punches not yet written nor given up, in the order they were made. Punches made
    // before the last one that was written were all tried before it, so only the files from
    // the one holding that last write on are read.
    std::vector<JournalPunch> pending() const;

    // Every punch of the months' files, oldest first, with its outcome.
    std::vector<JournalPunch> punches() const;

    // The month files, oldest first.
    QStringList monthFiles() const;
    // The punches of some of them, in order.
    static std::vector<JournalPunch> punchesOf(const QStringList& files);

    // Whether the file follows its own chain, and goes on from the month before as its first
    // line says (a file whose first line says nothing of it, from a version that did not link
    // months, may only follow months like it).
    static JournalCheck check(const QString& filePath);

private:
    // A durable line is on the disk when the call returns.
    void append(const QString& type, const QList<std::pair<QString, QString>>& values, bool durable);

    QDir folder_;
};
