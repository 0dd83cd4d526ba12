// The day's job as a site runs it: punchclock-export over a month of 300 employees' shift punches
// (search, staging into ptemp, workbook), as a process of its own, beside the same work done
// directly through SQLite's C API and the same workbook writer. Prints the wall time and the peak
// memory (maximum resident set) of each, the best of a few runs.
//   bench_export_command [RUNS]
// (bench_export_command --direct FROM TO FILE is the direct way, run as a child process.)
#include "ExportStaging.h"
#include "MeasuredRun.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"
#include "WorkbookFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr int employees = 300;
const QDate firstDay(2023, 1, 1);
constexpr int days = 365; // a year of punches, of which the export lists March
const QString from = u"2023/03/01"_s;
const QString to = u"2023/03/31"_s;

// Treats SQLITE_DONE and SQLITE_ROW as success as well as SQLITE_OK, so the same check can wrap
// prepare, bind, exec and step; any other code throws with SQLite's message for the connection.
void check(int result, sqlite3* db, const char* what)
{
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Bindings use SQLITE_TRANSIENT, so SQLite copies the bytes and the temporary QByteArray passed to
// bind may die before step; a statement that is run again must be reset after each step, as the
// loops here do.
struct Statement {
    Statement(sqlite3* db, const char* sql)
        : db(db)
    {
        check(sqlite3_prepare_v2(db, sql, -1, &handle, nullptr), db, sql);
    }
    ~Statement() { sqlite3_finalize(handle); }
    void bind(int index, const QByteArray& text)
    {
        check(sqlite3_bind_text(handle, index, text.constData(), int(text.size()), SQLITE_TRANSIENT), db, "bind");
    }
    bool step()
    {
        const int result = sqlite3_step(handle);
        check(result, db, "step");
        return result == SQLITE_ROW;
    }
    void reset() { sqlite3_reset(handle); }
    // A NULL column gives a null pointer and zero bytes, so the result is an empty QString;
    // exportDirectly relies on that to skip a missing punch.
    QString text(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(handle, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(handle, column));
    }

    sqlite3* db;
    sqlite3_stmt* handle = nullptr;
};

// Opens without SQLITE_OPEN_CREATE, so the file must already exist; main has
// TestDatabases::createSqlite make it before filling.
struct Database {
    explicit Database(const QString& path)
    {
        check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
        check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db, "WAL");
    }
    ~Database() { sqlite3_close(db); }
    void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

    sqlite3* db = nullptr;
};

// Fills 300 × 365 = 109,500 clock rows, each with the same punches 08:00 and 17:00 and the day in
// both date columns; one transaction keeps SQLite from committing each insert on its own.
void fillDatabase(const QString& path)
{
    Database database(path);
    database.exec("BEGIN");
    Statement employee(database.db, "INSERT INTO employee (emp_no, emp_name, clock_no) VALUES (?, ?, ?)");
    Statement clock(database.db, "INSERT INTO clock (clock_emp, clock_dat1, clock_dat2, clock_stime2, clock_etime2, "
                                 "clock_no) VALUES (?1, ?2, ?2, '08:00', '17:00', ?3)");
    // Numbers are zero-padded to four digits, so e = 7 gives E0007, and text order matches numeric
    // order.
    for (int e = 0; e < employees; ++e) {
        employee.bind(1, u"E%1"_s.arg(e, 4, 10, QLatin1Char('0')).toUtf8());
        employee.bind(2, u"員工%1"_s.arg(e).toUtf8());
        employee.bind(3, u"C%1"_s.arg(e).toUtf8());
        employee.step();
        employee.reset();
    }
    for (int d = 0; d < days; ++d) {
        const QByteArray day = firstDay.addDays(d).toString(u"yyyy/MM/dd"_s).toUtf8();
        for (int e = 0; e < employees; ++e) {
            clock.bind(1, u"E%1"_s.arg(e, 4, 10, QLatin1Char('0')).toUtf8());
            clock.bind(2, day);
            clock.bind(3, u"C%1"_s.arg(e).toUtf8());
            clock.step();
            clock.reset();
        }
    }
    database.exec("COMMIT");
}

// Joins fixed slices of the text: "2023/03/05" with {0,4},{5,2},{8,2} gives "20230305", and
// "08:00" with {0,2},{3,2} gives "0800"; mid clamps, so a shorter text gives a shorter result.
QString packed(const QString& text, std::initializer_list<std::pair<int, int>> pieces)
{
    QString result;
    for (const auto& [start, length] : pieces)
        result += text.mid(start, length);
    return result;
}

