#include "PunchRecorder.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "FieldValues.h"
#include "HoursRule.h"
#include "PunchStatements.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace {

// How long a punch keeps retrying while the database is busy, in all.
constexpr std::chrono::milliseconds busyPatience{5000};
constexpr std::chrono::milliseconds firstPause{5};
constexpr std::chrono::milliseconds longestPause{100};

bool isShift(PunchKind kind)
{
    return kind == PunchKind::ShiftStart || kind == PunchKind::ShiftEnd;
}

bool isStart(PunchKind kind)
{
    return kind == PunchKind::ShiftStart || kind == PunchKind::OvertimeStart;
}

// The kind's label in the confirmation. Written out for each kind, not joined from the kind's
// text, so that each is translated whole.
QString confirmationLabel(PunchKind kind)
{
    switch (kind) {
    case PunchKind::ShiftStart:
        return QCoreApplication::translate("PunchRecorder", "上班時間：");
    case PunchKind::ShiftEnd:
        return QCoreApplication::translate("PunchRecorder", "下班時間：");
    case PunchKind::OvertimeStart:
        return QCoreApplication::translate("PunchRecorder", "加班上班時間：");
    case PunchKind::OvertimeEnd:
        return QCoreApplication::translate("PunchRecorder", "加班下班時間：");
    }
    return {};
}

} // namespace

QString punchConfirmation(const QString& employeeName, PunchKind kind, const PunchWritten& written)
{
    return employeeName + QStringLiteral("  ") + confirmationLabel(kind) + written.date + QStringLiteral("   ") +
           written.time;
}

PunchRecorder::PunchRecorder(Connection& connection)
    : connection_(connection)
{
}

PunchRecorder::~PunchRecorder() = default;

PunchWritten PunchRecorder::record(const PunchRequest& request)
{
    const QDeadlineTimer patience(busyPatience);
    std::chrono::milliseconds pause = firstPause;
    for (;;) {
        try {
            return connection_.run([&](QSqlDatabase& db) { return recordOnce(db, request); });
        } catch (const DatabaseError& error) {
            if (error.cause() != DatabaseError::Cause::Busy || patience.hasExpired())
                throw;
        }
        // Terminals that met each other wait unequal times, so that they do not meet again.
        const auto jitter = std::chrono::milliseconds(QRandomGenerator::global()->bounded(int(pause.count()) + 1));
        QThread::msleep(static_cast<unsigned long>((pause + jitter).count()));
        pause = std::min(pause * 2, longestPause);
    }
}

PunchStatements& PunchRecorder::statementsFor(QSqlDatabase& db)
{
    if (!statements_ || !statements_->belongTo(db))
        statements_ = std::make_unique<PunchStatements>(db, connection_.dialect());
    return *statements_;
}

// The lookup of the employee's row of the day and its append or edit are one transaction.
PunchWritten PunchRecorder::recordOnce(QSqlDatabase& db, const PunchRequest& request)
{
    PunchStatements& sql = statementsFor(db);
    try {
        sql.begin(db);
        try {
            const DayTable table = isShift(request.kind) ? DayTable::Shift : DayTable::Overtime;
            const DayRow row = sql.findDayRow(db, table, request.employeeNo, request.date);
            if (table == DayTable::Shift)
                writeShift(db, sql, request, row);
            else
                writeOvertime(db, sql, request, row);
            sql.commit(db);
        } catch (...) {
            sql.rollBack(db);
            throw;
        }
    } catch (const DatabaseError& error) {
        // A busy database leaves the statements as good as they were; after any other failure
        // (a changed table, a lost link) the next punch prepares them anew.
        if (error.cause() != DatabaseError::Cause::Busy)
            statements_.reset();
        throw;
    }
    return {request.date, request.time};
}

// Every text a punch writes goes in as the empty text rather than NULL when it has none.
void PunchRecorder::writeShift(QSqlDatabase& db, PunchStatements& sql, const PunchRequest& request, const DayRow& row)
{
    const bool start = isStart(request.kind);
    const QString timeColumn = start ? QStringLiteral("clock_stime2") : QStringLiteral("clock_etime2");
    if (row.found) {
        ColumnValues values{{QStringLiteral("clock_dat2"), withEmptyText(request.date)},
                            {timeColumn, withEmptyText(request.time)}};
        if (start) // the end of a shift keeps the card of its start
            values.emplace_back(QStringLiteral("clock_no"), withEmptyText(request.cardNo));
        sql.edit(db, DayTable::Shift, values, row);
        return;
    }
    // A new day-row takes its planned half from the first shift definition.
    const ShiftDefinition planned = sql.firstShiftDefinition(db, !start);
    sql.append(db, DayTable::Shift,
               {
                   {QStringLiteral("comp"), QStringLiteral("")},
                   {QStringLiteral("clock_emp"), withEmptyText(request.employeeNo)},
                   {QStringLiteral("clock_sn"), integerValue(request.date.mid(8, 2))}, // the day of the month
                   {QStringLiteral("class_no"), withEmptyText(planned.classNo)},
                   {QStringLiteral("class_item"), withEmptyText(planned.classItem)},
                   {QStringLiteral("clock_dat1"), withEmptyText(request.date)},
                   {QStringLiteral("clock_stime1"), withEmptyText(planned.plannedStart)},
                   {QStringLiteral("clock_etime1"), withEmptyText(planned.plannedEnd)},
                   {QStringLiteral("clock_dat2"), withEmptyText(request.date)},
                   {timeColumn, withEmptyText(request.time)},
                   {QStringLiteral("clock_no"), withEmptyText(request.cardNo)},
               });
}

void PunchRecorder::writeOvertime(QSqlDatabase& db, PunchStatements& sql, const PunchRequest& request,
                                  const DayRow& row)
{
    const bool start = isStart(request.kind);
    ColumnValues values{{QStringLiteral("pres_sdate"), withEmptyText(request.date)}};
    if (start) {
        values.emplace_back(QStringLiteral("pres_stime"), withEmptyText(request.time));
    } else {
        values.emplace_back(QStringLiteral("pres_etime"), withEmptyText(request.time));
        // The hours are worked out when the end is written, from the start the row has by then.
        values.emplace_back(QStringLiteral("pres_hour"), overtimeHours(row.startTime, request.time));
    }
    values.emplace_back(QStringLiteral("pres_sn"), integerValue(request.serial));
    values.emplace_back(QStringLiteral("pres_emp"), withEmptyText(request.employeeNo));
    values.emplace_back(QStringLiteral("pres_lv"), withEmptyText(request.overtimeLevel));
    if (row.found)
        sql.edit(db, DayTable::Overtime, values, row);
    else
        sql.append(db, DayTable::Overtime, values);
}
