// Connection strings, the engine they choose, and what opening an SQLite file refuses.
#include "Connection.h"
#include "ConnectionString.h"
#include "EngineError.h"
#include "EngineSettings.h"
#include "ErrorText.h"
#include "RecordQuery.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cstdio>

// Qt Test runs each private slot below as a test, and a slot named with _data runs first to fill
// the rows that the slot of the same name then fetches one at a time.
class TestConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void engineSettings_data();
    void engineSettings();
    void openSqliteFile_data();
    void openSqliteFile();
    void anotherProgramReadingTheFileLosesNoWrites();
    void replacedFileIsOpenedAgain();
    void engineCause_data();
    void engineCause();
    void dialectOfTheConnection_data();
    void dialectOfTheConnection();
    void unknownDialectName();
};

namespace {

// Runs SQL through Python's own SQLite in a process of its own, as another program would,
// and returns what it printed.
QString inAnotherProcess(const QString& filePath, const QString& script)
{
    // The SQL runs in a separate Python interpreter, so the file is opened and locked by a
    // different process rather than by a second connection in this one; sys.argv[1] is the file
    // path passed after the -c script.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\ndb = sqlite3.connect(sys.argv[1])\n") + script +
                      QStringLiteral("\ndb.close()\n"),
                  filePath});
    // A crash, a nonzero exit or a run past 60 seconds returns "failed: " with Python's error
    // output, so the caller's comparison fails and shows that text.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(python.readAllStandardError());
    // print ends each line with a newline; trimming drops the last one so a single value compares
    // as "1", while newlines between printed lines stay.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

} // namespace

// Each row gives a connection string, a key to look up, whether the key is expected to be there
// and its expected value.
void TestConnection::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    // Inside double quotes a doubled quote stands for one quote and a semicolon does not end the
    // piece, so Password reads as say "hi";x and User ID still follows as its own key; two rows
    // share this string.
    const QString quoted = QStringLiteral(R"(Password="say ""hi"";x";User ID=u)");
    QTest::newRow("plain") << QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\db\\a.mdb")
                           << QStringLiteral("Data Source") << true << QStringLiteral("C:\\db\\a.mdb");
    // Keys are matched without regard to case, so "provider" finds PROVIDER.
    QTest::newRow("key in other case") << QStringLiteral("PROVIDER=SQLOLEDB.1") << QStringLiteral("provider") << true
                                       << QStringLiteral("SQLOLEDB.1");
    QTest::newRow("spaces around") << QStringLiteral("  data source =  a.db  ; x=1") << QStringLiteral("Data Source")
                                   << true << QStringLiteral("a.db");
    QTest::newRow("quoted with doubled quotes and ;")
        << quoted << QStringLiteral("password") << true << QStringLiteral(R"(say "hi";x)");
    QTest::newRow("key after quoted value") << quoted << QStringLiteral("User ID") << true << QStringLiteral("u");
    // The value "" is present but empty, and an empty value compares equal to QString(); only the
    // present column tells this row apart from an absent key.
    QTest::newRow("empty quoted value") << QStringLiteral(R"(Password="";User ID=u)") << QStringLiteral("Password")
                                        << true << QString();
    QTest::newRow("empty pieces") << QStringLiteral(";;Provider=X;;Data Source=y;;") << QStringLiteral("Data Source")
                                  << true << QStringLiteral("y");
    // Pieces without an equals sign are passed over instead of stopping the parse, so the Provider
    // between them is still found.
    QTest::newRow("piece without =") << QStringLiteral("junk;Provider=X;more junk") << QStringLiteral("Provider")
                                     << true << QStringLiteral("X");
    // Only the first equals sign separates key from value; later ones belong to the value.
    QTest::newRow("= inside value") << QStringLiteral("Password=a=b;User ID=u") << QStringLiteral("Password") << true
                                    << QStringLiteral("a=b");
    QTest::newRow("absent key") << QStringLiteral("Provider=X") << QStringLiteral("Password") << false << QString();
}

void TestConnection::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);

    const ConnectionString parsed = ConnectionString::parse(text);
    // Presence is checked apart from the value because an absent key and an empty value both yield
    // an empty string.
    QCOMPARE(parsed.contains(key), present);
    QCOMPARE(parsed.value(key), value);
}

