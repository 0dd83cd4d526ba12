// The import of the fixture Access files into a new SQLite file and into the test server's
// PostgreSQL: exactly the file's rows in every table, the checks it reports, and all or nothing
// when it is refused or fails.
#include "AccessFixtures.h"
#include "AccessImport.h"
#include "AlteredAccessReader.h"
#include "ErrorText.h"
#include "OtherProgram.h"
#include "TableChecksum.h"
#include "TestDatabases.h"

#include <QDir>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Lets AccessRow be a column of QTest data rows.
Q_DECLARE_METATYPE(AccessRow)

namespace {

// The rows of a target table in insertion order, as the fixture's types read them.
QList<AccessRow> targetRows(OtherProgram& target, const QString& table, const QJsonObject& expected)
{
    // columns and types are parallel arrays of the fixture's expected table: type i picks how
    // column i is turned into an AccessRow value.
    QStringList columns;
    for (const QJsonValue& column : expected.value(u"columns"_s).toArray())
        columns.append(column.toString());
    const QJsonArray types = expected.value(u"types"_s).toArray();
    // Ordered by id so that row n compares with the fixture's row n.
    QSqlQuery query = target.run(u"SELECT %1 FROM %2 ORDER BY id"_s.arg(columns.join(u", "_s), table));
    QList<AccessRow> rows;
    while (query.next()) {
        AccessRow row;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = query.value(i);
            const QString type = types.at(i).toString();
            // NULL is tested first and becomes monostate, whatever the column's type.
            if (query.isNull(i))
                row.emplace_back(std::monostate());
            else if (type == "boolean"_L1)
                row.emplace_back(value.typeId() == QMetaType::Bool ? value.toBool() : value.toString() == "1"_L1);
            else if (type == "integer"_L1)
                row.emplace_back(value.toLongLong());
            else if (type == "float"_L1)
                row.emplace_back(value.toDouble());
            else
                row.emplace_back(value.toString());
        }
        rows.append(row);
    }
    return rows;
}

qint64 countRows(OtherProgram& target, const QString& table)
{
    QSqlQuery query = target.run(u"SELECT count(*) FROM %1"_s.arg(table));
    // count(*) gives one row; next moves onto it before it is read.
    query.next();
    return query.value(0).toLongLong();
}

QString dataSource()
{
    // The data source of the server target; refusedServerTables puts the same text into the errors
    // it expects.
    return qEnvironmentVariable("PUNCHCLOCK_TEST_DSN");
}

} // namespace

class TestAccessImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checksumText_data()
    {
        QTest::addColumn<AccessRow>("row");
        QTest::addColumn<QByteArray>("text");
        // Wraps one double as a row, so each row below checks one number.
        const auto number = [](double value) { return AccessRow{value}; };
        QTest::newRow("whole") << number(8.0) << QByteArray("[8.0]");
        // The shortest text that reads back as the same double: 4/3 needs 17 digits.
        QTest::newRow("shortest") << number(4.0 / 3) << QByteArray("[1.3333333333333333]");
        // Whole numbers keep ".0", and negative zero keeps its sign.
        QTest::newRow("negative zero") << number(-0.0) << QByteArray("[-0.0]");
        QTest::newRow("small, positional") << number(0.0001) << QByteArray("[0.0001]");
        // Below 0.0001 the text changes to an exponent with at least two digits, so 1.5e-5 is
        // written 1.5e-05.
        QTest::newRow("small, exponent") << number(1.5e-5) << QByteArray("[1.5e-05]");
        QTest::newRow("16 digits, positional") << number(1234567890123456.0) << QByteArray("[1234567890123456.0]");
        // Sixteen integer digits are still positional; from 1e16 on the exponent form is used.
        QTest::newRow("large, exponent") << number(1e16) << QByteArray("[1e+16]");
        QTest::newRow("large, digits") << number(123456789012345680.0) << QByteArray("[1.2345678901234568e+17]");
        QTest::newRow("smallest") << number(5e-324) << QByteArray("[5e-324]");
        // NULL, both booleans, a 64-bit integer and an empty string, in their JSON forms.
        QTest::newRow("values") << AccessRow{std::monostate(), true, false, qint64(-2147483648), u""_s}
                                << QByteArray("[null,true,false,-2147483648,\"\"]");
        QTest::newRow("escapes") << AccessRow{u"O'B \"q\" \\ \t\n\x01 王𠀋"_s}
                                 << QByteArray("[\"O'B \\\"q\\\" \\\\ \\t\\n\\u0001 ") + u"王𠀋"_s.toUtf8() + "\"]";
    }

    // The row texts that the checksum hashes, as Python's json.dumps writes them.
    void checksumText()
    {
        QFETCH(AccessRow, row);
        QFETCH(QByteArray, text);
        QCOMPARE(checksumRowText(row), text);
    }

    // One data row per engine from TestDatabases::addEngineRows.
    void exactRows_data() { addTargetEngines(); }

    // Table by table the rows of the file, the column the punch clock does not know included,
    // and the checks say so with the fixture's checksums.
    void exactRows()
    {
        QFETCH(QString, engine);
        SKIP_UNLESS_AVAILABLE(engine);
        QTemporaryDir folder;
        const auto [target, connectionString] = freshTarget(engine, folder);
        // The fixture's clock table has a note column that the punch clock does not know; the
        // server's fresh clock table must be given it, while the SQLite target is made by the
        // import itself.
        if (engine != "sqlite"_L1)
            OtherProgram(connectionString).run(u"ALTER TABLE clock ADD COLUMN note varchar(100)"_s);
        // One entry per progress call: the table, the rows done and the rows expected.
        QList<std::tuple<QString, qint64, qint64>> progress;
        const AccessImport::Result result = AccessImport::run(AccessFixtures::path(u"basedb.mdb"_s), target,
                                                              [&](const QString& table, qint64 done, qint64 expected) {
                                                                  progress.append({table, done, expected});
                                                              });
        QVERIFY(result.allEqual());
        QCOMPARE(progress.size(), 5); // every table is shorter than a progress step
        if (engine == "sqlite"_L1)    // the temporary file took the target's name
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"basedb.mdb"_s});

        OtherProgram imported(connectionString);
        for (qsizetype i = 0; i < result.tables.size(); ++i) {
            const AccessImport::TableCheck& check = result.tables.at(i);
            const QJsonObject expected = AccessFixtures::expectedTable(u"basedb.expected.json"_s, check.table);
            // The checks come in the order of AccessImport::tableNames.
            QCOMPARE(check.table, AccessImport::tableNames().at(i));
            QCOMPARE(check.sourceRows, expected.value(u"row_count"_s).toInteger());
            QCOMPARE(check.targetSha256, expected.value(u"sha256"_s).toString());
            // With one progress call per table, that call reports all the source rows done.
            QCOMPARE(progress.at(i), std::make_tuple(check.table, check.sourceRows, check.sourceRows));
            const QList<AccessRow> rows = targetRows(imported, check.table, expected);
            const QList<AccessRow> expectedRows = AccessFixtures::expectedRows(expected);
            QCOMPARE(rows.size(), expectedRows.size());
            // Row by row, so that a failure names the table and the 1-based row with both rows
            // written out.
            for (qsizetype row = 0; row < rows.size(); ++row)
                QVERIFY2(rows.at(row) == expectedRows.at(row),
                         qPrintable(u"%1 row %2: %3\nexpected %4"_s.arg(check.table)
                                        .arg(row + 1)
                                        .arg(AccessFixtures::describe(rows.at(row)),
                                             AccessFixtures::describe(expectedRows.at(row)))));
        }
    }

    void mediumFile_data() { addTargetEngines(); }

    // 18,000 rows: every table's count and checksum.
    void mediumFile()
    {
        QFETCH(QString, engine);
        SKIP_UNLESS_AVAILABLE(engine);
        QTemporaryDir folder;
        const AccessImport::Result result =
            AccessImport::run(AccessFixtures::path(u"basedb-medium.mdb"_s), freshTarget(engine, folder).first);
        QVERIFY(result.allEqual());
        // Five tables, each checked by count and checksum only.
        QCOMPARE(result.tables.size(), 5);
        for (const AccessImport::TableCheck& check : result.tables) {
            const QJsonObject expected = AccessFixtures::expectedTable(u"basedb-medium.expected.json"_s, check.table);
            QCOMPARE(check.targetRows, expected.value(u"row_count"_s).toInteger());
            QCOMPARE(check.targetSha256, expected.value(u"sha256"_s).toString());
        }
    }

    void brokenFilesLeaveNoTarget_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // The message gives the file's size and the page size it must be a whole number of.
        QTest::newRow("cut short") << u"basedb-truncated.mdb"_s
                                   << u"is cut short: its 96256 bytes are not a whole number of the 4096-byte pages "
                                      "of an Access database"_s;
        QTest::newRow("empty") << u"basedb-empty.mdb"_s << u"is empty (0 bytes): it holds no Access database"_s;
    }

    void brokenFilesLeaveNoTarget()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString path = AccessFixtures::path(file);
        QCOMPARE(errorText([&] {
                     AccessImport::run(path, AccessImport::Target::sqliteFile(folder.filePath(u"basedb.mdb"_s)));
                 }),
                 u"'%1' %2"_s.arg(path, reason));
        // Hidden files are listed too: neither the target nor any temporary file is left.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void refusedFileTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");     // empty: the whole table is missing
        QTest::addColumn<QString>("accessType"); // empty: the column is missing
        QTest::addColumn<QString>("error");      // %1: the file
        QTest::newRow("a table missing") << u"pres_sys"_s << QString() << QString()
                                         << u"'%1' has no table pres_sys, which the punch clock needs"_s;
        QTest::newRow("a column missing")
            << u"clock"_s << u"clock_emp"_s << QString()
            << u"'%1': table clock has no column clock_emp, which the punch clock needs"_s;
        QTest::newRow("a Memo column of the site's own")
            << u"clock"_s << u"note"_s << u"Memo"_s
            << u"'%1' has the column clock.note of the Access type Memo, which the import does not carry over"_s;
        QTest::newRow("a Date/Time column the punch clock reads")
            << u"clock"_s << u"clock_dat1"_s << u"Date/Time"_s
            << u"'%1' has the column clock.clock_dat1 of the Access type Date/Time, which the import does not "
               "carry over"_s;
    }

    // A table or a column the punch clock needs and the file lacks, or a column whose kind the
    // tables do not hold, is named; nothing is made.
    void refusedFileTables()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, accessType);
        QFETCH(QString, error);
        const QString path = AccessFixtures::path(u"basedb.mdb"_s);
        // Reads the fixture as the data row says: the table missing when column is empty, the
        // column missing when accessType is empty, else the column given that Access type.
        const AlteredAccessReader reader(path, table, column, accessType);
        QTemporaryDir folder;
        QString text;
        // An import that throws nothing leaves text empty, and the comparison below fails.
        try {
            AccessImport::run(reader, AccessImport::Target::sqliteFile(folder.filePath(u"basedb.mdb"_s)));
        } catch (const AccessImport::Error& e) {
            text = QString::fromUtf8(e.what());
            // The error names the table that was refused.
            QCOMPARE(e.table(), table);
        }
        QCOMPARE(text, error.arg(path));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A file that exists is no new file: refused and left as it was.
    void existingSqliteFileIsRefused()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"basedb.mdb"_s);
        // The file exists before the import, and its bytes are kept to be compared afterwards.
        TestDatabases::createSqlite(path, true);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QCOMPARE(errorText([&] {
                     AccessImport::run(AccessFixtures::path(u"basedb.mdb"_s), AccessImport::Target::sqliteFile(path));
                 }),
                 u"'%1' exists already; the import makes a new file"_s.arg(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte as before.
        QCOMPARE(file.readAll(), before);
        // No other file, temporary or partial, is left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"basedb.mdb"_s});
    }

    void refusedServerTables_data()
    {
        QTest::addColumn<bool>("demoRows");
        QTest::addColumn<QString>("change"); // a statement run on the fresh tables
        QTest::addColumn<QString>("error");  // %1: the data source
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("row");
        // Fresh tables without a note column: the import refuses before it writes anything, and no
        // row is named (0).
        QTest::newRow("a column of the file missing")
            << false << QString()
            << u"Table clock of the data source %1 has no column note, which the Access file has; add it first"_s
            << u"clock"_s << qint64(0);
        // The demo rows fill the tables, and the note column is added so that the missing column
        // is not what stops the import; employee is named, with its 4 rows.
        QTest::newRow("a table not empty")
            << true << u"ALTER TABLE clock ADD COLUMN note varchar(100)"_s
            << u"Table employee of the data source %1 holds 4 rows; the import fills empty tables only"_s
            << u"employee"_s << qint64(0);
        // The fifth row of clock has the first note longer than five characters.
        QTest::newRow("a row the server refuses")
            << false << u"ALTER TABLE clock ADD COLUMN note varchar(5)"_s
            << u"clock, row 5: ERROR: value too long for type character varying(5);\nError while executing the query"_s
            << u"clock"_s << qint64(5);
    }

    // Refused or failed, the server's tables are left as they were, the table and the row named.
    void refusedServerTables()
    {
        QFETCH(bool, demoRows);
        QFETCH(QString, change);
        QFETCH(QString, error);
        QFETCH(QString, table);
        QFETCH(qint64, row);
        SKIP_UNLESS_AVAILABLE(u"postgresql"_s);
        // The demo rows are loaded only when the data row asks for them.
        const QString connectionString = databases_.fresh(u"postgresql"_s, demoRows);
        OtherProgram server(connectionString);
        if (!change.isEmpty())
            server.run(change);
        // Every table's rows before the import, to prove it changed none.
        QStringList before;
        for (const QString& name : AccessImport::tableNames())
            before += server.rows(u"SELECT * FROM %1 ORDER BY id"_s.arg(name));

        QString text;
        try {
            AccessImport::run(AccessFixtures::path(u"basedb.mdb"_s), AccessImport::Target::dataSource(dataSource()));
        } catch (const AccessImport::Error& e) {
            text = QString::fromUtf8(e.what());
            QCOMPARE(e.table(), table);
            QCOMPARE(e.row(), row);
        }
        // Only messages with a %1 get the data source filled in.
        QCOMPARE(text, error.contains("%1"_L1) ? error.arg(dataSource()) : error);
        QStringList after;
        for (const QString& name : AccessImport::tableNames())
            after += server.rows(u"SELECT * FROM %1 ORDER BY id"_s.arg(name));
        QCOMPARE(after, before);
        // clock stays empty even though the server refused only row 5: the four rows before it are
        // not kept.
        QCOMPARE(countRows(server, u"clock"_s), 0);
    }

private:
    // Gives exactRows and mediumFile the same engine rows.
    static void addTargetEngines() { TestDatabases::addEngineRows(); }

    // The import's target on the engine, made anew (a new SQLite file in `folder`, or the test
    // server's database with its tables fresh), with the connection string that reads it.
    std::pair<AccessImport::Target, QString> freshTarget(const QString& engine, const QTemporaryDir& folder)
    {
        // A SQLite target is a file named basedb.mdb in folder, read back through a Jet OLE DB
        // connection string; exactRows expects this name to be the only file left.
        if (engine == "sqlite"_L1) {
            const QString path = folder.filePath(u"basedb.mdb"_s);
            return {AccessImport::Target::sqliteFile(path),
                    u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1"_s.arg(path)};
        }
        // A server target is written through the DSN, while the test reads it back with the
        // connection string of the engine's fresh database.
        return {AccessImport::Target::dataSource(dataSource()), databases_.fresh(engine)};
    }

    // The test databases the tests of this class use through freshTarget and refusedServerTables.
    TestDatabases databases_;
};

QTEST_GUILESS_MAIN(TestAccessImport)
#include "tst_access_import.moc"
