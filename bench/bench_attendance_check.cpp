// The attendance check of a year of 300 employees' punches: the program's check (reading clock,
// pre_over, pres_sys and employee as it reads an SQLite file, then the rules) beside the same rules
// fed the most direct way (one pass over each table's rows through SQLite's C API, the texts
// read straight from SQLite's bytes), in one run; the same rules fed through Qt SQL alone, which
// shows what Qt's driver costs; a month of that year checked both ways, and directly with the
// index search of its days alone, which shows what looking at every date for those written another
// way costs; and punchclock-check over the year as a process of its own. Prints the times, the
// best of a few runs, and the ratios.
//   bench_attendance_check [RUNS]
#include "AttendanceCheck.h"
#include "AttendanceReader.h"
#include "AttendanceRecords.h"
#include "AttendanceRules.h"
#include "CheckPeriod.h"
#include "CheckSettings.h"
#include "Connection.h"
#include "PunchTexts.h"
#include "SqlDialect.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int employees = 300;
const QDate firstDay(2023, 1, 1);
constexpr int days = 365;
const CheckPeriod year{QDate(2023, 1, 1), QDate(2023, 12, 31)};
const CheckPeriod may = CheckPeriod::month(QDate(2023, 5, 1));
const QDateTime now(QDate(2024, 1, 10), QTime(12, 0));

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &handle_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + ": " + sql);
    }
    ~Statement() { sqlite3_finalize(handle_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int position, const std::string& text)
    {
        sqlite3_bind_text(handle_, position, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    bool step()
    {
        const int result = sqlite3_step(handle_);
        if (result == SQLITE_ROW)
            return true;
        sqlite3_reset(handle_);
        if (result != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(handle_)));
        return false;
    }
    std::string_view text(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
        return bytes ? std::string_view(bytes, std::size_t(sqlite3_column_bytes(handle_, column))) : std::string_view();
    }
    QString string(int column) const
    {
        const std::string_view bytes = text(column);
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
    double number(int column) const { return sqlite3_column_double(handle_, column); }

private:
    sqlite3_stmt* handle_ = nullptr;
};

class Database {
public:
    explicit Database(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
        exec("PRAGMA journal_mode=WAL");
    }
    ~Database() { sqlite3_close_v2(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + ": " + sql);
    }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

std::string timeText(int minutes)
{
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// The export benchmark's year: 300 employees with a shift row for every day of 2023, planned
// 08:00 to 17:00 by the shift definition 01. The punched times vary by a few minutes, one day in
// five carries an overtime row of two and a half hours after the shift, and now and then an end
// is missing.
void fillDatabase(const QString& path)
{
    Database db(path);
    db.exec("BEGIN");
    Statement employee(db.handle(), "INSERT INTO employee (emp_no, emp_name, clock_no) VALUES (?, ?, ?)");
    for (int e = 0; e < employees; ++e) {
        employee.bind(1, u"E%1"_s.arg(e, 4, 10, QLatin1Char('0')).toStdString());
        employee.bind(2, u"員工%1"_s.arg(e).toStdString());
        employee.bind(3, u"C%1"_s.arg(e).toStdString());
        employee.step();
    }
    db.exec("INSERT INTO pres_sys (comp, class_no, class_item, work1, work2) VALUES ('', '01', '日班', '08:00', "
            "'17:00')");
    Statement clock(db.handle(), "INSERT INTO clock (comp, clock_emp, clock_sn, class_no, class_item, clock_dat1, "
                                 "clock_stime1, clock_etime1, clock_dat2, clock_stime2, clock_etime2, clock_no) "
                                 "VALUES ('', ?1, 1, '01', '日班', ?2, '08:00', '17:00', ?2, ?3, ?4, ?5)");
    Statement overtime(db.handle(), "INSERT INTO pre_over (pres_emp, pres_sn, pres_sdate, pres_stime, pres_etime, "
                                    "pres_hour) VALUES (?1, 0, ?2, '17:00', '19:30', 2.5)");
    for (int d = 0; d < days; ++d) {
        const std::string day = firstDay.addDays(d).toString(u"yyyy/MM/dd"_s).toStdString();
        for (int e = 0; e < employees; ++e) {
            const std::string number = u"E%1"_s.arg(e, 4, 10, QLatin1Char('0')).toStdString();
            const bool overtimeDay = (e + d) % 5 == 0;
            clock.bind(1, number);
            clock.bind(2, day);
            const bool endMissing = (e * 31 + d) % 997 == 0;
            clock.bind(3, timeText(8 * 60 - (e + d) % 10));
            clock.bind(4,
                       endMissing ? std::string() : timeText(overtimeDay ? 19 * 60 + 35 : 17 * 60 + (e * 7 + d) % 20));
            clock.bind(5, u"C%1"_s.arg(e).toStdString());
            clock.step();
            if (overtimeDay) {
                overtime.bind(1, number);
                overtime.bind(2, day);
                overtime.step();
            }
        }
    }
    db.exec("COMMIT");
}

// ---------------------------------------------------------------------------------------------
// The direct ways: each table read in one pass into the records of the rules, through SQLite's
// C API (the texts read straight from SQLite's bytes), or through Qt SQL alone (QSqlQuery,
// forward only, each value a QString), the floor of any reading on Qt's driver.

// Which of the program's conditions a direct reading uses: all, or the days' term alone (an
// index search that looks at no date outside the days, and so misses the dates written another
// way: only to show what looking at every date costs).
enum class Terms { All, DaysAlone };

// The program's conditions on the table's rows, as one text.
std::string conditions(const char* date, const QDate& first, const QDate& last, Terms terms)
{
    const QStringList all = windowConditions(SqlDialect::SQLite, QString::fromLatin1(date), first, last);
    return " " + (terms == Terms::All ? all : all.mid(0, 1)).join(u' ').toStdString();
}

class QtRows {
public:
    QtRows(const QSqlDatabase& db, const std::string& sql)
        : query_(db)
    {
        query_.setForwardOnly(true);
        if (!query_.exec(QString::fromStdString(sql)))
            throw std::runtime_error(query_.lastError().text().toStdString());
    }
    bool step() { return query_.next(); }
    QString text(int column) const { return query_.value(column).toString(); }
    QString string(int column) const { return text(column); }
    double number(int column) const { return query_.value(column).toDouble(); }

private:
    QSqlQuery query_;
};

class DirectReader {
public:
    explicit DirectReader(AttendanceRecords& records)
        : records_(records)
    {
    }

    // SQLite's bytes are looked up without a copy; a text of Qt's is one already.
    template <typename Rows> int employee(const Rows& row, int column)
    {
        if constexpr (std::is_same_v<decltype(row.text(column)), std::string_view>) {
            const std::string_view bytes = row.text(column);
            const QByteArray key = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
            const auto known = indexes_.constFind(key);
            if (known != indexes_.constEnd())
                return *known;
            const int index = records_.employeeIndex(row.string(column));
            indexes_.insert(QByteArray(bytes.data(), qsizetype(bytes.size())), index);
            return index;
        } else {
            return records_.employeeIndex(row.text(column));
        }
    }

    // A readable day outside the window belongs to another period, as in the program.
    template <typename Rows>
    std::optional<int> day(const Rows& row, int column, int employee, const char* name, const QDate& first,
                           const QDate& last)
    {
        if (const std::optional<int> day = PunchTexts::day(row.text(column))) {
            if (*day < first.toJulianDay() || *day > last.toJulianDay())
                return std::nullopt;
            return day;
        }
        const QString text = row.string(column);
        records_.unreadable.push_back({employee, AttendanceRecords::notSet,
                                       PunchTexts::lenientDay(row.text(column)).value_or(AttendanceRecords::notSet),
                                       text, QString::fromLatin1(name), text, u"yyyy/mm/dd"_s, true});
        return std::nullopt;
    }

    template <typename Rows>
    std::optional<int> time(const Rows& row, int column, int employee, int day, const char* name, bool punched)
    {
        const auto text = row.text(column);
        if (PunchTexts::isBlank(text))
            return AttendanceRecords::notSet;
        if (const std::optional<int> minutes = PunchTexts::minutes(text))
            return minutes;
        records_.unreadable.push_back({employee, day, AttendanceRecords::notSet, QString(), QString::fromLatin1(name),
                                       row.string(column), u"hh:nn"_s, punched});
        return std::nullopt;
    }

private:
    AttendanceRecords& records_;
    QHash<QByteArray, int> indexes_;
};

// The records of the rows that rows(sql) gives.
template <typename Open>
AttendanceRecords readDirectly(Open rows, const CheckPeriod& period, const CheckSettings& settings,
                               Terms terms = Terms::All)
{
    const ReadWindow window = readWindow(period, settings);
    AttendanceRecords records;
    DirectReader reader(records);

    auto names = rows("select emp_no, emp_name from employee");
    while (names.step()) {
        if (!records.names.contains(names.string(0)))
            records.names.insert(names.string(0), names.string(1));
    }
    QHash<QString, std::pair<int, int>> plans;
    auto shifts = rows("select class_no, work1, work2 from pres_sys");
    while (shifts.step()) {
        const std::optional<int> start = PunchTexts::minutes(shifts.text(1));
        const std::optional<int> end = PunchTexts::minutes(shifts.text(2));
        if (start && end && !plans.contains(shifts.string(0)))
            plans.insert(shifts.string(0), {*start, *end});
    }

    auto clock = rows("select clock_emp, class_no, clock_stime1, clock_etime1, clock_dat2, clock_stime2, "
                      "clock_etime2 from clock" +
                      conditions("clock_dat2", window.shiftsFirst, window.shiftsLast, terms));
    while (clock.step()) {
        if (PunchTexts::isBlank(clock.text(5)) && PunchTexts::isBlank(clock.text(6)))
            continue;
        AttendanceRecords::Shift shift;
        shift.employee = reader.employee(clock, 0);
        const std::optional<int> day =
            reader.day(clock, 4, shift.employee, "clock_dat2", window.shiftsFirst, window.shiftsLast);
        if (!day)
            continue;
        shift.day = *day;
        const std::optional<int> start = reader.time(clock, 5, shift.employee, shift.day, "clock_stime2", true);
        const std::optional<int> end = reader.time(clock, 6, shift.employee, shift.day, "clock_etime2", true);
        if (!start || !end)
            continue;
        shift.start = *start;
        shift.end = *end;
        if (PunchTexts::isBlank(clock.text(2)) && PunchTexts::isBlank(clock.text(3))) {
            const auto plan = plans.constFind(clock.string(1));
            if (plan != plans.constEnd())
                std::tie(shift.plannedStart, shift.plannedEnd) = *plan;
        } else {
            const std::optional<int> from = reader.time(clock, 2, shift.employee, shift.day, "clock_stime1", false);
            const std::optional<int> to = reader.time(clock, 3, shift.employee, shift.day, "clock_etime1", false);
            if (from && to)
                std::tie(shift.plannedStart, shift.plannedEnd) = std::make_pair(*from, *to);
        }
        records.shifts.push_back(shift);
    }

    auto overtime = rows("select pres_emp, pres_sdate, pres_stime, pres_etime, pres_hour from pre_over" +
                         conditions("pres_sdate", window.overtimeFirst, window.overtimeLast, terms));
    while (overtime.step()) {
        AttendanceRecords::Overtime row;
        row.hours = overtime.number(4);
        if (PunchTexts::isBlank(overtime.text(2)) && PunchTexts::isBlank(overtime.text(3)) && row.hours == 0)
            continue;
        row.employee = reader.employee(overtime, 0);
        const std::optional<int> day =
            reader.day(overtime, 1, row.employee, "pres_sdate", window.overtimeFirst, window.overtimeLast);
        if (!day)
            continue;
        row.day = *day;
        const std::optional<int> start = reader.time(overtime, 2, row.employee, row.day, "pres_stime", true);
        const std::optional<int> end = reader.time(overtime, 3, row.employee, row.day, "pres_etime", true);
        if (start && end) {
            row.start = *start;
            row.end = *end;
        }
        records.overtimes.push_back(row);
    }
    return records;
}

AttendanceFindings checkThroughSqlite(const QString& path, const CheckPeriod& period, const CheckSettings& settings,
                                      Terms terms = Terms::All)
{
    Database db(path);
    return applyAttendanceRules(
        readDirectly([&db](const std::string& sql) { return Statement(db.handle(), sql); }, period, settings, terms),
        period, settings, now);
}

AttendanceFindings checkThroughQt(const QString& connectionString, const CheckSettings& settings)
{
    Connection connection(u"qt-sql"_s);
    connection.setConnectionString(connectionString);
    const QSqlDatabase db = connection.database();
    return applyAttendanceRules(readDirectly([&db](const std::string& sql) { return QtRows(db, sql); }, year, settings),
                                year, settings, now);
}

// ---------------------------------------------------------------------------------------------

AttendanceFindings checkByProgram(const QString& connectionString, const CheckPeriod& period,
                                  const CheckSettings& settings)
{
    Connection connection(u"bench"_s);
    connection.setConnectionString(connectionString);
    return checkAttendance(connection, period, settings, now);
}

// How long the work took, in seconds; what it returned goes to `findings`.
template <typename Work> double seconds(Work&& work, AttendanceFindings& findings)
{
    QElapsedTimer timer;
    timer.start();
    findings = work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// One way of doing the work that others do alike: its shortest time and what it found.
struct Way {
    // Not explicit: a list of the works makes the list of ways.
    Way(std::function<AttendanceFindings()> work)
        : work(std::move(work))
    {
    }
    std::function<AttendanceFindings()> work;
    double seconds = 1e9;
    AttendanceFindings found;
};

// Runs each way `runs` times, alternately, so that all meet the same state of the machine, and
// checks that they found the same.
void runAlternately(std::vector<Way>& ways, int runs, const std::string& what)
{
    for (int run = 0; run < runs; ++run) {
        for (Way& way : ways)
            way.seconds = std::min(way.seconds, seconds(way.work, way.found));
    }
    for (const Way& way : ways) {
        if (way.found != ways.front().found)
            throw std::runtime_error("the ways found different things in " + what);
    }
}

double commandSeconds(int runs, const QString& folder)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(PUNCHCLOCK_CHECK_COMMAND),
                      {u"--from"_s, u"2023/01/01"_s, u"--to"_s, u"2023/12/31"_s});
        if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1)
            throw std::runtime_error("punchclock-check failed: " + process.readAllStandardError().toStdString());
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = app.arguments().size() > 1 ? std::max(1, app.arguments()[1].toInt()) : 5;
    try {
        TemporaryWorkingDirectory work;
        const QString path = work.filePath(u"basedb.mdb"_s);
        const QString connectionString = TestDatabases::createSqlite(path);
        fillDatabase(path);
        QFile link(work.filePath(u"link.txt"_s));
        if (!link.open(QIODevice::WriteOnly) || link.write("2,,,,,,,\r\n") < 0)
            throw std::runtime_error("cannot write link.txt");
        link.close();
        const CheckSettings settings;

        // The year, and a month of it: the program, directly, and through Qt SQL alone or
        // directly with the days' term alone.
        std::vector<Way> yearWays{
            {[&] { return checkByProgram(connectionString, year, settings); }},
            {[&] { return checkThroughSqlite(path, year, settings); }},
            {[&] { return checkThroughQt(connectionString, settings); }},
        };
        runAlternately(yearWays, runs, "the year");
        std::vector<Way> monthWays{
            {[&] { return checkByProgram(connectionString, may, settings); }},
            {[&] { return checkThroughSqlite(path, may, settings); }},
            {[&] { return checkThroughSqlite(path, may, settings, Terms::DaysAlone); }},
        };
        runAlternately(monthWays, runs, "May");
        const auto& [program, direct, throughQt] = std::tie(yearWays[0], yearWays[1], yearWays[2]);
        const auto& [monthByProgram, monthDirect, monthByDays] = std::tie(monthWays[0], monthWays[1], monthWays[2]);
        double rulesSeconds = 1e9;
        {
            Database db(path);
            const AttendanceRecords records =
                readDirectly([&db](const std::string& sql) { return Statement(db.handle(), sql); }, year, settings);
            AttendanceFindings found;
            for (int run = 0; run < runs; ++run)
                rulesSeconds = std::min(
                    rulesSeconds, seconds([&] { return applyAttendanceRules(records, year, settings, now); }, found));
        }
        const double command = commandSeconds(std::min(runs, 3), work.path());

        QTextStream out(stdout);
        out << "attendance check of 2023: " << employees << " employees, " << employees * days << " rows of clock, "
            << employees * days / 5 << " of pre_over; " << program.found.size() << " findings; best of " << runs
            << " runs\n";
        out << "| measure | program | direct | ratio |\n|---|---|---|---|\n";
        out << QString::asprintf("| the check (read and rules) | %.3f s | %.3f s | %.2f |\n", program.seconds,
                                 direct.seconds, program.seconds / direct.seconds);
        out << QString::asprintf("| the same rules, rows read through Qt SQL alone | %.3f s | %.3f s | %.2f |\n",
                                 throughQt.seconds, direct.seconds, throughQt.seconds / direct.seconds);
        out << QString::asprintf("| the rules alone, on the records in memory | %.3f s | | |\n", rulesSeconds);
        out << QString::asprintf("| a month's check (May, %lld findings) | %.3f s | %.3f s | %.2f |\n",
                                 qlonglong(monthByProgram.found.size()), monthByProgram.seconds, monthDirect.seconds,
                                 monthByProgram.seconds / monthDirect.seconds);
        out << QString::asprintf("| the same month directly, the days' term alone | | %.3f s | |\n",
                                 monthByDays.seconds);
        out << QString::asprintf("| punchclock-check, the whole process | %.3f s | | |\n", command);
    } catch (const std::exception& error) {
        QTextStream(stderr) << "bench_attendance_check: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