// Jet rows should become an SQLite file path resolved against /srv/clock, with backslashes read as
// separators and ".." resolved, e.g. ..\shared\punch.mdb gives /srv/shared/punch.mdb; SQLOLEDB
// rows should become a FreeTDS ODBC string.
void TestConnection::engineSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sqlite");
    QTest::addColumn<QString>("target"); // the file path for SQLite, else the ODBC connection string
    QTest::addColumn<QString>("error");

    const QString jet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
    const QString sql = QStringLiteral("Provider=SQLOLEDB.1;Data Source=");
    QTest::newRow("jet, backslashes") << jet + QStringLiteral("data\\punch.mdb") << true
                                      << QStringLiteral("/srv/clock/data/punch.mdb") << QString();
    QTest::newRow("jet, slashes") << jet + QStringLiteral("data/punch.mdb") << true
                                  << QStringLiteral("/srv/clock/data/punch.mdb") << QString();
    QTest::newRow("jet, parent folder") << jet + QStringLiteral("..\\shared\\punch.mdb") << true
                                        << QStringLiteral("/srv/shared/punch.mdb") << QString();
    QTest::newRow("jet, absolute") << jet + QStringLiteral("/var/db/punch.db") << true
                                   << QStringLiteral("/var/db/punch.db") << QString();
    QTest::newRow("jet, quoted and lower case")
        << QStringLiteral(R"(provider=microsoft.jet.oledb.4.0;data source="my;punch.mdb")") << true
        << QStringLiteral("/srv/clock/my;punch.mdb") << QString();
    // "host,port" splits into SERVER and PORT; Initial Catalog, User ID and Password map to
    // DATABASE, UID and PWD, each piece ending in a semicolon.
    QTest::newRow("sqloledb, host and port")
        << sql + QStringLiteral("db.example.com,1433;Initial Catalog=punch;User ID=sa;Password=secret") << false
        << QStringLiteral("DRIVER={FreeTDS};SERVER=db.example.com;PORT=1433;TDS_Version=7.4;ClientCharset=UTF-8;"
                          "DATABASE=punch;UID=sa;PWD=secret;")
        << QString();
    QTest::newRow("sqloledb, host only") << sql + QStringLiteral("dbhost;Initial Catalog=punch") << false
                                         << QStringLiteral(
                                                "DRIVER={FreeTDS};SERVER=dbhost;TDS_Version=7.4;ClientCharset=UTF-8;"
                                                "DATABASE=punch;")
                                         << QString();
    // A value holding ; or } is wrapped in braces with each } doubled, so a;b}c becomes {a;b}}c}.
    QTest::newRow("sqloledb, password with ; and }")
        << sql + QStringLiteral(R"(dbhost;User ID=sa;Password="a;b}c")") << false
        << QStringLiteral("DRIVER={FreeTDS};SERVER=dbhost;TDS_Version=7.4;ClientCharset=UTF-8;UID=sa;PWD={a;b}}c};")
        << QString();
    // A data source that names a defined data source leads the string as is, with no DRIVER,
    // SERVER or TDS settings.
    QTest::newRow("sqloledb, defined data source")
        << sql + QStringLiteral("Clock_DSN;Initial Catalog=punch;User ID=sa") << false
        << QStringLiteral("Clock_DSN;DATABASE=punch;UID=sa;") << QString();
    // Error rows leave target empty; the test returns after checking the message.
    QTest::newRow("no provider") << QStringLiteral("Data Source=punch.mdb") << false << QString()
                                 << QStringLiteral("The connection string names no provider");
    QTest::newRow("unknown provider") << QStringLiteral("Provider=MSDASQL;Data Source=x") << false << QString()
                                      << QStringLiteral("Provider cannot be found: MSDASQL");
}

void TestConnection::engineSettings()
{
    QFETCH(QString, text);
    QFETCH(bool, sqlite);
    QFETCH(QString, target);
    QFETCH(QString, error);

    // Only clock_dsn, in any case, counts as a defined data source, so Clock_DSN takes the data
    // source path while dbhost and db.example.com are treated as servers.
    const auto isDataSource = [](const QString& name) {
        return name.compare(QStringLiteral("clock_dsn"), Qt::CaseInsensitive) == 0;
    };
    EngineSettings settings;
    // The text errorText returns is compared with the row's error, which is an empty string in
    // every row that should succeed.
    QCOMPARE(errorText([&] {
                 settings =
                     engineSettingsFor(ConnectionString::parse(text), QDir(QStringLiteral("/srv/clock")), isDataSource);
             }),
             error);
    // After an expected error the settings hold nothing to compare.
    if (!error.isEmpty())
        return;
    QCOMPARE(settings.dialect == SqlDialect::SQLite, sqlite);
    // For SQLite the target is the file path; otherwise it is the ODBC connection string kept in
    // databaseName.
    QCOMPARE(sqlite ? settings.filePath : settings.databaseName, target);
}

