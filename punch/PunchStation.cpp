#include "PunchStation.h"

#include "CheckSettings.h"
#include "Connection.h"
#include "ServerClock.h"
#include "StationDatabase.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QSemaphore>

#include <exception>

namespace {

// A lookup that a newer one has made pointless.
struct Superseded {};

// How long an answer is waited for on the spot, before the screen's events go on meanwhile: a
// database that answers at once then costs no turn of the event loop, and a wait this short
// shows on no screen.
constexpr std::chrono::milliseconds onTheSpot{20};

// What the screen says when the database did not answer in time: worded as the connection words
// the server's own silence.
DatabaseError deadlinePassed(std::chrono::milliseconds deadline)
{
    const double seconds = static_cast<double>(deadline.count()) / 1000.0;
    return DatabaseError(QStringLiteral("Timeout expired: the database did not answer within %1 %2")
                             .arg(seconds)
                             .arg(seconds == 1.0 ? QStringLiteral("second") : QStringLiteral("seconds")),
                         DatabaseError::Cause::Unanswered);
}

QString textOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
}

} // namespace

template <typename Result> struct PunchStation::Reply {
    // Set on the worker's thread before it says the reply is in; read on the screen's thread
    // only once arrived is set there.
    std::optional<Result> value;
    std::exception_ptr error;
    std::optional<DatabaseError> databaseError; // the error, when it is the database's
    bool superseded = false;                    // not asked: a newer lookup came
    QSemaphore filled;                          // released once the fields above are set
    // The screen's thread alone.
    bool arrived = false;
    bool abandoned = false; // the screen stopped waiting for it

    // The database is away: it could not be reached, or did not answer.
    bool outage() const { return databaseError && databaseError->isOutage(); }
};

PunchStation::PunchStation(const Connection& configured, const TerminalSettings& settings, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , journal_(PunchJournal::ofWorkingDirectory())
    , database_(new StationDatabase(configured, journal_))
{
    // Read before any punch of this run is journalled, so that none is written twice.
    if (const QString failure = database_->punches.loadPending(); !failure.isEmpty())
        QTimer::singleShot(0, this, [this, failure] { Q_EMIT databaseFailed(failure); });
    probeTimer_.setInterval(settings_.probeInterval);
    connect(&probeTimer_, &QTimer::timeout, this, &PunchStation::probe);
    serverClockTimer_.setInterval(ServerClock::readingInterval);
    connect(&serverClockTimer_, &QTimer::timeout, this, &PunchStation::readServerClock);
    serverClockTimer_.start();
}

PunchStation::~PunchStation()
{
    // Its connection belongs to the worker's thread: it is closed there, after the work given.
    worker_.post([database = database_] { delete database; });
}

template <typename Result, typename Work, typename OnArrival>
std::shared_ptr<PunchStation::Reply<Result>> PunchStation::ask(Work work, OnArrival onArrival)
{
    auto reply = std::make_shared<Reply<Result>>();
    worker_.post([this, reply, work, onArrival] {
        try {
            reply->value = work(*database_);
        } catch (const Superseded&) {
            reply->superseded = true;
        } catch (const DatabaseError& error) {
            reply->error = std::current_exception();
            reply->databaseError = error;
        } catch (...) {
            reply->error = std::current_exception();
        }
        reply->filled.release();
        // A link opened anew, the interval passed or a reading asked for: the server's clock is
        // read now, unless the database is away and the reading would only wait for it.
        std::optional<std::optional<int>> offset;
        if (!reply->outage() && !reply->superseded)
            offset = database_->readServerClockIfDue();
        QMetaObject::invokeMethod(
            this,
            [this, reply, onArrival, offset] {
                reply->arrived = true;
                if (offset)
                    showServerOffset(*offset);
                noteAnswer(*reply);
                onArrival(*reply);
                Q_EMIT answered();
            },
            Qt::QueuedConnection);
    });
    return reply;
}

// An answer while the database is taken to be away shows it back: the probe writes what was kept.
// A database that did not answer within the connection's own time-out is taken to be away, as
// one that misses the screen's deadline.
template <typename Result> void PunchStation::noteAnswer(const Reply<Result>& reply)
{
    const bool unanswered = reply.databaseError && reply.databaseError->cause() == DatabaseError::Cause::Unanswered;
    if (unanswered && !cutOff_)
        cutOff(*reply.databaseError);
    else if (cutOff_ && !reply.outage() && !reply.superseded)
        probe();
}

template <typename Result>
bool PunchStation::waitFor(Reply<Result>& reply, std::optional<std::chrono::milliseconds> deadline)
{
    const std::chrono::milliseconds atOnce = deadline ? std::min(*deadline, onTheSpot) : onTheSpot;
    if (reply.filled.tryAcquire(1, int(atOnce.count())))
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &PunchStation::answered, &loop, [&] {
        if (reply.arrived)
            loop.quit();
    });
    if (deadline)
        timer.start(*deadline - atOnce);
    if (!reply.arrived)
        loop.exec();
    return reply.arrived;
}

