#pragma once

#include "ServerClock.h"

#include <QString>
#include <QVariant>

class Connection;

// Reads the database server's time with the statement of the connection's dialect, one row of
// one value, as one operation of the connection (its time-out, its one reopening). A database
// kept in a file by the program itself (SQLite) has no server clock: the reader returns none.
// Raises DatabaseError.
ServerClock::Reader serverTimeReader(Connection& connection);

// The value of such a statement as a moment. A date and time without a zone is the server's
// wall clock, taken in the local time zone; a text may carry its offset from UTC, as
// PostgreSQL writes a timestamp with time zone ("2026-12-11 17:35:48.383278+08"), and is then
// an exact moment. Raises DatabaseError when the value is no date and time.
QDateTime serverTimeOf(const QVariant& value);
