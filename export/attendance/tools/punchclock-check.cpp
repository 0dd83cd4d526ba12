// punchclock-check: the attendance check without a screen, for a timer or cron. Run in the punch
// clock's working directory (link.txt, check.ini):
//   punchclock-check [--month YYYY/MM | --from YYYY/MM/DD --to YYYY/MM/DD] [--output FILE]
// Prints one line a finding (employee, name, day, rule, figure and limit, between tabs), sorted
// by employee and day, then each rule with its number of findings. Exit status: 0 no finding,
// 1 findings, 2 arguments or check.ini values it cannot use, 3 a database it cannot read or a
// workbook it cannot write.
#include "AttendanceCheck.h"
#include "AttendanceWorkbook.h"
#include "CheckPeriod.h"
#include "CheckSettings.h"
#include "CommandLine.h"
#include "Connection.h"
#include "LocalClock.h"
#include "WorkingDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <optional>
#include <stdexcept>

namespace {

// Other code returns exit status 2 from usageError. Status 3 also covers a workbook that cannot be
// saved, because main reuses exitDatabase there.
constexpr int exitNoFinding = 0;
constexpr int exitFindings = 1;
constexpr int exitBadArguments = 2;
constexpr int exitDatabase = 3;

// What the command line asks for. The period is filled in by periodOf. The output path is made
// absolute against the working directory before the database is opened.
struct Options {
    CheckPeriod period;
    QString output; // empty: no workbook
};

// Marks errors that the user fixes on the command line, so that main can report them through
// usageError together with the parser. A CheckSettingsError is printed as a plain message instead.
class BadArguments : public std::runtime_error {
public:
    explicit BadArguments(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
};

// Reads the value of --name with CheckTexts::readDay. A value it cannot read throws BadArguments
// naming both the option and the text: for name "from" and text "x", the message is "--from takes
// a date written YYYY/MM/DD, not 'x'".
QDate dayOption(const QCommandLineParser& parser, const QString& name)
{
    const QString text = parser.value(name);
    const std::optional<QDate> day = CheckTexts::readDay(text);
    if (!day)
        throw BadArguments(QStringLiteral("--%1 takes a date written YYYY/MM/DD, not '%2'").arg(name, text));
    return *day;
}

// Chooses the days to check in this order: a conflicting mix of options, then an unpaired --from
// or --to, then the range itself. --month alone gives CheckPeriod::month, and no option at all
// gives CheckPeriod::byDefault.
CheckPeriod periodOf(const QCommandLineParser& parser)
{
    const QString month = QStringLiteral("month");
    const QString from = QStringLiteral("from");
    const QString to = QStringLiteral("to");
    // The conflict is caught before any value is parsed, so "--month bad --from 2024/01/01"
    // reports the two ways of naming days rather than the bad month.
    if (parser.isSet(month) && (parser.isSet(from) || parser.isSet(to)))
        throw BadArguments(QStringLiteral("--month and --from/--to name the days in two ways; give one"));
    // The two isSet results differ exactly when only one of the pair is given.
    if (parser.isSet(from) != parser.isSet(to))
        throw BadArguments(QStringLiteral("--from and --to go together"));
    if (parser.isSet(from)) {
        const CheckPeriod period{dayOption(parser, from), dayOption(parser, to)};
        // Equal days pass as a one-day period; only a first day after the last is refused.
        if (period.first > period.last)
            throw BadArguments(QStringLiteral("--from lies after --to"));
        return period;
    }
    if (!parser.isSet(month))
        return CheckPeriod::byDefault();
    const std::optional<QDate> first = CheckTexts::readMonth(parser.value(month));
    if (!first)
        throw BadArguments(QStringLiteral("--month takes a month written YYYY/MM, not '%1'").arg(parser.value(month)));
    return CheckPeriod::month(*first);
}

void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Holds the punches of clock and pre_over against the Labor Standards Act's limits (or those "
                       "of check.ini) and prints what lies outside them."));
    parser.addOptions({
        {QStringLiteral("month"), QStringLiteral("The month to check (default: the last full month)."),
         QStringLiteral("YYYY/MM")},
        {QStringLiteral("from"), QStringLiteral("First day to check, with --to."), QStringLiteral("YYYY/MM/DD")},
        {QStringLiteral("to"), QStringLiteral("Last day to check, with --from."), QStringLiteral("YYYY/MM/DD")},
        {QStringLiteral("output"), QStringLiteral("Also write the findings as an .xls workbook."),
         QStringLiteral("FILE")},
    });
}

// Prints each finding's cells joined by tabs, then one "rule<TAB>count" line per entry of
// countByRule. The status depends only on whether there are findings, so a failed workbook save in
// main can still replace it.
int report(const AttendanceFindings& findings)
{
    QTextStream out(stdout);
    for (const AttendanceFinding& finding : findings)
        out << findingCells(finding).join(QLatin1Char('\t')) << '\n';
    for (const auto& [rule, count] : countByRule(findings))
        out << ruleName(rule) << '\t' << count << '\n';
    return findings.isEmpty() ? exitNoFinding : exitFindings;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("punchclock-check"));
    QTextStream err(stderr);

    QCommandLineParser parser;
    addOptions(parser);
    // When readCommandLine returns a status, it has already dealt with the command line, and main
    // ends with that status.
    if (const std::optional<int> status = readCommandLine(parser, app.arguments()))
        return *status;
    Options options;
    CheckSettings settings;
    // Everything the user can correct, including check.ini, is read before a connection is made,
    // so a bad argument never reaches the database.
    try {
        if (!parser.positionalArguments().isEmpty())
            throw BadArguments(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
        options.period = periodOf(parser);
        if (parser.isSet(QStringLiteral("output")))
            options.output = QDir::current().absoluteFilePath(parser.value(QStringLiteral("output")));
        settings = readCheckSettings();
    } catch (const BadArguments& error) {
        // Argument errors go to usageError. Settings errors are printed on their own with status
        // 2, without the usage text.
        return usageError(parser, QString::fromUtf8(error.what()));
    } catch (const CheckSettingsError& error) {
        err << "punchclock-check: " << QString::fromUtf8(error.what()) << '\n';
        return exitBadArguments;
    }

    AttendanceFindings findings;
    try {
        // Any std::exception from opening the database or from the check itself, not only database
        // errors, ends the run with status 3.
        Connection connection(QStringLiteral("CUSConnection1"));
        openWorkingDatabase(connection);
        findings = checkAttendance(connection, options.period, settings, LocalClock::now());
    } catch (const std::exception& error) {
        err << "punchclock-check: " << QString::fromUtf8(error.what()) << '\n';
        return exitDatabase;
    }
    // Findings are printed before the workbook is written, so standard output holds them even when
    // the save then fails with status 3.
    const int status = report(findings);
    if (!options.output.isEmpty()) {
        try {
            AttendanceWorkbook::save(options.output, findings);
        } catch (const std::exception& error) {
            err << "punchclock-check: " << QString::fromUtf8(error.what()) << '\n';
            return exitDatabase;
        }
    }
    return status;
}
