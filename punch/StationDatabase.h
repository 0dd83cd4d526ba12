#pragma once

#include "Connection.h"
#include "EmployeeIdentification.h"
#include "JournaledPunches.h"
#include "PunchRecorder.h"
#include "ServerClock.h"

#include <QHash>
#include <QStringList>

#include <optional>

class PunchJournal;

// What the punch screen asks of the database, done on the thread that writes punches, on a
// connection of that thread (Qt's database connections belong to the thread that opens them).
// Built on the screen's thread, it opens nothing until its thread first asks.
class StationDatabase {
public:
    // The connection takes the settings of configured: the same database, the same time-outs.
    StationDatabase(const Connection& configured, PunchJournal& journal);

    Connection connection;
    EmployeeIdentification identification;
    PunchRecorder recorder;
    JournaledPunches punches;

    struct Employees {
        QStringList numbers;            // in emp_no order, as they are listed
        QHash<QString, Employee> known; // by number
    };
    Employees readEmployees();

    // Opens the database anew (bounded by the login time-out) and writes the pending punches:
    // returns the engine's texts of those it refused. Raises DatabaseError while the database
    // does not answer.
    QStringList probe();

    // Makes the next readServerClockIfDue read the clock.
    void askForServerClock() { serverClockAsked_ = true; }
    // Reads the database server's clock when asked for, or when the link was opened anew since
    // the last reading, or the reading interval has passed, provided the link is open. Returns
    // the offset when it read one (none inside: a database without a clock of its own).
    std::optional<std::optional<int>> readServerClockIfDue();

private:
    ServerClock serverClock_;
    int clockReadAtOpening_ = 0;
    bool serverClockAsked_ = false;
};
