#include "JournaledPunches.h"

#include <algorithm>

JournaledPunches::JournaledPunches(PunchJournal& journal, Writer writer)
    : journal_(journal)
    , writer_(std::move(writer))
{
}

// A journal that cannot be written must not keep the punch from the database.
QString JournaledPunches::tryToJournal(const std::function<void()>& step)
{
    try {
        step();
    } catch (const JournalError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QString JournaledPunches::refuseWrongCard(PunchJournal& journal, const PunchRequest& request,
                                          const ClockReadings& clock)
{
    return tryToJournal(
        [&] { journal.recordOutcome(journal.recordPunch(request, false, clock), PunchOutcome::WrongCard); });
}

JournalPunch JournaledPunches::journalPunch(PunchJournal& journal, const PunchRequest& request,
                                            const ClockReadings& clock, QString* journalFailure)
{
    JournalPunch punch;
    punch.request = request;
    punch.clock = clock;
    *journalFailure = tryToJournal([&] { punch.id = journal.recordPunch(request, true, clock); });
    return punch;
}

QString JournaledPunches::loadPending()
{
    if (pending_)
        return {};
    const QString failure = tryToJournal([&] { pending_ = journal_.pending(); });
    // A journal that cannot be read leaves nothing to write first; it is not read again, so
    // that a punch of this run cannot be taken for one of an earlier run.
    if (!pending_)
        pending_.emplace();
    return failure;
}

JournaledPunches::Punch JournaledPunches::write(const JournalPunch& punch)
{
    Punch result;
    result.journalFailure = loadPending();
    // The journal, when read after this punch was journalled, holds it and may hold later
    // punches: only those before it come first.
    std::vector<JournalPunch> earlier(pending_->begin(), punch.id.isEmpty() ? pending_->end() : pendingOf(punch.id));
    const auto settle = [&](PunchOutcome outcome, const QString& text) {
        if (!punch.id.isEmpty())
            recordOutcome(punch.id, outcome, text, &result.journalFailure);
    };
    try {
        result.refusedPending = replay(std::move(earlier), &result.journalFailure);
        result.written = writer_(punch.request);
        forget(punch.id);
        settle(PunchOutcome::Written, {});
    } catch (const DatabaseError& error) {
        const QString text = QString::fromUtf8(error.what());
        result.failure = error;
        result.keptForLater = !punch.id.isEmpty() && error.isOutage();
        if (result.keptForLater)
            remember(punch, text);
        else
            forget(punch.id);
        settle(result.keptForLater ? PunchOutcome::Pending : PunchOutcome::Refused, text);
    }
    return result;
}

QString JournaledPunches::keep(const JournalPunch& punch, const QString& why)
{
    QString journalFailure = loadPending();
    remember(punch, why);
    recordOutcome(punch.id, PunchOutcome::Pending, why, &journalFailure);
    return journalFailure;
}

QStringList JournaledPunches::replayPending()
{
    if (!pending_)
        pending_ = journal_.pending();
    return replay(*pending_, nullptr);
}

void JournaledPunches::recordOutcome(const QString& id, PunchOutcome outcome, const QString& text,
                                     QString* journalFailure)
{
    if (!journalFailure) {
        journal_.recordOutcome(id, outcome, text);
        return;
    }
    const QString failure = tryToJournal([&] { journal_.recordOutcome(id, outcome, text); });
    if (journalFailure->isEmpty())
        *journalFailure = failure;
}

// A punch not yet among the pending ones comes after all of them: it was journalled after
// every punch this terminal knows.
void JournaledPunches::remember(const JournalPunch& punch, const QString& why)
{
    if (pendingOf(punch.id) != pending_->end())
        return;
    JournalPunch kept = punch;
    kept.outcome = PunchOutcome::Pending;
    kept.outcomeText = why;
    pending_->push_back(std::move(kept));
}

std::vector<JournalPunch>::iterator JournaledPunches::pendingOf(const QString& id)
{
    return std::ranges::find(*pending_, id, &JournalPunch::id);
}

void JournaledPunches::forget(const QString& id)
{
    if (pending_ && !id.isEmpty())
        std::erase_if(*pending_, [&](const JournalPunch& pending) { return pending.id == id; });
}

// The punches are the caller's own copy: forgetting shortens the list they may come from.
QStringList JournaledPunches::replay(std::vector<JournalPunch> punches, QString* journalFailure)
{
    QStringList refused;
    for (const JournalPunch& punch : punches) {
        try {
            writer_(punch.request);
        } catch (const DatabaseError& error) {
            if (error.isOutage())
                throw;
            refused.append(QString::fromUtf8(error.what()));
            recordOutcome(punch.id, PunchOutcome::Refused, refused.last(), journalFailure);
            forget(punch.id);
            continue;
        }
        recordOutcome(punch.id, PunchOutcome::Written, {}, journalFailure);
        forget(punch.id);
    }
    return refused;
}