void TestConnection::openSqliteFile_data()
{
    QTest::addColumn<QString>("file"); // none, sqlite (a database made by SQLite) or the bytes of content
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error"); // %1 stands for the file's absolute path, %2 for its folder's
    QTest::addColumn<QString>("name");  // relative to the working directory

    // Header bytes followed by the Jet signature text and zero padding, enough to look like the
    // start of an Access file.
    const QByteArray accessHead =
        QByteArray::fromHex("00010000") + QByteArrayLiteral("Standard Jet DB") + QByteArray(200, '\0');
    QTest::newRow("missing file") << QStringLiteral("none") << QByteArray()
                                  << QStringLiteral("Could not find file '%1'.") << QStringLiteral("data/punch.mdb");
    QTest::newRow("access file") << QStringLiteral("bytes") << accessHead
                                 << QStringLiteral("'%1' is a Microsoft Access database; this program reads the "
                                                   "database as an SQLite file. To bring its rows across, move it "
                                                   "aside and import it: mv '%1' '%2/punch-access.mdb' && "
                                                   "punchclock-createdb import-access '%2/punch-access.mdb' '%1'")
                                 << QStringLiteral("data/punch.mdb");
    QTest::newRow("text file") << QStringLiteral("bytes") << QByteArrayLiteral("Employees:\nA001 王小明\n")
                               << QStringLiteral("'%1' is not an SQLite database file")
                               << QStringLiteral("data/punch.mdb");
    // An empty file is refused like any other non-SQLite file rather than taken as a new database;
    // this row also uses a different folder.
    QTest::newRow("empty file") << QStringLiteral("bytes") << QByteArray()
                                << QStringLiteral("'%1' is not an SQLite database file")
                                << QStringLiteral("database/basedb.mdb");
    QTest::newRow("sqlite file") << QStringLiteral("sqlite") << QByteArray() << QString()
                                 << QStringLiteral("data/punch.mdb");
    // Spaces, #, %20 and ? in the name would change meaning if the path were read as a URI; the
    // row checks the file is still found by its plain name.
    QTest::newRow("sqlite file, name with URL characters")
        << QStringLiteral("sqlite") << QByteArray() << QString() << QStringLiteral("打卡 資料/#1 100%20?.db");
}

void TestConnection::openSqliteFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QFETCH(QString, name);

    // The file lies in a folder below the working directory and is named relative to it, with
    // the backslashes of a Windows path.
    const TemporaryWorkingDirectory workingDir;
    // The absolute path is used to create and check the file, while the connection string gets
    // only the relative name.
    const QString path = workingDir.filePath(name);
    // Parent folders are made for every row, so in the missing-file row the folder exists and only
    // the file is absent.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (file == QLatin1String("sqlite")) {
        TestDatabases::createSqlite(path);
    } else if (file == QLatin1String("bytes")) {
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(content);
    }

    {
        // The connection lives in this block so it is destroyed before the checks below look at
        // the file.
        Connection connection(QStringLiteral("test"));
        // Slashes become backslashes, as in a Windows path; the connection has to turn them back
        // to find the file.
        connection.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                       QString(name).replace(QLatin1Char('/'), QLatin1Char('\\')));
        // %1 and %2 are replaced with the absolute path and its folder, e.g. data/punch.mdb gives
        // the folder ending in /data used in the suggested mv command.
        QCOMPARE(
            errorText([&] { connection.open(); }),
            QString(error).replace(QStringLiteral("%1"), path).replace(QStringLiteral("%2"), QFileInfo(path).path()));
        // The connection is open exactly when no error is expected.
        QCOMPARE(connection.isOpen(), error.isEmpty());
    }

    // Opening neither creates a database nor touches a file it refuses.
    QCOMPARE(QFile::exists(path), file != QLatin1String("none"));
    // A refused file must still hold exactly the bytes written.
    if (file == QLatin1String("bytes")) {
        QFile read(path);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), content);
    }
}

