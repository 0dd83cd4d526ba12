#pragma once

#include "ClockJumpWatch.h"
#include "ClockReadings.h"
#include "DatabaseError.h"
#include "EmployeeIdentification.h"
#include "EmployeeRecord.h"
#include "JournaledPunches.h"
#include "PunchJournal.h"
#include "TerminalSettings.h"
#include "WorkerThread.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class Connection;
class StationDatabase;
struct CheckSettings;

// The punch terminal's work on the database, for a screen that must never wait on it. Lookups,
// punches and the writing of kept punches run on a thread of their own, on a connection of
// that thread; the screen's thread only journals and waits, with a deadline and its events
// going on, for what the employee needs to see.
//
// A lookup that has no answer within the lookup deadline identifies the employee from the list
// read at start-up; a punch whose write is not confirmed within the punch deadline is kept, as
// while the database is away, and its write is finished or done again later by the journal's
// rules. From then on the database is taken to be away and is not asked again until a probe
// (every probe interval) finds it answering, or a late answer shows it back: then the kept
// punches are written, in order. A database that refuses at once is asked every time, as the
// punch rules always did.
//
// It also keeps the terminal's clock under watch: the offset to the database server's clock,
// read when the link is opened, opened anew and every ten minutes, and the jumps of the local
// clock since the program started.
class PunchStation : public QObject {
    Q_OBJECT
public:
    // The database is the one of configured, with its time-outs.
    PunchStation(const Connection& configured, const TerminalSettings& settings, QObject* parent = nullptr);
    ~PunchStation() override;

    // Every employee's number in emp_no order, the list read at start-up. Waits for the
    // database (its own time-outs bound the wait). Raises DatabaseError.
    QStringList readEmployees();
    // Writes what earlier runs kept, in the background; the refused are told by pendingRefused.
    void replayPending();

    // Looks the employee of a number up in the background; lookedUp gives his name.
    void lookUp(const QString& number);
    // Checks a punch as EmployeeIdentification does, waiting up to the lookup deadline. Raises
    // DatabaseError when the database refuses the lookup, or when it is away and the number is
    // not among those read.
    Identification identify(const QString& number, const QString& card);

    // Journals a punch whose card did not match; returns the journal's failure, or empty.
    QString refuseWrongCard(const PunchRequest& request);
    // Journals the punch and writes it, waiting up to the punch deadline.
    JournaledPunches::Punch punch(const PunchRequest& request);

    // The employee's own record as of today, waiting up to the punch deadline. Raises
    // DatabaseError, also when the database is away or did not answer in time.
    EmployeeRecord readRecord(const Employee& employee, const QDate& today, const CheckSettings& settings);

    // Whether the database is taken to be away.
    bool isCutOff() const { return cutOff_.has_value(); }

    // Compares the local clock with the monotonic one; the screen calls it as it ticks.
    void watchLocalClock();
    // Asks the database server for its clock now (it is also asked by itself).
    void readServerClock();
    ClockReadings clockReadings() const;
    // The lines that say the local clock is not to be trusted, if any.
    QStringList clockNotices() const;

Q_SIGNALS:
    // The name of the employee found for the last number looked up; empty when none.
    void lookedUp(const QString& name);
    // The database refused a lookup or the writing of kept punches: the engine's text.
    void databaseFailed(const QString& engineText);
    // Kept punches, or a punch no longer waited for, that the database refused.
    void pendingRefused(const QStringList& engineTexts);
    void clockNoticesChanged();
    // Some answer of the database's thread arrived.
    void answered();

private:
    template <typename Result> struct Reply;
    template <typename Result, typename Work, typename OnArrival>
    std::shared_ptr<Reply<Result>> ask(Work work, OnArrival onArrival);
    template <typename Result> void noteAnswer(const Reply<Result>& reply);
    // Whether the reply came within the deadline; when it did not, the screen stops waiting for
    // it and takes the database to be away.
    template <typename Result> bool answeredWithin(Reply<Result>& reply, std::chrono::milliseconds deadline);
    // Whether the reply is in: taken on the spot when it comes at once, else waited for with the
    // screen's events going on, until the deadline (if any) has passed.
    template <typename Result> bool waitFor(Reply<Result>& reply, std::optional<std::chrono::milliseconds> deadline);

    void cutOff(const DatabaseError& why);
    void probe();
    void showServerOffset(std::optional<int> offsetSeconds);
    Identification identifyFromList(const QString& number, const QString& card) const;
    QString nameFromList(const QString& number) const;

    TerminalSettings settings_;
    PunchJournal journal_;
    // Used on the worker's thread alone, from the first job to the last, which deletes it.
    StationDatabase* database_;
    std::optional<DatabaseError> cutOff_;
    QHash<QString, Employee> known_; // the list read at start-up, by number
    // The employee the last lookup found, with the number it was looked up by.
    std::optional<std::pair<QString, Employee>> current_;
    std::atomic<quint64> lookupSerial_{0};
    bool probing_ = false;
    QTimer probeTimer_;
    QTimer serverClockTimer_;
    std::optional<int> serverOffsetSeconds_;
    ClockJumpWatch jumpWatch_;
    WorkerThread worker_; // last: it ends first, with the work given to it
};
