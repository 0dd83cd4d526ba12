// punchclock-export: the export screen's export and upload without a screen, for a timer or
// cron. Run in the punch clock's working directory (link.txt, ftp.txt, temp/):
//   punchclock-export [--from YYYY/MM/DD] [--to YYYY/MM/DD] [--kind 上班|加班]
//                     [--output FILE] [--upload [--unit UNIT] [--retries N] [--retry-pause SECONDS]]
// It prints one line per step done; a failed step is named on the standard error with its
// reason, and the exit status is 1 (2 for arguments it cannot use). 0 means every step worked.
#include "CommandLine.h"
#include "Connection.h"
#include "CurlFtpUploader.h"
#include "ExportStaging.h"
#include "LocalClock.h"
#include "PunchExport.h"
#include "PunchSearch.h"
#include "RecordQuery.h"
#include "SettingsFileError.h"
#include "StagingPacker.h"
#include "Tables.h"
#include "TransferSettings.h"
#include "WorkingDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTextStream>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace {

// Status 0 and usageError's status for bad arguments are given in main, not here.
constexpr int exitFailedStep = 1;
constexpr int defaultRetryPauseSeconds = 60;
// Used only to check --from and --to. The text itself, not a reformatted date, is what
// PunchSearch::run receives.
const QString dateFormat = QStringLiteral("yyyy/MM/dd");

// A step that did not work: its name and why, as the command reports it.
class StepFailed : public std::runtime_error {
public:
    StepFailed(const QString& step, const QString& reason)
        : std::runtime_error((step + QStringLiteral(" failed: ") + reason).toStdString())
    {
    }
};

class BadArguments : public std::runtime_error {
public:
    explicit BadArguments(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
};

// The dates stay as text, because they are passed on as written. retries is filled in even without
// --upload, but only the upload uses it.
struct Options {
    std::optional<QString> from; // none: the day of the export
    std::optional<QString> to;
    QString kind;
    bool upload = false;
    std::optional<QString> unit;
    QString output; // empty: the file of the screen's export
    UploadRetries retries;
};

// No value gives nullopt, so that run can fall back to the export's own day. A set value that
// QDate cannot parse with dateFormat throws BadArguments.
std::optional<QString> dateOption(const QCommandLineParser& parser, const QString& name)
{
    if (!parser.isSet(name))
        return std::nullopt;
    const QString text = parser.value(name);
    if (!QDate::fromString(text, dateFormat).isValid())
        throw BadArguments(QStringLiteral("--%1 takes a date written YYYY/MM/DD, not '%2'").arg(name, text));
    return text;
}

// Reads a count that may not be negative. 0 is allowed, so "--retries 0" means no retries.
// "--retries -1" or "--retries two" throws BadArguments, and an option that is not set gives the
// fallback.
int countOption(const QCommandLineParser& parser, const QString& name, int fallback)
{
    if (!parser.isSet(name))
        return fallback;
    bool isNumber = false;
    const int count = parser.value(name).toInt(&isNumber);
    if (!isNumber || count < 0)
        throw BadArguments(
            QStringLiteral("--%1 takes a whole number of 0 or more, not '%2'").arg(name, parser.value(name)));
    return count;
}

// --kind gets StagingPacker::shiftKind as its default value, so parser.value("kind") has a value
// even when --kind is not given.
void describeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Exports the punches of a date range as the export screen does, into ptemp and an .xls "
                       "workbook under temp/, and uploads the day's file to the server of ftp.txt.\n\n"
                       "Exit status: 0 every step worked, 1 a step failed, 2 arguments it cannot use."));
    parser.addOptions({
        {QStringLiteral("from"), QStringLiteral("First day of the range (default: today)."),
         QStringLiteral("YYYY/MM/DD")},
        {QStringLiteral("to"), QStringLiteral("Last day of the range (default: today)."), QStringLiteral("YYYY/MM/DD")},
        {QStringLiteral("kind"), QStringLiteral("上班 for the shift punches, 加班 for overtime (default: 上班)."),
         QStringLiteral("KIND"), StagingPacker::shiftKind},
        {QStringLiteral("output"),
         QStringLiteral("The workbook to write (default: temp/卡鐘匯檔.xls, or with --upload the day's file "
                        "temp/yyyymmdd卡鐘.xls)."),
         QStringLiteral("FILE")},
        {QStringLiteral("upload"),
         QStringLiteral("Upload the workbook as \"上傳檔案\" does, checking the size stored.")},
        {QStringLiteral("unit"), QStringLiteral("The unit that begins the remote name (default: the one of ftp.txt)."),
         QStringLiteral("UNIT")},
        {QStringLiteral("retries"), QStringLiteral("Tries again after a failed upload, at most N times (default: 0)."),
         QStringLiteral("N")},
        {QStringLiteral("retry-pause"),
         QStringLiteral("Seconds to wait before each new try (default: %1).").arg(defaultRetryPauseSeconds),
         QStringLiteral("SECONDS")},
    });
}