template <typename Result> bool PunchStation::answeredWithin(Reply<Result>& reply, std::chrono::milliseconds deadline)
{
    if (waitFor(reply, deadline))
        return true;
    reply.abandoned = true;
    cutOff(deadlinePassed(deadline));
    return false;
}

QStringList PunchStation::readEmployees()
{
    auto reply = ask<StationDatabase::Employees>([](StationDatabase& database) { return database.readEmployees(); },
                                                 [](const auto&) {});
    waitFor(*reply, std::nullopt);
    if (reply->error)
        std::rethrow_exception(reply->error);
    known_ = reply->value->known;
    return reply->value->numbers;
}

void PunchStation::replayPending()
{
    ask<QStringList>([](StationDatabase& database) { return database.punches.replayPending(); },
                     [this](const Reply<QStringList>& reply) {
                         if (reply.error)
                             Q_EMIT databaseFailed(textOf(reply.error));
                         else if (!reply.value->isEmpty())
                             Q_EMIT pendingRefused(*reply.value);
                     });
}

void PunchStation::lookUp(const QString& number)
{
    const quint64 serial = ++lookupSerial_;
    current_.reset();
    if (cutOff_) {
        Q_EMIT lookedUp(nameFromList(number));
        return;
    }
    auto reply = ask<std::optional<Employee>>(
        [this, serial, number](StationDatabase& database) {
            if (lookupSerial_ != serial)
                throw Superseded();
            return database.identification.lookUp(number);
        },
        [this, serial, number](const Reply<std::optional<Employee>>& reply) {
            if (reply.superseded || reply.abandoned || serial != lookupSerial_)
                return;
            if (reply.error) {
                Q_EMIT databaseFailed(textOf(reply.error));
                return;
            }
            if (*reply.value)
                current_.emplace(number, **reply.value);
            Q_EMIT lookedUp(*reply.value ? (*reply.value)->name : QString());
        });
    QTimer::singleShot(settings_.lookupDeadline, this, [this, reply, serial, number] {
        if (reply->arrived || serial != lookupSerial_)
            return;
        reply->abandoned = true;
        cutOff(deadlinePassed(settings_.lookupDeadline));
        Q_EMIT lookedUp(nameFromList(number));
    });
}

Identification PunchStation::identify(const QString& number, const QString& card)
{
    if (std::optional<Identification> refused = refusedBeforeLookup(number, card))
        return *refused;
    // The employee the lookup of this number found is the one the database's thread would
    // take too: no need to ask it again.
    if (current_ && current_->first == number)
        return matchCard(current_->second, card);
    if (!cutOff_) {
        auto reply = ask<Identification>(
            [number, card](StationDatabase& database) { return database.identification.identify(number, card); },
            [](const auto&) {});
        if (answeredWithin(*reply, settings_.lookupDeadline)) {
            if (reply->error)
                std::rethrow_exception(reply->error);
            return *reply->value;
        }
    }
    return identifyFromList(number, card);
}

Identification PunchStation::identifyFromList(const QString& number, const QString& card) const
{
    const auto known = known_.constFind(number);
    if (known == known_.constEnd())
        throw *cutOff_;
    return matchCard(*known, card);
}

QString PunchStation::nameFromList(const QString& number) const
{
    return known_.value(number).name;
}

QString PunchStation::refuseWrongCard(const PunchRequest& request)
{
    jumpWatch_.read();
    return JournaledPunches::refuseWrongCard(journal_, request, clockReadings());
}

