/*
 * Prepares empty test databases: SQLite ones as new numbered files in a per-object temporary
 * folder, PostgreSQL ones by recreating the public schema of the shared server database. A
 * process-wide reference count holds one session advisory lock on the server while any
 * TestDatabases object that made a PostgreSQL database lives. Restarts and freezes run the
 * postgres-server script and turn a failure into a DatabaseError that carries the script's output.
 */
#include "TestDatabases.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "SchemaInstaller.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

const char dsnVariable[] = "PUNCHCLOCK_TEST_DSN";
const char servicesVariable[] = "PUNCHCLOCK_TEST_SERVICES";

QString postgresConnectionString()
{
    return QStringLiteral("Provider=SQLOLEDB.1;Data Source=%1;Initial Catalog=punchclock;User ID=postgres;")
        .arg(qEnvironmentVariable(dsnVariable));
}

void run(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw DatabaseError(query.lastError().text() + QStringLiteral("\n") + statement);
}

// A session-level advisory lock, held by a connection of its own: the server lets it go when
// the connection closes, also when the process dies. One per process, shared by all objects
// that use PostgreSQL, so that two of them in one process never wait for each other.
struct ServerLock {
    std::unique_ptr<Connection> connection;
    // The number of TestDatabases objects that currently take part in the lock; the connection
    // exists only while this is above zero.
    int users = 0;
};

ServerLock& serverLock()
{
    static ServerLock lock;
    return lock;
}

void acquireServerLock()
{
    ServerLock& lock = serverLock();
    // Only the call that moves the count from 0 to 1 opens the connection; later callers share the
    // lock that is already held.
    if (lock.users++ > 0)
        return;
    try {
        lock.connection = std::make_unique<Connection>(QStringLiteral("test-lock"));
        lock.connection->setConnectionString(postgresConnectionString());
        QSqlDatabase db = lock.connection->database();
        // Waiting for the other processes' tests takes longer than any statement may.
        run(db, QStringLiteral("SET statement_timeout = 0"));
        // Blocks until no other session holds this advisory key, which is how test processes
        // running side by side take turns.
        run(db, QStringLiteral("SELECT pg_advisory_lock(20240101)"));
    } catch (...) {
        // Undoes the increment and drops any half-opened connection, so the next caller retries
        // from zero.
        lock.connection.reset();
        lock.users = 0;
        throw;
    }
}

void releaseServerLock()
{
    ServerLock& lock = serverLock();
    // Closing the last user's connection ends its session, and the server releases the advisory
    // lock with it.
    if (--lock.users == 0)
        lock.connection.reset();
}

} // namespace

TestDatabases::TestDatabases() = default;

TestDatabases::~TestDatabases()
{
    // Only an object that joined the count gives it back; an object that made only SQLite
    // databases never did.
    if (holdsServerLock_)
        releaseServerLock();
}

QString TestDatabases::createSqlite(const QString& filePath, bool demoRows)
{
    if (QFileInfo::exists(filePath))
        throw DatabaseError(QStringLiteral("%1 exists already").arg(filePath));
    const QString name = QStringLiteral("test-sqlite-create");
    {
        // The named connection leaves the default one alone, and the inner scope ends this handle
        // before removeDatabase runs, which expects no handle to still use the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(filePath);
        try {
            if (!db.open())
                throw DatabaseError(db.lastError().text());
            installSchema(db, SqlDialect::SQLite, demoRows);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(filePath);
}

QString TestDatabases::unavailable(const QString& engine)
{
    // Only PostgreSQL can be missing; any other engine name, SQLite included, is reported as
    // available.
    if (engine == QLatin1String("postgresql") && qEnvironmentVariableIsEmpty(dsnVariable)) {
        return QStringLiteral("%1 is not set: the PostgreSQL tests need the server that "
                              "scripts/test starts (tests/support/postgres-server start DIR, "
                              "then ODBCINI=DIR/odbc.ini %1=punchclock_test)")
            .arg(QLatin1String(dsnVariable));
    }
    return {};
}

void TestDatabases::addEngineRows()
{
    QTest::addColumn<QString>("engine");
    for (const char* engine : {"sqlite", "postgresql"})
        QTest::newRow(engine) << QString::fromLatin1(engine);
}

QString TestDatabases::restartUnavailable()
{
    const QString whyNot = unavailable(QStringLiteral("postgresql"));
    if (!whyNot.isEmpty())
        return whyNot;
    if (qEnvironmentVariableIsEmpty(servicesVariable))
        return QStringLiteral("%1 is not set: scripts/test names the test server's folder there")
            .arg(QLatin1String(servicesVariable));
    return {};
}

void TestDatabases::restartPostgres()
{
    serverAction(QStringLiteral("restart"));
}

void TestDatabases::serverAction(const QString& action)
{
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral(PUNCHCLOCK_SOURCE_DIR "/tests/support/postgres-server"),
                 {action, qEnvironmentVariable(servicesVariable)});
    // Waits up to 120000 ms (two minutes); a timeout, a crash or a nonzero exit code each count as
    // failure.
    if (!server.waitForFinished(120000) || server.exitStatus() != QProcess::NormalExit || server.exitCode() != 0)
        throw DatabaseError(QStringLiteral("%1 of the test server failed: ").arg(action) +
                            QString::fromUtf8(server.readAll()));
}

TestDatabases::FrozenServer::FrozenServer()
{
    serverAction(QStringLiteral("freeze"));
}

TestDatabases::FrozenServer::~FrozenServer()
{
    try {
        thaw();
    } catch (const DatabaseError& error) {
        qWarning("%s", error.what());
    }
}

void TestDatabases::FrozenServer::thaw()
{
    if (!frozen_)
        return;
    // Cleared before the script runs, so after a failed thaw neither a second thaw() nor the
    // destructor tries again.
    frozen_ = false;
    serverAction(QStringLiteral("thaw"));
}

QString TestDatabases::fresh(const QString& engine, bool demoRows)
{
    if (sqlDialectNamed(engine) == SqlDialect::PostgreSQL)
        return freshPostgres(demoRows);
    if (!sqliteFolder_.isValid())
        throw DatabaseError(QStringLiteral("cannot make a temporary folder: %1").arg(sqliteFolder_.errorString()));
    // The counter is incremented first, so the files are named test1.db, test2.db and so on within
    // this object's folder.
    return createSqlite(sqliteFolder_.filePath(QStringLiteral("test%1.db").arg(++sqliteFiles_)), demoRows);
}

QString TestDatabases::freshPostgres(bool demoRows)
{
    const QString whyNot = unavailable(QStringLiteral("postgresql"));
    if (!whyNot.isEmpty())
        throw DatabaseError(whyNot);
    // The lock is taken on the first PostgreSQL database this object makes and kept across later
    // calls to fresh until the object is destroyed.
    if (!holdsServerLock_) {
        acquireServerLock();
        holdsServerLock_ = true;
    }
    const QString connectionString = postgresConnectionString();
    Connection connection(QStringLiteral("test-reset"));
    connection.setConnectionString(connectionString);
    QSqlDatabase db = connection.database();
    // Dropping the schema with CASCADE removes every table and dependent object that earlier tests
    // left behind, before the schema is built again.
    run(db, QStringLiteral("DROP SCHEMA public CASCADE"));
    run(db, QStringLiteral("CREATE SCHEMA public"));
    installSchema(db, SqlDialect::PostgreSQL, demoRows);
    return connectionString;
}
