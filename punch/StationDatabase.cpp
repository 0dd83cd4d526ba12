/*
 * Runs the screen's database requests on the worker thread's own connection, which copies the
 * configured connection's string and time-outs under a name ending in "@station". It also decides
 * when the server's clock is read again and returns the offset it found.
 */
#include "StationDatabase.h"

#include "ServerTimeQuery.h"

StationDatabase::StationDatabase(const Connection& configured, PunchJournal& journal)
    : connection(configured.name() + QStringLiteral("@station"))
    , identification(connection)
    , recorder(connection)
    , punches(journal, [this](const PunchRequest& request) { return recorder.record(request); })
    , serverClock_(serverTimeReader(connection))
{
    connection.setConnectionString(configured.connectionString());
    connection.setLoginTimeoutSeconds(configured.loginTimeoutSeconds());
    connection.setStatementTimeoutSeconds(configured.statementTimeoutSeconds());
}

StationDatabase::Employees StationDatabase::readEmployees()
{
    Employees employees;
    employees.numbers = identification.readEmployees();
    employees.known = identification.knownEmployees();
    return employees;
}

QStringList StationDatabase::probe()
{
    // Closing first makes every probe a fresh login; if the open raises, no pending punch is
    // replayed.
    connection.close();
    connection.open();
    return punches.replayPending();
}

std::optional<std::optional<int>> StationDatabase::readServerClockIfDue()
{
    if (!connection.isOpen())
        return std::nullopt;
    // Example: not asked, openings 3, last reading at opening 3, and the interval not passed, so
    // nothing is read; after a reopen makes openings 4, the clock is read.
    if (!serverClockAsked_ && connection.openings() == clockReadAtOpening_ && !serverClock_.isDue())
        return std::nullopt;
    // Reset before the read, so a failing read is not tried again after every job until the next
    // reason comes.
    serverClockAsked_ = false;
    clockReadAtOpening_ = connection.openings();
    try {
        serverClock_.read();
    } catch (const DatabaseError&) {
        // A clock that cannot be read leaves the last offset known; the punches go on.
        return std::nullopt;
    }
    return serverClock_.offsetSeconds();
}