JournaledPunches::Punch PunchStation::punch(const PunchRequest& request)
{
    jumpWatch_.read();
    JournaledPunches::Punch result;
    const JournalPunch journalled =
        JournaledPunches::journalPunch(journal_, request, clockReadings(), &result.journalFailure);
    const auto keptWithout = [&](const DatabaseError& why) {
        result.failure = why;
        result.keptForLater = !journalled.id.isEmpty();
        return result;
    };
    if (cutOff_) {
        if (!journalled.id.isEmpty()) {
            ask<QString>([journalled, why = QString::fromUtf8(cutOff_->what())](
                             StationDatabase& database) { return database.punches.keep(journalled, why); },
                         [](const auto&) {});
        }
        return keptWithout(*cutOff_);
    }

    auto reply = ask<JournaledPunches::Punch>(
        [journalled](StationDatabase& database) { return database.punches.write(journalled); },
        [this](const Reply<JournaledPunches::Punch>& reply) {
            if (!reply.abandoned || !reply.value)
                return;
            // No longer waited for: what the database refused is said now.
            QStringList refused = reply.value->refusedPending;
            if (reply.value->failure && !reply.value->keptForLater)
                refused.append(QString::fromUtf8(reply.value->failure->what()));
            if (!refused.isEmpty())
                Q_EMIT pendingRefused(refused);
        });
    if (answeredWithin(*reply, settings_.punchDeadline)) {
        if (reply->error)
            std::rethrow_exception(reply->error);
        JournaledPunches::Punch written = *reply->value;
        if (!result.journalFailure.isEmpty())
            written.journalFailure = result.journalFailure;
        return written;
    }
    return keptWithout(*cutOff_);
}

EmployeeRecord PunchStation::readRecord(const Employee& employee, const QDate& today, const CheckSettings& settings)
{
    if (cutOff_)
        throw *cutOff_;
    auto reply = ask<EmployeeRecord>(
        [employee, today, settings](StationDatabase& database) {
            return readEmployeeRecord(database.connection, employee, today, settings);
        },
        [](const auto&) {});
    if (!answeredWithin(*reply, settings_.punchDeadline))
        throw *cutOff_;
    if (reply->error)
        std::rethrow_exception(reply->error);
    return *reply->value;
}

void PunchStation::cutOff(const DatabaseError& why)
{
    if (!cutOff_)
        probeTimer_.start();
    cutOff_ = why;
}

void PunchStation::probe()
{
    if (probing_)
        return;
    probing_ = true;
    ask<QStringList>([](StationDatabase& database) { return database.probe(); },
                     [this](const Reply<QStringList>& reply) {
                         probing_ = false;
                         if (reply.outage()) {
                             cutOff_ = *reply.databaseError;
                             return;
                         }
                         cutOff_.reset();
                         probeTimer_.stop();
                         if (reply.error)
                             Q_EMIT databaseFailed(textOf(reply.error));
                         else if (!reply.value->isEmpty())
                             Q_EMIT pendingRefused(*reply.value);
                     });
}

void PunchStation::watchLocalClock()
{
    const QString before = jumpWatch_.notice();
    jumpWatch_.read();
    if (jumpWatch_.notice() != before)
        Q_EMIT clockNoticesChanged();
}

void PunchStation::readServerClock()
{
    if (cutOff_)
        return;
    // Read as after any work of the thread, the reading being due now.
    ask<bool>(
        [](StationDatabase& database) {
            database.askForServerClock();
            return true;
        },
        [](const auto&) {});
}

void PunchStation::showServerOffset(std::optional<int> offsetSeconds)
{
    if (offsetSeconds == serverOffsetSeconds_)
        return;
    const QStringList before = clockNotices();
    serverOffsetSeconds_ = offsetSeconds;
    if (clockNotices() != before)
        Q_EMIT clockNoticesChanged();
}

ClockReadings PunchStation::clockReadings() const
{
    return {serverOffsetSeconds_, jumpWatch_.movedSinceStartSeconds()};
}

QStringList PunchStation::clockNotices() const
{
    QStringList notices;
    for (const QString& notice : {ServerClock::noticeOf(serverOffsetSeconds_), jumpWatch_.notice()}) {
        if (!notice.isEmpty())
            notices.append(notice);
    }
    return notices;
}