// The export's work without the program's layers: one statement for the search, the delete and
// a prepared insert in one transaction, and the same workbook writer.
void exportDirectly(const QString& dayFrom, const QString& dayTo, const QString& workbook)
{
    // The path is relative to the working directory, as is the workbook path main passes in.
    Database database(u"basedb.mdb"_s);
    // Dates are compared as text; they are written zero-padded as yyyy/MM/dd, so the bounds are
    // inclusive and text order is date order: "2023/03/31" passes, "2023/04/01" does not.
    Statement search(database.db, "select * from clock where clock_dat2 >= ? and clock_dat2 <= ? order by clock_dat2");
    search.bind(1, dayFrom.toUtf8());
    search.bind(2, dayTo.toUtf8());
    // Columns are found by name because select * follows the table's own order; a column that is
    // not found stays at -1.
    const int card = sqlite3_column_count(search.handle);
    int cardColumn = -1, dateColumn = -1, startColumn = -1, endColumn = -1;
    for (int c = 0; c < card; ++c) {
        const QByteArray name = sqlite3_column_name(search.handle, c);
        cardColumn = name == "clock_no" ? c : cardColumn;
        dateColumn = name == "clock_dat2" ? c : dateColumn;
        startColumn = name == "clock_stime2" ? c : startColumn;
        endColumn = name == "clock_etime2" ? c : endColumn;
    }
    SpreadsheetTable table;
    table.rows.append(ExportStaging::sheetHeader());
    // Each clock row gives up to two sheet rows, the start tagged 1 and the end tagged 2, and an
    // empty punch gives none; for March that is 300 × 31 × 2 = 18,600 rows, the "staged" count
    // main prints.
    while (search.step()) {
        const QString date = packed(search.text(dateColumn), {{0, 4}, {5, 2}, {8, 2}});
        const QString start = search.text(startColumn);
        const QString end = search.text(endColumn);
        if (!start.isEmpty())
            table.rows.append({search.text(cardColumn), date, u"1"_s, packed(start, {{0, 2}, {3, 2}})});
        if (!end.isEmpty())
            table.rows.append({search.text(cardColumn), date, u"2"_s, packed(end, {{0, 2}, {3, 2}})});
    }
    // The delete and the inserts share one transaction, and the delete clears the rows a previous
    // run staged under the same P00, so runs do not pile up.
    database.exec("BEGIN");
    database.exec("delete from ptemp where P00='卡鐘匯檔'");
    Statement insert(database.db, "insert into ptemp (P00, P01, P02, P03, P04) values ('卡鐘匯檔', ?, ?, ?, ?)");
    // Starting at 1 skips the header row that sheetHeader added first.
    for (qsizetype r = 1; r < table.rows.size(); ++r) {
        for (int c = 0; c < 4; ++c)
            insert.bind(c + 1, table.rows[r][c].toUtf8());
        insert.step();
        insert.reset();
    }
    database.exec("COMMIT");
    // Text formatting is set only when at least one data row follows the header.
    table.textFormatColumnsAtoH = table.rows.size() > 1;
    saveWorkbook(workbook, table);
}

QByteArray content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    try {
        // Child mode needs exactly four arguments after the program name; any other count falls
        // through to the benchmark.
        if (arguments.size() == 5 && arguments[1] == u"--direct"_s) {
            exportDirectly(arguments[2], arguments[3], arguments[4]);
            return 0;
        }
        // A non-numeric or zero RUNS gives toInt 0, which max raises to 1.
        const int runs = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 3;
        TemporaryWorkingDirectory work;
        TestDatabases::createSqlite(work.filePath(u"basedb.mdb"_s));
        fillDatabase(work.filePath(u"basedb.mdb"_s));
        QFile link(work.filePath(u"link.txt"_s));
        if (!link.open(QIODevice::WriteOnly) || link.write("2,,,,,,,\r\n") < 0)
            throw std::runtime_error("cannot write link.txt");
        link.close();
        // Both ways write their workbooks under temp, so the folder must exist before either run.
        QDir(work.path()).mkdir(u"temp"_s);

        const Measured program = best(runs, [&] {
            return runChild({QStringLiteral(PUNCHCLOCK_EXPORT_COMMAND), u"--from"_s, from, u"--to"_s, to});
        });
        const Measured direct = best(runs, [&] {
            return runChild({QCoreApplication::applicationFilePath(), u"--direct"_s, from, to, u"temp/direct.xls"_s});
        });
        // The workbooks are compared byte for byte; a file that cannot be opened reads as empty.
        if (content(u"temp/卡鐘匯檔.xls"_s) != content(u"temp/direct.xls"_s))
            throw std::runtime_error("the two ways wrote different workbooks");

        QTextStream out(stdout);
        out << "punchclock-export, " << employees << " employees, " << from << " to " << to << " (" << employees * 31
            << " listed rows, " << employees * 62 << " staged), best of " << runs << " runs\n";
        out << "| measure | program | direct | ratio |\n|---|---|---|---|\n";
        // A ratio above 1 means the program took longer than the direct way.
        out << QString::asprintf("| wall time | %.2f s | %.2f s | %.1f |\n", program.seconds, direct.seconds,
                                 program.seconds / direct.seconds);
        out << QString::asprintf("| peak memory | %.0f MiB | %.0f MiB | %.1f |\n", program.peakMiB, direct.peakMiB,
                                 program.peakMiB / direct.peakMiB);
    } catch (const std::exception& error) {
        QTextStream(stderr) << "bench_export_command: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
