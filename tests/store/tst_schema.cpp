// The five tables on both engines, read and written through queries that declare every column
// the schema scripts define, and the tool that creates a database.
#include "Connection.h"
#include "OtherProgram.h"
#include "RecordQuery.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QtTest>

namespace {

// Each engine name is also the name of its schema script, the argument to SKIP_UNLESS_AVAILABLE
// and the argument to TestDatabases::fresh.
const QStringList engines{QStringLiteral("sqlite"), QStringLiteral("postgresql")};

// One CREATE TABLE of a schema script, with one field per column line in script order, so
// fields.at(i) is meant to match the i-th column of SELECT *.
struct Table {
    QString name;
    FieldDefs fields;
};

// The field a query declares for a column of the given SQL type.
FieldDef fieldFor(const QString& name, const QString& sqlType)
{
    // The type is lowercased first, so "NVARCHAR(40)" and "varchar(40)" both match the text
    // pattern and give a text field of width 40.
    const QString type = sqlType.toLower();
    static const QRegularExpression text(QStringLiteral("^n?varchar\\((\\d+)\\)$"));
    if (const QRegularExpressionMatch match = text.match(type); match.hasMatch())
        return textField(name, match.captured(1).toInt());
    // These are prefix checks, so "int", "integer" and "serial" all give an integer field.
    if (type.startsWith(QLatin1String("int")) || type.startsWith(QLatin1String("serial")))
        return integerField(name);
    if (type == QLatin1String("boolean") || type == QLatin1String("bit"))
        return booleanField(name);
    if (type == QLatin1String("float") || type == QLatin1String("double precision"))
        return floatField(name);
    // An unknown type fails the running test, so a script with a new column type cannot pass
    // unnoticed; the empty field returned after it only satisfies the return type.
    QTest::qFail(qPrintable(QStringLiteral("no field type for the SQL type '%1'").arg(sqlType)), __FILE__, __LINE__);
    return {};
}

// The tables that the engine's schema script creates, with a field for each column.
QList<Table> schemaTables(const QString& dialect)
{
    // The script is chosen by dialect; for example, "sqlite" reads store/schema/sqlite.sql under
    // the source directory.
    QFile script(QStringLiteral(PUNCHCLOCK_SOURCE_DIR "/store/schema/%1.sql").arg(dialect));
    if (!script.open(QIODevice::ReadOnly)) {
        QTest::qFail(qPrintable(script.fileName() + QStringLiteral(" is missing")), __FILE__, __LINE__);
        return {};
    }
    // The body is matched lazily across lines up to the first newline followed by ")", so a
    // table's closing bracket must start its own line.
    static const QRegularExpression createTable(QStringLiteral("CREATE TABLE (\\w+) \\((.*?)\\n\\)"),
                                                QRegularExpression::DotMatchesEverythingOption);
    // The type capture is lazy, so for "  id integer primary key," it holds only "integer"; the
    // key or identity clause and the trailing comma stay outside it. Lines of any other shape add
    // no field.
    static const QRegularExpression column(QStringLiteral("^\\s*(\\w+)\\s+(.*?)(\\s+primary key|\\s+identity.*)?,?$"));
    QList<Table> tables;
    const QString text = QString::fromUtf8(script.readAll());
    for (const QRegularExpressionMatch& match : createTable.globalMatch(text)) {
        Table table{match.captured(1), {}};
        for (const QString& line : match.captured(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch columnMatch = column.match(line);
            if (columnMatch.hasMatch())
                table.fields.append(fieldFor(columnMatch.captured(1), columnMatch.captured(2)));
        }
        tables.append(table);
    }
    return tables;
}

// Flattens the tables to one "table.field type width" line per field, so two schemas compare as
// one string and a failure shows the differing lines; tables and columns must be in the same order
// in both scripts.
QString describe(const QList<Table>& tables)
{
    QStringList lines;
    for (const Table& table : tables) {
        for (const FieldDef& field : table.fields)
            lines.append(
                QStringLiteral("%1.%2 %3 %4").arg(table.name, field.name).arg(int(field.type)).arg(field.width));
    }
    return lines.join(QLatin1Char('\n'));
}

// A value for the field, different for each field of a table, as the field shows it.
QString sampleValue(const FieldDef& field, int index)
{
    switch (field.type) {
    case FieldType::Text:
        // A text value starts with a non-Latin character and a single quote, which tests encoding
        // and quoting, then takes the field name so each column differs. It is cut to the field's
        // width; for example, width 3 and "emp_no" give "王'e".
        return (QStringLiteral("王'") + field.name).left(field.width);
    case FieldType::Integer:
        // Index 1 gives "2"; columns start at index 1 in the tests, so no two columns share a
        // value.
        return QString::number(index + 1);
    case FieldType::Float:
        // Index 1 gives "1.25"; a quarter is exact in binary, so the value can come back as the
        // same string.
        return QString::number(index + 0.25);
    case FieldType::Boolean:
        // Odd indexes give "True" and even indexes give "False", the strings a boolean field is
        // expected to show.
        return index % 2 ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

} // namespace

// Each test gets its own fresh database from databases_, and tests whose engine is unavailable are
// skipped.
class TestSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scriptsAgree_data();
    void scriptsAgree();
    void tables_data();
    void tables();
    void demoRows_data();
    void demoRows();
    void createdbTool();
    void addIndexesTool_data();
    void addIndexesTool();

private:
    // Supplies the connection string of a fresh database per call; the tests that expect demo rows
    // pass true as the second argument.
    TestDatabases databases_;
};

void TestSchema::scriptsAgree_data()
{
    QTest::addColumn<QString>("dialect");
    // SQLite is left out because it is the reference that each of these scripts is compared with.
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
    QTest::newRow("sqlserver") << QStringLiteral("sqlserver");
}

// Every engine's script makes the same columns with the same kinds of values as SQLite's.
void TestSchema::scriptsAgree()
{
    QFETCH(QString, dialect);
    const QList<Table> sqlite = schemaTables(QStringLiteral("sqlite"));
    // Pinning the reference at five tables keeps a missing or unparsed script from matching an
    // equally empty one.
    QCOMPARE(sqlite.size(), 5);
    // Columns are compared by field type and width, not by SQL spelling, so "nvarchar(20)" and
    // "varchar(20)" agree.
    QCOMPARE(describe(schemaTables(dialect)), describe(sqlite));
}

void TestSchema::tables_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("table");
    for (const QString& engine : engines) {
        // Rows carry only the table's index, and tables() parses the script again, so both parses
        // must give the same order. Row names look like "sqlite/employee".
        const QList<Table> tables = schemaTables(engine);
        for (int i = 0; i < tables.size(); ++i)
            QTest::newRow(qPrintable(engine + QLatin1Char('/') + tables.at(i).name)) << engine << i;
    }
}

// A query that declares all the columns opens without a type error; every column takes a value
// and gives it back.
void TestSchema::tables()
{
    QFETCH(QString, engine);
    QFETCH(int, table);
    SKIP_UNLESS_AVAILABLE(engine);
    const Table definition = schemaTables(engine).at(table);
    Connection connection(QStringLiteral("test"));
    // A fresh database per row means the row posted below is the only one read back.
    connection.setConnectionString(databases_.fresh(engine));

    RecordQuery writer(definition.name, connection, RecordQuery::WriteMode::Immediate, definition.fields);
    writer.sql() << QStringLiteral("SELECT * FROM %1").arg(definition.name);
    QVERIFY_THROWS_NO_EXCEPTION(writer.open());
    writer.append();
    // Column 0 is not set; it is expected to be the id the database generates, which is checked on
    // read.
    for (int i = 1; i < writer.fieldCount(); ++i)
        writer.field(i).setAsString(sampleValue(definition.fields.at(i), i));
    QVERIFY_THROWS_NO_EXCEPTION(writer.post());

    RecordQuery reader(definition.name, connection, RecordQuery::WriteMode::Immediate, definition.fields);
    reader.sql() << QStringLiteral("SELECT * FROM %1").arg(definition.name);
    reader.open();
    // Exactly one row is expected, because the database was empty before the post.
    QCOMPARE(reader.rowCount(), 1);
    QCOMPARE(reader.field(0).name(), QStringLiteral("id"));
    QVERIFY(!reader.field(0).isNull());
    for (int i = 1; i < reader.fieldCount(); ++i)
        QCOMPARE(reader.field(i).asString(), sampleValue(definition.fields.at(i), i));
}

void TestSchema::demoRows_data()
{
    QTest::addColumn<QString>("engine");
    for (const QString& engine : engines)
        QTest::newRow(qPrintable(engine)) << engine;
}

void TestSchema::demoRows()
{
    QFETCH(QString, engine);
    SKIP_UNLESS_AVAILABLE(engine);
    Connection connection(QStringLiteral("test"));
    connection.setConnectionString(databases_.fresh(engine, true));
    // Only the three columns checked are declared, although the query selects all of them.
    RecordQuery employees(QStringLiteral("employees"), connection, RecordQuery::WriteMode::Immediate,
                          {textField(QStringLiteral("emp_no")), textField(QStringLiteral("emp_name")),
                           textField(QStringLiteral("clock_no"))});
    employees.sql() << QStringLiteral("SELECT * FROM employee ORDER BY emp_no");
    employees.open();
    QCOMPARE(employees.rowCount(), 4);
    // These checks read the row the query stands on after open, which is the first row in emp_no
    // order.
    QCOMPARE(employees.fieldByName(QStringLiteral("emp_name")).asString(), QStringLiteral("王小明"));
    QCOMPARE(employees.fieldByName(QStringLiteral("clock_no")).asString(), QStringLiteral("1001"));
    RecordQuery shifts(QStringLiteral("shifts"), connection, RecordQuery::WriteMode::Immediate,
                       {textField(QStringLiteral("class_item")), floatField(QStringLiteral("hours"))});
    shifts.sql() << QStringLiteral("SELECT * FROM pres_sys");
    shifts.open();
    QCOMPARE(shifts.rowCount(), 1);
    QCOMPARE(shifts.fieldByName(QStringLiteral("class_item")).asString(), QStringLiteral("日班"));
    QCOMPARE(shifts.fieldByName(QStringLiteral("hours")).asFloat(), 8.0);
}

void TestSchema::createdbTool()
{
    // The relative "punch.db" passed to the tool and used in the connection string below resolves
    // inside this temporary directory.
    const TemporaryWorkingDirectory workingDir;
    const QString tool = QStringLiteral(PUNCHCLOCK_BINARY_DIR "/app/punchclock-createdb");
    // Both runs use this lambda; it is true only if the tool finished within 60 seconds without
    // crashing, and the exit code is checked separately.
    const auto run = [&](QProcess& process) {
        process.start(tool, {QStringLiteral("--demo"), QStringLiteral("sqlite"), QStringLiteral("punch.db")});
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    };

    QProcess create;
    QVERIFY(run(create));
    QCOMPARE(create.readAllStandardError(), QByteArray());
    QCOMPARE(create.exitCode(), 0);
    QFile file(workingDir.filePath(QStringLiteral("punch.db")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are kept so that the refused second run can be shown to leave the file byte for
    // byte as it was.
    const QByteArray created = file.readAll();
    file.close();

    // An existing file is refused and left as it was.
    QProcess again;
    QVERIFY(run(again));
    QCOMPARE(again.exitCode(), 1);
    // The message is compared exactly, including its trailing newline.
    QCOMPARE(again.readAllStandardError(), QByteArrayLiteral("punch.db exists already\n"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), created);
    file.close();

    Connection connection(QStringLiteral("test"));
    connection.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=punch.db"));
    RecordQuery employees(QStringLiteral("employees"), connection, RecordQuery::WriteMode::Immediate,
                          {textField(QStringLiteral("emp_name"))});
    employees.sql() << QStringLiteral("SELECT * FROM employee ORDER BY emp_no");
    employees.open();
    QCOMPARE(employees.rowCount(), 4);
    QCOMPARE(employees.fieldByName(QStringLiteral("emp_name")).asString(), QStringLiteral("王小明"));
}

void TestSchema::addIndexesTool_data()
{
    QTest::addColumn<QString>("engine");
    // Each query lists index names in sorted order; on PostgreSQL, names ending in "_pkey" are
    // excluded, so both engines list only the indexes compared below.
    QTest::addColumn<QString>("indexList");
    QTest::newRow("sqlite") << QStringLiteral("sqlite")
                            << QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name");
    QTest::newRow("postgresql") << QStringLiteral("postgresql")
                                << QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = 'public' "
                                                  "AND indexname NOT LIKE '%_pkey' ORDER BY indexname");
}

// A database as an existing site has it, without the schema's indexes but with one of its own
// that serves the day search: the tool adds the five missing indexes and keeps the site's, and
// a second run adds nothing. Tables and rows stay as they were.
void TestSchema::addIndexesTool()
{
    QFETCH(QString, engine);
    QFETCH(QString, indexList);
    SKIP_UNLESS_AVAILABLE(engine);
    const QString connectionString = databases_.fresh(engine, true);
    const bool sqlite = engine == QLatin1String("sqlite");
    // For SQLite the tool gets the file path after "Data Source=" in the connection string;
    // otherwise it gets the data source named by PUNCHCLOCK_TEST_DSN, which must reach the same
    // database.
    const QString target = sqlite ? connectionString.section(QStringLiteral("Data Source="), 1)
                                  : qEnvironmentVariable("PUNCHCLOCK_TEST_DSN");
    OtherProgram site(connectionString);
    // Drops the schema's six indexes, so the database looks as a site's would before the tool
    // runs.
    for (const QString& index :
         {QStringLiteral("clock_emp_day"), QStringLiteral("clock_actual_day"), QStringLiteral("pre_over_emp_day"),
          QStringLiteral("pre_over_day"), QStringLiteral("ptemp_tag"), QStringLiteral("employee_no")})
        site.run(QStringLiteral("DROP INDEX ") + index);
    // site_day leads with clock_dat2, the only column of clock_actual_day, and the expected output
    // below counts it as that index.
    site.run(QStringLiteral("CREATE INDEX site_day ON clock (clock_dat2, clock_emp)"));
    // A row is inserted so the contents check also covers data, not only empty tables.
    site.run(QStringLiteral(
        "INSERT INTO clock (clock_emp, clock_dat1, clock_stime2) VALUES ('A001', '2024/05/03', '08:00')"));
    // For each table, the snapshot records a header line of column names from a query that returns
    // no rows, then every row in id order. Names are lowercased so differences in how engines case
    // them do not matter.
    const auto contents = [&site] {
        QStringList lines;
        for (const Table& table : schemaTables(QStringLiteral("sqlite"))) {
            QSqlQuery query = site.run(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table.name));
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns.append(query.record().fieldName(i).toLower());
            lines.append(table.name + QLatin1Char(':') + columns.join(QLatin1Char(',')));
            lines += site.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table.name));
        }
        return lines;
    };
    const QStringList before = contents();

    const auto run = [&target](QProcess& process) {
        process.start(QStringLiteral(PUNCHCLOCK_BINARY_DIR "/app/punchclock-createdb"),
                      {QStringLiteral("add-indexes"), target});
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    };
    QProcess first;
    QVERIFY(run(first));
    QCOMPARE(first.readAllStandardError(), QByteArray());
    QCOMPARE(first.exitCode(), 0);
    // One line is expected per schema index, in this order, with exactly five marked "added".
    QCOMPARE(QString::fromUtf8(first.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("clock_emp_day ON clock (clock_emp, clock_dat1): added"),
                          QStringLiteral("clock_actual_day ON clock (clock_dat2): present as site_day"),
                          QStringLiteral("pre_over_emp_day ON pre_over (pres_emp, pres_sdate): added"),
                          QStringLiteral("pre_over_day ON pre_over (pres_sdate): added"),
                          QStringLiteral("ptemp_tag ON ptemp (P00): added"),
                          QStringLiteral("employee_no ON employee (emp_no): added")}));
    // These names are sorted to match the ORDER BY of indexList; site_day is kept and
    // clock_actual_day is not created.
    const QStringList indexes{QStringLiteral("clock_emp_day"), QStringLiteral("employee_no"),
                              QStringLiteral("pre_over_day"),  QStringLiteral("pre_over_emp_day"),
                              QStringLiteral("ptemp_tag"),     QStringLiteral("site_day")};
    QCOMPARE(site.rows(indexList), indexes);
    // Adding indexes must leave every column and row unchanged.
    QCOMPARE(contents(), before);

    QProcess second;
    QVERIFY(run(second));
    QCOMPARE(second.exitCode(), 0);
    const QStringList again =
        QString::fromUtf8(second.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A second run reports all six indexes as present and adds none, which the unchanged index
    // list confirms.
    QCOMPARE(again.size(), 6);
    for (const QString& line : again)
        QVERIFY2(line.contains(QStringLiteral(": present as ")), qPrintable(line));
    QCOMPARE(site.rows(indexList), indexes);
    QCOMPARE(contents(), before);

    // Only for SQLite: a path that names no existing file is refused with exit code 1.
    if (sqlite) {
        const TemporaryWorkingDirectory workingDir;
        QProcess nowhere;
        nowhere.start(QStringLiteral(PUNCHCLOCK_BINARY_DIR "/app/punchclock-createdb"),
                      {QStringLiteral("add-indexes"), QStringLiteral("nowhere.db")});
        QVERIFY(nowhere.waitForFinished(60000));
        QCOMPARE(nowhere.exitCode(), 1);
        QCOMPARE(nowhere.readAllStandardError(),
                 QByteArrayLiteral("nowhere.db is neither a database file nor an ODBC data source\n"));
        // The refusal must not leave behind a new empty database file.
        QVERIFY(!QFileInfo::exists(workingDir.filePath(QStringLiteral("nowhere.db"))));
    }
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
