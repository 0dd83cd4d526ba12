#pragma once

#include "SqlDialect.h"

#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <deque>
#include <utility>
#include <vector>

class QSqlDriver;

// The tables that hold one row per employee and day: clock for the shift, pre_over for the
// overtime.
enum class DayTable { Shift, Overtime };

// The columns that a write sets, each with its value, in the order they are set.
using ColumnValues = std::vector<std::pair<QString, QVariant>>;

// The employee's row of the day as the lookup found it.
struct DayRow {
    bool found = false;
    QVariantList location; // binds the edit to the row found
    QString startTime;     // pres_stime of an overtime row
};

// The planned half of a new shift row, from the first shift definition: empty texts when there
// is none.
struct ShiftDefinition {
    QString classNo;
    QString classItem;
    QString plannedStart;
    QString plannedEnd;
};

// The SQL of the punches on one open database, in its engine's dialect. Each statement is
// prepared when first needed and kept for the later punches on that database, which every call
// is given. Every failure is a DatabaseError with the engine's text.
class PunchStatements {
public:
    PunchStatements(const QSqlDatabase& db, const SqlDialect& dialect);

    // Whether these statements were prepared on that database, which is still open.
    bool belongTo(const QSqlDatabase& db) const;

    // A write transaction that holds its locks from the lookup of the day's row to the commit.
    void begin(QSqlDatabase& db);
    void commit(QSqlDatabase& db);
    // Ends a failed transaction. The failure is what the caller hears of; a rollback that fails
    // as well (the link is gone) has nothing to add, as the server drops the transaction itself.
    void rollBack(QSqlDatabase& db) noexcept;

    // The first row of the employee's day, locked, with the day itself where it has no row yet,
    // against every other writer until the commit.
    DayRow findDayRow(QSqlDatabase& db, DayTable table, const QString& employeeNo, const QString& date);
    // The first shift definition; the end of a shift takes only one of the company without a code.
    ShiftDefinition firstShiftDefinition(QSqlDatabase& db, bool endOfShift);
    void append(QSqlDatabase& db, DayTable table, const ColumnValues& values);
    // Sets the values in the row that findDayRow found.
    void edit(QSqlDatabase& db, DayTable table, const ColumnValues& values, const DayRow& row);

private:
    // What a prepared statement does; an append or an edit also by the columns it sets.
    enum class Purpose {
        Begin,
        Commit,
        Rollback,
        KeyLock,
        FindDayRow,
        ShiftDefinition,
        EndOfShiftDefinition,
        Append,
        Edit
    };
    struct Prepared {
        Purpose purpose;
        DayTable table;
        std::vector<QString> columns;
        QSqlQuery query;
    };
    // The statement, prepared from the text that makeText() gives when it is needed first.
    template <typename MakeText>
    QSqlQuery& statement(QSqlDatabase& db, Purpose purpose, DayTable table, const ColumnValues& columns,
                         MakeText makeText);
    template <typename MakeText> QSqlQuery& statement(QSqlDatabase& db, Purpose purpose, MakeText makeText)
    {
        return statement(db, purpose, DayTable::Shift, {}, makeText);
    }
    // Runs the statement with the values bound in order.
    static QSqlQuery& execute(QSqlQuery& query, const QVariantList& values = {});
    // A write's values, then what finds its row.
    static QSqlQuery& execute(QSqlQuery& query, const ColumnValues& values, const QVariantList& location);
    void checkColumns(QSqlDatabase& db, const QString& table);

    SqlDialect dialect_;
    QPointer<QSqlDriver> driver_;
    std::deque<Prepared> prepared_; // where the statements stay while more are added
    QSet<QString> checkedTables_;
    bool begunByStatement_ = false; // the transaction under way, as opposed to the driver's
};
