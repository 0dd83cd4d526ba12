// punchclock-journal: the punch journal of the working directory, for the person who looks
// after the clock and for an inspector. Its commands and exit statuses are in its --help.
#include "ClockFindings.h"
#include "CommandLine.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "JournaledPunches.h"
#include "PunchJournal.h"
#include "PunchRecorder.h"
#include "SettingsFileError.h"
#include "SystemLog.h"
#include "SystemLogComparison.h"
#include "WorkingDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Arguments it cannot use end it with 2, through usageError.
enum ExitStatus { done = 0, unsound = 1, cannotWork = 3 };

// Runs one of four commands on the working directory's punch journal, printing findings to
// standard output and failures to standard error through these two streams, each built on first
// use and kept for the run. main checks the command and its arguments, builds the journal, then
// dispatches. verify checks each month file's chain, compares the file with the system log, and
// lists clock findings. pending and show print punches through describe, which joins punchText,
// clockText and outcomeText; replay writes the pending punches through a PunchRecorder on the
// working database. Statuses go from done through unsound to cannotWork, and any exception a
// command throws ends the run with cannotWork.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// A punch with no outcome is one the journal holds without any result.
QString outcomeText(const JournalPunch& punch)
{
    if (!punch.outcome)
        return QStringLiteral("outcome unknown (the terminal stopped before it)");
    switch (*punch.outcome) {
    case PunchOutcome::Written:
        return QStringLiteral("written");
    case PunchOutcome::Refused:
        // Newlines in the database's text become spaces, so each punch stays on one output line.
        return QStringLiteral("refused: ") + QString(punch.outcomeText).replace(QLatin1Char('\n'), QLatin1Char(' '));
    case PunchOutcome::WrongCard:
        return QStringLiteral("wrong card, not written");
    case PunchOutcome::Pending:
        return QStringLiteral("pending: ") + QString(punch.outcomeText).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    // Reached only for a value outside the four kinds; it gives empty text.
    return {};
}

// Only positive values get a written plus, since QString::number already gives negatives their
// minus: 5 gives "+5 s", -3 gives "-3 s", 0 gives "0 s".
QString signedSeconds(int seconds)
{
    return (seconds > 0 ? QStringLiteral("+") : QString()) + QString::number(seconds) + QStringLiteral(" s");
}

// The offset part is always there, as unknown when missing, while the jump part is added only when
// there is one: offset -2 and jump 60 give "clock -2 s to the server, moved +60 s since the
// start".
QString clockText(const ClockReadings& clock)
{
    QString text = clock.serverOffsetSeconds
                       ? QStringLiteral("clock %1 to the server").arg(signedSeconds(*clock.serverOffsetSeconds))
                       : QStringLiteral("clock to the server unknown");
    if (clock.jumpSeconds)
        text += QStringLiteral(", moved %1 since the start").arg(signedSeconds(*clock.jumpSeconds));
    return text;
}

QString punchText(const JournalPunch& punch)
{
    return QStringLiteral("%1 %2 %3 %4 on %5")
        .arg(punch.request.date, punch.request.time, punch.request.employeeNo, punchKindText(punch.request.kind),
             punch.host);
}

QString describe(const JournalPunch& punch)
{
    return QStringLiteral("%1 (%2): %3").arg(punchText(punch), clockText(punch.clock), outcomeText(punch));
}

// Compares the file with the system log's lines of it; returns whether they are the same.
bool compareWithTheSystemLog(const QString& file)
{
    // Without a system log the file counts as matching, so only the chain check can make it
    // unsound.
    if (!SystemLog::isRunning()) {
        out() << file << ": no system log runs here: checked the chain alone\n";
        return true;
    }
    // Raises JournalError when the system log cannot be read; main turns that into cannotWork.
    const SystemLogComparison comparison = compareWithSystemLog(file);
    // compareWithSystemLog sets firstCompared one past the last line when the log holds nothing of
    // the file, and then there is nothing to compare.
    if (comparison.firstCompared > comparison.lines) {
        out() << file << ": the system log holds no line of it: checked the chain alone\n";
        return true;
    }
    if (comparison.firstCompared > 1)
        out() << file << ": lines 1 to " << comparison.firstCompared - 1
              << " are older than the first line the system log holds of it: checked by the chain alone\n";
    for (const SystemLogDifference& difference : comparison.differences) {
        switch (difference.kind) {
        case SystemLogDifference::Kind::Changed:
            out() << file << " line " << difference.line
                  << ": changed; the system log holds it as: " << difference.logged << "\n";
            break;
        case SystemLogDifference::Kind::Added:
            out() << file << " line " << difference.line << ": added; the system log does not hold it\n";
            break;
        case SystemLogDifference::Kind::Removed:
            out() << file << " after line " << difference.line
                  << ": removed; the system log holds: " << difference.logged << "\n";
            break;
        }
    }
    if (comparison.differences.empty())
        out() << file << ": the system log holds the same lines\n";
    // Any difference makes the file unsound, while older lines the log no longer holds do not.
    return comparison.differences.empty();
}

void listClockFindings(const QStringList& files)
{
    // Reads the punches of the same files again and runs them through clockFindings.
    const std::vector<JournalPunch> punches = PunchJournal::punchesOf(files);
    for (const ClockFinding& finding : clockFindings(punches)) {
        QStringList what;
        if (finding.offTheServerSeconds)
            what.append(QStringLiteral("the clock was %1 off the database server's")
                            .arg(signedSeconds(*finding.offTheServerSeconds)));
        if (finding.movedSeconds)
            what.append(QStringLiteral("the clock had been moved %1 since the program started")
                            .arg(signedSeconds(*finding.movedSeconds)));
        // An invalid wentBackFrom means no step back was found for this punch.
        if (finding.wentBackFrom.isValid())
            what.append(QStringLiteral("clock went back: journalled at %1, after a punch journalled at %2")
                            .arg(finding.punch->journalled.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 finding.wentBackFrom.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        out() << finding.punch->file << " line " << finding.punch->line << ": " << punchText(*finding.punch) << ": "
              << what.join(QStringLiteral("; ")) << "\n";
    }
}

// With no argument every month file is checked. One argument must be a month, tested by appending
// "-01" and parsing it as a date, so a month 13 fails.
int verify(const PunchJournal& journal, const QCommandLineParser& parser, const QStringList& arguments)
{
    QStringList files = journal.monthFiles();
    if (!arguments.isEmpty()) {
        const QString month = arguments.first();
        if (arguments.size() > 1 ||
            !QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd")).isValid()) {
            return usageError(parser, QStringLiteral("verify takes one month, written YYYY-MM"));
        }
        // A well-formed month without a file is cannotWork, not a usage error.
        const QString path = journal.folder().filePath(month + QStringLiteral(".log"));
        if (!QFileInfo::exists(path)) {
            err() << "there is no journal of " << month << " (" << path << ")\n";
            return cannotWork;
        }
        files = {path};
    }
    // Every file is checked even after one fails, and the status only ever moves from done to
    // unsound.
    int status = done;
    for (const QString& file : files) {
        const JournalCheck check = PunchJournal::check(file);
        if (check.brokenLine == 0) {
            out() << file << ": " << check.lines << " lines, the chain holds\n";
        } else {
            out() << file << ": broken at line " << check.brokenLine << ": " << check.reason << "\n";
            status = unsound;
        }
        // The comparison runs even when the chain is broken, so both kinds of finding are printed
        // for the file.
        if (!compareWithTheSystemLog(file))
            status = unsound;
    }
    // Clock findings are listed for all checked files and never change the status.
    listClockFindings(files);
    return status;
}

int pending(const PunchJournal& journal)
{
    // Always exits with done, even when punches are pending.
    const std::vector<JournalPunch> punches = journal.pending();
    for (const JournalPunch& punch : punches)
        out() << describe(punch) << "\n";
    out() << punches.size() << " punches not yet written\n";
    return done;
}

int replay(PunchJournal& journal)
{
    Connection connection(QStringLiteral("CUSConnection1"));
    // Prints whatever openWorkingDatabase returns before any punch is recorded.
    out() << openWorkingDatabase(connection) << "\n";
    PunchRecorder recorder(connection);
    // JournaledPunches calls back into recorder.record for each request it replays.
    JournaledPunches punches(journal, [&](const PunchRequest& request) { return recorder.record(request); });
    // The written count is the pending count before the replay minus the refusals: 5 pending and 2
    // refused print 3 written.
    const std::size_t before = journal.pending().size();
    const QStringList refused = punches.replayPending();
    for (const QString& text : refused)
        err() << "refused by the database: " << text << "\n";
    out() << before - refused.size() << " punches written, " << refused.size() << " refused\n";
    // Any refusal makes the run unsound, after all pending punches were tried.
    return refused.isEmpty() ? done : unsound;
}

int show(const PunchJournal& journal, const QCommandLineParser& parser, const QStringList& arguments)
{
    // One argument, or three with FROM and TO. Both ends of the range are inclusive, because only
    // dates before FROM or after TO are skipped.
    if (arguments.size() != 1 && arguments.size() != 3)
        return usageError(
            parser, QStringLiteral("show takes an employee number, and may take a range FROM TO written YYYY/MM/DD"));
    QString from;
    QString to;
    if (arguments.size() == 3) {
        // Each bound must parse as YYYY/MM/DD, so the text comparison below stays between
        // same-shaped strings.
        for (const QString& date : {arguments[1], arguments[2]}) {
            if (!QDate::fromString(date, QStringLiteral("yyyy/MM/dd")).isValid())
                return usageError(parser, QStringLiteral("not a date written YYYY/MM/DD: ") + date);
        }
        from = arguments[1];
        to = arguments[2];
    }
    int shown = 0;
    for (const JournalPunch& punch : journal.punches()) {
        // The texts "yyyy/MM/dd" sort as the dates do.
        if (punch.request.employeeNo != arguments[0] ||
            (!from.isEmpty() && (punch.request.date < from || punch.request.date > to)))
            continue;
        out() << describe(punch) << "\n";
        ++shown;
    }
    out() << shown << " punches\n";
    return done;
}

void describeCommands(QCommandLineParser& parser)
{
    // These are the texts --help shows; the exit statuses listed here must match ExitStatus and
    // usageError.
    parser.setApplicationDescription(QStringLiteral(
        "The punch journal of the working directory (journal/yyyy-MM.log), checked, listed and written.\n"
        "\n"
        "Commands:\n"
        "  verify [YYYY-MM]         checks a month's file (default: every month): its chain, its link to\n"
        "                           the month before, the same lines in the system log; and lists the\n"
        "                           punches made while the clock was not to be trusted\n"
        "  pending                  lists the punches not yet written to the database\n"
        "  replay                   writes them now, by the rules of a live punch\n"
        "  show EMPLOYEE [FROM TO]  the employee's punches of a range (YYYY/MM/DD), to the minute\n"
        "\n"
        "Exit status: 0 done; 1 a file is not as it was written, or punches the database refused;\n"
        "2 arguments it cannot use; 3 the journal, the system log or the database cannot be read or\n"
        "written."));
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("verify, pending, replay or show."),
                                 QStringLiteral("COMMAND [ARGUMENTS...]"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("punchclock-journal"));
    QCommandLineParser parser;
    describeCommands(parser);
    // When readCommandLine yields a status, main ends with it before any command runs.
    if (const std::optional<int> status = readCommandLine(parser, application.arguments()))
        return *status;
    QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return usageError(parser, QStringLiteral("a command is needed: verify, pending, replay or show"));
    // takeFirst removes the command, so arguments holds only what the command itself takes.
    const QString command = arguments.takeFirst();
    const QStringList commands{QStringLiteral("verify"), QStringLiteral("pending"), QStringLiteral("replay"),
                               QStringLiteral("show")};
    if (!commands.contains(command))
        return usageError(parser, QStringLiteral("no such command: ") + command);
    // pending and replay reject arguments here; verify and show check their own.
    if (!arguments.isEmpty() && (command == QLatin1String("pending") || command == QLatin1String("replay")))
        return usageError(parser, command + QStringLiteral(" takes no arguments"));
    // Built outside the try, so an exception from it is not caught below.
    PunchJournal journal = PunchJournal::ofWorkingDirectory();
    try {
        if (command == QLatin1String("verify"))
            return verify(journal, parser, arguments);
        if (command == QLatin1String("pending"))
            return pending(journal);
        if (command == QLatin1String("replay"))
            return replay(journal);
        return show(journal, parser, arguments);
    } catch (const DatabaseError& error) {
        err() << "the database: " << error.what() << "\n";
        return cannotWork;
    } catch (const std::exception& error) {
        err() << error.what() << "\n";
        return cannotWork;
    }
}