// The options of a parsed command line; throws BadArguments for a value it cannot use.
Options readOptions(const QCommandLineParser& parser)
{
    // Checks run in this order: stray arguments, dates, kind, then the options that depend on
    // --upload. The first failure is the one reported.
    if (!parser.positionalArguments().isEmpty())
        throw BadArguments(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    Options options;
    options.from = dateOption(parser, QStringLiteral("from"));
    options.to = dateOption(parser, QStringLiteral("to"));
    options.kind = parser.value(QStringLiteral("kind"));
    // The kind must equal one of the two constants exactly. Any other text, including an empty
    // one, is refused.
    if (options.kind != StagingPacker::shiftKind && options.kind != StagingPacker::overtimeKind)
        throw BadArguments(QStringLiteral("--kind takes %1 or %2, not '%3'")
                               .arg(StagingPacker::shiftKind, StagingPacker::overtimeKind, options.kind));
    options.upload = parser.isSet(QStringLiteral("upload"));
    // --unit, --retries and --retry-pause are refused without --upload, so a value given to them
    // is never silently unused.
    for (const QString& name : {QStringLiteral("unit"), QStringLiteral("retries"), QStringLiteral("retry-pause")}) {
        if (parser.isSet(name) && !options.upload)
            throw BadArguments(QStringLiteral("--%1 belongs to --upload").arg(name));
    }
    if (parser.isSet(QStringLiteral("unit")))
        options.unit = parser.value(QStringLiteral("unit"));
    // An empty output leaves PunchExport's own path, which depends on whether the run uploads.
    options.output = parser.value(QStringLiteral("output"));
    options.retries.count = countOption(parser, QStringLiteral("retries"), 0);
    options.retries.pause =
        std::chrono::seconds(countOption(parser, QStringLiteral("retry-pause"), defaultRetryPauseSeconds));
    return options;
}

// Step lines go to the standard output; on a terminal a step's progress shows on its line until
// the step is done, elsewhere nothing but the step lines is written.
class Report {
public:
    Report()
        : onTerminal_(isatty(STDOUT_FILENO) == 1)
    {
    }

    // Clears any progress line first, so the finished step's line replaces it instead of following
    // it on the same line.
    void step(const QString& name, const QString& what)
    {
        clearProgress();
        out_ << name << ": " << what << '\n';
        out_.flush();
    }

    // Off a terminal this returns an empty ExportProgress. On a terminal the callback rewrites the
    // same line through '\r' and returns true on every call. The callback captures this, so the
    // Report must outlive it.
    ExportProgress progress(const QString& name)
    {
        if (!onTerminal_)
            return {};
        return [this, name](qsizetype done, qsizetype total) {
            out_ << '\r' << name << ": " << done;
            // A total of 0 or less is left out: "search: 120 of 500 rows" with a total, "search:
            // 120 rows" without one.
            if (total > 0)
                out_ << " of " << total;
            out_ << " rows";
            out_.flush();
            progressShown_ = true;
            return true;
        };
    }

private:
    // The ANSI sequence moves to the line's start and erases to its end. It is written only when a
    // progress line was drawn since the last step.
    void clearProgress()
    {
        if (progressShown_)
            out_ << "\r\033[K";
        progressShown_ = false;
    }

    QTextStream out_{stdout};
    bool onTerminal_;
    bool progressShown_ = false;
};

// Runs one step; whatever it throws becomes the failure of that step.
template <typename Work> auto runStep(const QString& step, Work&& work)
{
    try {
        return work();
    } catch (const std::exception& error) {
        throw StepFailed(step, QString::fromUtf8(error.what()));
    }
}

// Rethrows a settings error with "ftp.txt: " in front of its text, keeping its type. A --unit
// value replaces the file's unit only after the file has been read.
TransferSettings readTransferSettings(const Options& options)
{
    TransferSettings settings;
    try {
        ReadTransferSettings(settings);
    } catch (const SettingsFileError& error) {
        throw SettingsFileError(QStringLiteral("ftp.txt: ") + QString::fromUtf8(error.what()));
    }
    if (options.unit)
        settings.unit = *options.unit;
    return settings;
}

void run(const Options& options, Report& report)
{
    // Opening the database is the first step, and the text openWorkingDatabase returns is reported
    // as that step's line.
    Connection connection(QStringLiteral("CUSConnection1"));
    report.step(QStringLiteral("database"),
                runStep(QStringLiteral("database"), [&] { return openWorkingDatabase(connection); }));

    TransferSettings transfer;
    // ftp.txt is read only when uploading, and before any search, so a bad file fails the run
    // before any export work is done.
    if (options.upload) {
        transfer = runStep(QStringLiteral("settings"), [&] { return readTransferSettings(options); });
        report.step(QStringLiteral("settings"),
                    QStringLiteral("ftp.txt: unit '%1', server %2").arg(transfer.unit, transfer.host));
    }

    // Both queries share the one connection: search holds PunchSearch's fields, and staging holds
    // the columns of ptemp.
    RecordQuery search(QStringLiteral("clock_ADOQ"), connection, RecordQuery::WriteMode::Batch, PunchSearch::fields());
    RecordQuery staging(QStringLiteral("clockexp_ADOQ"), connection, RecordQuery::WriteMode::Batch, Tables::ptemp());
    // The export's day, read from the clock once, is also the range's default.
    PunchExport punchExport(search, staging, options.upload ? PunchExport::File::DayFile : PunchExport::File::Workbook);
    if (!options.output.isEmpty())
        punchExport.setPath(QDir::current().absoluteFilePath(options.output));
    // from and to fall back to this day separately, so giving only --from searches from that day
    // up to the export's day.
    const QString today = LocalClock::dateText(punchExport.day());
    const QString from = options.from.value_or(today);
    const QString to = options.to.value_or(today);

    runStep(QStringLiteral("search"),
            [&] { PunchSearch::run(search, options.kind, from, to, report.progress(QStringLiteral("search"))); });
    // rowCount is read after the search step has finished, so the line shows the complete result.
    report.step(QStringLiteral("search"),
                QStringLiteral("%1 rows of %2 from %3 to %4").arg(search.rowCount()).arg(options.kind, from, to));

    runStep(QStringLiteral("staging"),
            [&] { punchExport.stage(options.kind, report.progress(QStringLiteral("staging"))); });
    report.step(QStringLiteral("staging"), QStringLiteral("%1 rows into ptemp").arg(staging.rowCount()));

    // The workbook is built from the staged rows and then saved to punchExport.path(), which is
    // the path reported next.
    runStep(QStringLiteral("workbook"), [&] {
        punchExport.save(
            punchExport.workbook(ExportStaging::sheetHeader(), report.progress(QStringLiteral("workbook"))));
    });
    report.step(QStringLiteral("workbook"), punchExport.path());

    // Without --upload the run ends after the workbook, and main then returns 0.
    if (!options.upload)
        return;
    CurlFtpUploader uploader;
    runStep(QStringLiteral("upload"), [&] {
        try {
            // The callback reports each failed attempt together with the pause that follows it, so
            // a waiting run still writes lines.
            punchExport.upload(uploader, transfer, options.retries, [&](int attempt, const UploadError& error) {
                report.step(QStringLiteral("upload"), QStringLiteral("try %1 failed (%2); again in %3 s")
                                                          .arg(attempt)
                                                          .arg(QString::fromUtf8(error.what()))
                                                          .arg(options.retries.pause.count()));
            });
        } catch (const UploadError& error) {
            // The second wrapping by runStep makes the final message read "upload failed:
            // <uploadFailedText>: <reason>".
            throw UploadError(PunchExport::uploadFailedText + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    });
    // The remote name is built from transfer.unit, so a --unit override shows up here as well.
    report.step(QStringLiteral("upload"),
                QStringLiteral("%1: %2 in ./%3/")
                    .arg(PunchExport::uploadSucceededText, punchExport.remoteName(transfer.unit), transfer.directory));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("punchclock-export"));
    QCommandLineParser parser;
    describeOptions(parser);
    if (const std::optional<int> status = readCommandLine(parser, app.arguments()))
        return *status;
    Options options;
    try {
        options = readOptions(parser);
    } catch (const BadArguments& error) {
        // Unlike punchclock-check, this passes usageError the message with the program name in
        // front.
        return usageError(parser, QStringLiteral("punchclock-export: ") + QString::fromUtf8(error.what()));
    }
    Report report;
    try {
        // Any std::exception ends with status 1, including errors thrown outside runStep, such as
        // while the queries or the export are set up.
        run(options, report);
    } catch (const std::exception& error) {
        QTextStream(stderr) << "punchclock-export: " << QString::fromUtf8(error.what()) << "\n";
        return exitFailedStep;
    }
    return 0;
}
