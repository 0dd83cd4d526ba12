#pragma once

#include "DatabaseError.h"
#include "PunchJournal.h"
#include "PunchRecorder.h"

#include <functional>
#include <optional>
#include <vector>

// Punches that reach the database through the journal: each punch is journalled before the
// database is touched, the punches that an outage left pending are written first, in the order
// they were made and by the same rules, and the outcome of each is journalled.
//
// The punch screen journals a punch on its own thread (journalPunch, refuseWrongCard) and hands
// it to the thread that writes punches (write, keep, replayPending); the journal keeps its
// lines whole across threads.
//
// A pending punch written twice (the process ended between its write and the journal's word of
// it) changes nothing the second time: it sets the same times into the same day-row, before any
// later punch is written.
class JournaledPunches {
public:
    using Writer = std::function<PunchWritten(const PunchRequest&)>;

    JournaledPunches(PunchJournal& journal, Writer writer);

    // Journals a punch whose card did not match; it is never written. Returns the journal's
    // failure, or empty. The clock's readings go into the journal with the punch.
    static QString refuseWrongCard(PunchJournal& journal, const PunchRequest& request, const ClockReadings& clock);

    // Journals a punch to be written, with the clock's readings. When the journal cannot be
    // written, the punch has no id and its failure is put in journalFailure: it goes to the
    // database all the same, but cannot be kept for later.
    static JournalPunch journalPunch(PunchJournal& journal, const PunchRequest& request, const ClockReadings& clock,
                                     QString* journalFailure);

    // Reads the punches an earlier run left pending, once, before any punch of this run is
    // journalled: the punches journalled afterwards come through write and keep alone, so that
    // none is written twice. Without it, the first of them reads the journal. Returns the
    // journal's failure, or empty.
    QString loadPending();

    struct Punch {
        QString journalFailure; // the journal could not be written; the database write went on
        std::optional<PunchWritten> written;
        std::optional<DatabaseError> failure;
        bool keptForLater = false;  // the database was away (an outage): the punch is pending
        QStringList refusedPending; // the engine's texts of pending punches the database refused
    };
    // Writes the pending punches journalled before it, then the punch itself.
    Punch write(const JournalPunch& punch);

    // Keeps a journalled punch pending without asking the database, which is known to be away:
    // why is the text it was taken to be away by. Returns the journal's failure, or empty.
    QString keep(const JournalPunch& punch, const QString& why);

    // Writes the pending punches. Returns the engine's texts of those the database refused,
    // which are not tried again; raises the DatabaseError of one that could not reach the
    // database, which stays pending with those after it, and JournalError.
    QStringList replayPending();

private:
    static QString tryToJournal(const std::function<void()>& step);
    // An outcome that cannot be journalled goes to journalFailure (the first one kept), or is
    // raised when there is none: a punch under way goes on without its journal.
    QStringList replay(std::vector<JournalPunch> punches, QString* journalFailure);
    void recordOutcome(const QString& id, PunchOutcome outcome, const QString& text, QString* journalFailure);
    void remember(const JournalPunch& punch, const QString& why);
    // The pending punch of the id, or the end of the pending punches.
    std::vector<JournalPunch>::iterator pendingOf(const QString& id);
    void forget(const QString& id);

    PunchJournal& journal_;
    Writer writer_;
    // The pending punches as this terminal knows them, in the order they were made: read from
    // the journal once, then kept up to date, so that a punch does not read the month's file
    // again.
    std::optional<std::vector<JournalPunch>> pending_;
};
