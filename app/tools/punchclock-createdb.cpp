// punchclock-createdb: creates the punch clock's tables in a new database, adds the schema's
// indexes to an existing one, or brings an existing site's Access database across.
//   punchclock-createdb [--demo] sqlite FILE
//   punchclock-createdb [--demo] postgresql|sqlserver "ODBC connection string"
//   punchclock-createdb add-indexes FILE|DSN
//   punchclock-createdb import-access SITE.mdb FILE|DSN
// Exit status: 0 done (for import-access: every table equal), 1 refused or failed, 2 arguments.
#include "AccessImport.h"
#include "CommandLine.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "OdbcDataSources.h"
#include "SchemaInstaller.h"
#include "SqlDialect.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTextStream>

#include <optional>

#include <unistd.h>

namespace {

constexpr int exitFailed = 1;

// Opened by the dialect's driver itself: a Connection opens only an SQLite file that exists
// and takes the punch clock's connection strings, where this makes the file and takes the ODBC
// connection string as it is.
void createDatabase(const SqlDialect& dialect, const QString& target, bool demo)
{
    if (!dialect.throughOdbc() && QFileInfo::exists(target))
        throw DatabaseError(QStringLiteral("%1 exists already").arg(target));
    installSchemaAt(dialect, target, demo);
}

// Opened as the punch clock opens it, so that a missing or foreign file is refused, not created.
void addIndexes(const QString& target, QTextStream& out)
{
    QString connectionString;
    if (QFileInfo(target).isFile())
        connectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(target);
    else if (isOdbcDataSource(target))
        connectionString = QStringLiteral("Provider=SQLOLEDB.1;Data Source=%1").arg(target);
    else
        throw DatabaseError(QStringLiteral("%1 is neither a database file nor an ODBC data source").arg(target));
    Connection connection(QStringLiteral("createdb"));
    connection.setConnectionString(connectionString);
    QSqlDatabase db = connection.database();
    for (const QString& line : addMissingIndexes(db))
        out << line << '\n';
}

// The import's progress shows on a terminal only, on one line that the next overwrites; the
// checks follow, one line a table.
int importAccess(const QString& accessFile, const QString& target, QTextStream& out, QTextStream& err)
{
    const bool onTerminal = isatty(STDOUT_FILENO) == 1;
    bool progressShown = false;
    AccessImport::Progress progress;
    if (onTerminal) {
        progress = [&](const QString& table, qint64 done, qint64 expected) {
            out << "\r\033[K" << table << ": " << done << " of " << expected << " rows";
            out.flush();
            progressShown = true;
        };
    }
    const auto clearProgress = [&] {
        if (progressShown)
            out << "\r\033[K";
        out.flush();
    };
    AccessImport::Result result;
    try {
        result = AccessImport::run(accessFile, AccessImport::Target::named(target), progress);
    } catch (...) {
        clearProgress();
        throw;
    }
    clearProgress();
    for (const AccessImport::TableCheck& check : result.tables) {
        if (check.equal()) {
            out << check.table << ": " << check.sourceRows << " rows, sha256 " << check.sourceSha256 << ", equal\n";
        } else {
            out << check.table << ": " << check.sourceRows << " rows in the file, " << check.targetRows
                << " in the target; sha256 " << check.sourceSha256 << " in the file, " << check.targetSha256
                << " in the target: not equal\n";
        }
    }
    out.flush();
    if (!result.allEqual()) {
        err << "The target does not hold what the file holds; nothing was kept.\n";
        return exitFailed;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("punchclock-createdb"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Creates the punch clock's tables in a new database, adds the schema's indexes that an\n"
                       "existing database lacks, or brings an existing site's Access database (.mdb) across into a\n"
                       "new SQLite file or the empty tables of an ODBC data source:\n"
                       "  punchclock-createdb [--demo] sqlite FILE\n"
                       "  punchclock-createdb [--demo] postgresql|sqlserver \"ODBC connection string\"\n"
                       "  punchclock-createdb add-indexes FILE|DSN\n"
                       "  punchclock-createdb import-access SITE.mdb FILE|DSN"));
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Add a few employees and a shift to the new database.")});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("sqlite, postgresql, sqlserver, add-indexes or import-access."));
    parser.addPositionalArgument(QStringLiteral("arguments"), QStringLiteral("What the command takes, as above."),
                                 QStringLiteral("arguments..."));
    if (const std::optional<int> status = readCommandLine(parser, app.arguments()))
        return *status;

    const QStringList args = parser.positionalArguments();
    const bool demo = parser.isSet(QStringLiteral("demo"));
    const QString command = args.value(0);
    const std::optional<SqlDialect> creating = findSqlDialectNamed(command);
    const bool importing = command == QLatin1String("import-access");
    if (!creating && !importing && command != QLatin1String("add-indexes"))
        return usageError(parser, args.isEmpty() ? QStringLiteral("A command is missing.")
                                                 : QStringLiteral("Unknown command '%1'.").arg(command));
    if (args.size() != (importing ? 3 : 2))
        return usageError(parser, QStringLiteral("%1 takes %2 arguments.").arg(command).arg(importing ? 2 : 1));
    if (demo && !creating)
        return usageError(parser, QStringLiteral("--demo belongs to a new database, not to %1.").arg(command));

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        if (importing)
            return importAccess(args.at(1), args.at(2), out, err);
        if (creating)
            createDatabase(*creating, args.at(1), demo);
        else
            addIndexes(args.at(1), out);
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return exitFailed;
    }
    return 0;
}