// The program holds two connections on the file (the main one and the spare one). Another
// program that opens, reads and closes the file in between must not take itself for the last
// user: what the program writes afterwards reaches the file for everyone.
void TestConnection::anotherProgramReadingTheFileLosesNoWrites()
{
    const TemporaryWorkingDirectory workingDir;
    const QString path = workingDir.filePath(QStringLiteral("database/basedb.mdb"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // createSqlite makes the database file and returns the connection string both connections use.
    const QString connectionString = TestDatabases::createSqlite(path);

    Connection main(QStringLiteral("CUSConnection1"));
    Connection spare(QStringLiteral("tmpConnection"));
    main.setConnectionString(connectionString);
    spare.setConnectionString(connectionString);
    main.open();
    spare.open();
    auto write = [](Connection& connection, const QString& employee) {
        QSqlQuery query(connection.database());
        QVERIFY2(query.exec(QStringLiteral("insert into clock (clock_emp) values ('%1')").arg(employee)),
                 qPrintable(query.lastError().text()));
    };
    write(main, QStringLiteral("A001"));

    // Between the writes another process opens the file, counts and closes; a count of 1 shows the
    // first insert already reached the file.
    QCOMPARE(inAnotherProcess(path, QStringLiteral("print(db.execute('select count(*) from clock').fetchone()[0])")),
             QStringLiteral("1"));
    write(main, QStringLiteral("A002"));
    // The spare connection writes after the outside reader has come and gone, as the main one just
    // did.
    write(spare, QStringLiteral("A003"));

    // All three rows in order plus an integrity check of "ok" show that writes from both
    // connections made after the outside reader closed reached the file intact.
    QCOMPARE(inAnotherProcess(path, QStringLiteral("print(','.join(r[0] for r in db.execute("
                                                   "'select clock_emp from clock order by clock_emp')))\n"
                                                   "print(db.execute('pragma integrity_check').fetchone()[0])")),
             QStringLiteral("A001,A002,A003\nok"));
}

// A file put back from a copy while the program runs: what the program reads and writes next is
// the file that is there now, not the one it had open.
void TestConnection::replacedFileIsOpenedAgain()
{
    const TemporaryWorkingDirectory workingDir;
    const QString path = workingDir.filePath(QStringLiteral("basedb.mdb"));
    Connection connection(QStringLiteral("CUSConnection1"));
    connection.setConnectionString(TestDatabases::createSqlite(path));
    // The query is named, bound to this connection and set to write immediately; its SQL is
    // assigned through sql() before opening.
    RecordQuery employees(QStringLiteral("emp_ADOQ"), connection, RecordQuery::WriteMode::Immediate);
    employees.sql() = {QStringLiteral("select * from employee")};
    employees.open();
    // The freshly created database has no employees.
    QCOMPARE(employees.rowCount(), 0);
    // Closing lets the next open run the query again against whatever file is then at the path.
    employees.close();

    const QString copy = workingDir.filePath(QStringLiteral("copy.mdb"));
    // The copy, made with true as the second argument, holds four employees, as the count below
    // shows.
    TestDatabases::createSqlite(copy, true);
    // rename puts a new file in place of the old one and returns 0 on success; anything still
    // holding the old file keeps reading it, so seeing four rows shows the connection opened the
    // file anew.
    QVERIFY(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0);

    employees.open();
    QCOMPARE(employees.rowCount(), 4);
}

// Each row gives a dialect name, a native error code, the database's message and the cause
// expected.
void TestConnection::engineCause_data()
{
    // clang-format off
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("nativeCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DatabaseError::Cause>("cause");
    using Cause = DatabaseError::Cause;
    const QString sqlite = QStringLiteral("sqlite");
    const QString odbc = QStringLiteral("postgresql");
    const QString none;
    QTest::newRow("SQLite busy") << sqlite << QStringLiteral("5") << QStringLiteral("database is locked") << Cause::Busy;
    // 517 is SQLite's extended busy-snapshot code; its low byte, 517 & 0xFF = 5, is the busy code,
    // so it counts as busy.
    QTest::newRow("SQLite busy snapshot") << sqlite << QStringLiteral("517") << none << Cause::Busy;
    QTest::newRow("SQLite table locked") << sqlite << QStringLiteral("6") << none << Cause::Busy;
    QTest::newRow("SQLite disk I/O error") << sqlite << QStringLiteral("10") << none << Cause::ConnectionLost;
    QTest::newRow("SQLite constraint") << sqlite << QStringLiteral("19") << none << Cause::Other;
    // ODBC rows pass SQLSTATE codes as the native code, e.g. class 08 for a connection failure and
    // 40001 for a serialization failure.
    QTest::newRow("link failure state") << odbc << QStringLiteral("08S01") << none << Cause::ConnectionLost;
    QTest::newRow("server shut down state") << odbc << QStringLiteral("57P01") << none << Cause::ConnectionLost;
    QTest::newRow("serialization state") << odbc << QStringLiteral("40001") << none << Cause::Busy;
    // Several states come joined by semicolons; one connection-lost state among them decides the
    // cause.
    QTest::newRow("several states") << odbc << QStringLiteral("01000;08S01") << none << Cause::ConnectionLost;
    QTest::newRow("unique violation state") << odbc << QStringLiteral("23505") << none << Cause::Other;
    // The PostgreSQL driver gives its own numbers: its wording tells.
    QTest::newRow("server restarted")
        << odbc << QStringLiteral("1")
        << QStringLiteral("FATAL:  terminating connection due to administrator command\nserver closed the "
                          "connection unexpectedly")
        << Cause::ConnectionLost;
    // A native number of 7 means nothing here; the words "deadlock detected" make it busy.
    QTest::newRow("deadlock") << odbc << QStringLiteral("7") << QStringLiteral("ERROR: deadlock detected") << Cause::Busy;
    // The same code 5 that means busy for SQLite is Other here, because native codes are read by
    // the dialect's rules.
    QTest::newRow("a number SQLite would call busy")
        << odbc << QStringLiteral("5") << QStringLiteral("ERROR: relation \"x\" does not exist") << Cause::Other;
    // clang-format on
}

void TestConnection::engineCause()
{
    QFETCH(QString, dialect);
    QFETCH(QString, nativeCode);
    QFETCH(QString, text);
    QFETCH(DatabaseError::Cause, cause);
    // The leading :: calls the free function engineCause, not this class's slot of the same name;
    // QSqlError takes driver text, database text, type and native code in that order.
    QCOMPARE(::engineCause(QSqlError(QStringLiteral("driver text"), text, QSqlError::StatementError, nativeCode),
                           sqlDialectNamed(dialect)),
             cause);
}

void TestConnection::dialectOfTheConnection_data()
{
    // addEngineRows supplies the engine column fetched below.
    TestDatabases::addEngineRows();
}

// The connection's dialect is the engine's, and its statement of the server's time reads it;
// an SQLite file has none, its clock is the local one.
void TestConnection::dialectOfTheConnection()
{
    QFETCH(QString, engine);
    SKIP_UNLESS_AVAILABLE(engine);
    TestDatabases databases;
    Connection connection(QStringLiteral("dialect"));
    // fresh gives a connection string for a new database on that engine.
    connection.setConnectionString(databases.fresh(engine));
    const SqlDialect& dialect = connection.dialect();
    QVERIFY(dialect == sqlDialectNamed(engine));
    QCOMPARE(dialect.name(), engine);
    // Only SQLite has a row id column name; the other engines give an empty one.
    QCOMPARE(dialect.rowIdColumn().isEmpty(), engine != QLatin1String("sqlite"));
    const QString now = dialect.currentTimeStatement();
    QCOMPARE(now.isEmpty(), engine == QLatin1String("sqlite"));
    if (!now.isEmpty()) {
        QSqlQuery query(connection.database());
        // The statement must return a row whose first value converts to a valid date and time.
        QVERIFY2(query.exec(now) && query.next(), qPrintable(query.lastError().text()));
        QVERIFY2(query.value(0).toDateTime().isValid(), qPrintable(query.value(0).toString()));
    }
}

void TestConnection::unknownDialectName()
{
    // An unknown name throws, and the message lists the three dialect names that are known.
    QCOMPARE(errorText([] { sqlDialectNamed(QStringLiteral("oracle")); }),
             QStringLiteral("Unknown SQL dialect 'oracle' (sqlite, postgresql, sqlserver)"));
}

// Creates a core application without a GUI and runs every test slot in order.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
