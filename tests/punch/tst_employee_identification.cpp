/*
 * Tests EmployeeIdentification on a SQLite file made fresh in a temporary working directory for
 * each test function. While the tested connection reads, OtherProgram uses its own connection to
 * insert, update and rename tables under it. init adds six employees: one without a card, one
 * whose number contains a quote, and two that share the number R1. The tests cover the order of
 * readEmployees, the outcome of identify for each number and card, the refusal texts, and that
 * identify checks the employee from the last lookUp of that number. They also cover the fallback
 * to the last-read list while the file is renamed away, the errors from a refused lookup, and the
 * use of the class on a worker thread.
 */
#include "Connection.h"
#include "DatabaseError.h"
#include "EmployeeIdentification.h"
#include "ErrorText.h"
#include "OtherProgram.h"
#include "TemporaryWorkingDirectory.h"
#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

// The identification of employees alone, on a real SQLite file that other programs change and
// take away under it.
class EmployeeIdentificationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TemporaryWorkingDirectory> workDir;
    // Returned by createSqlite and shared by OtherProgram, the tested connection and the worker
    // thread's own connection.
    QString connectionString;
    std::unique_ptr<OtherProgram> other;
    std::unique_ptr<Connection> connection;

    // Values are bound as parameters, so O'Neil's quote is stored as typed. An empty QVariant is
    // bound for a missing card or level.
    void addEmployee(const QString& number, const QString& name, const QVariant& card, const QVariant& level = {})
    {
        other->run(u"INSERT INTO employee (emp_no, emp_name, clock_no, pres_lv) VALUES (?, ?, ?, ?)"_s,
                   {number, name, card, level});
    }
    // This path is renamed away in databaseAway and must appear in its error text.
    QString databaseFile() const { return workDir->filePath(u"basedb.mdb"_s); }

    // Gives the names used in the outcome column of identify_data, with "passes" when there is no
    // refusal.
    static QString refusalName(const Identification& identification)
    {
        if (!identification.refusal)
            return u"passes"_s;
        switch (*identification.refusal) {
        case IdentificationRefusal::NoCard:
            return u"no card"_s;
        case IdentificationRefusal::NoEmployeeNumber:
            return u"no employee number"_s;
        case IdentificationRefusal::WrongCard:
            return u"wrong card"_s;
        }
        // Reached only for a value outside the three enumerators; the empty string matches no
        // outcome.
        return {};
    }

private Q_SLOTS:
    void init()
    {
        // A fresh directory and database each time keep renamed files and dropped columns from
        // reaching the next test.
        workDir = std::make_unique<TemporaryWorkingDirectory>();
        connectionString = TestDatabases::createSqlite(databaseFile());
        other = std::make_unique<OtherProgram>(connectionString);
        addEmployee(u"A002"_s, u"陳美玲"_s, u"Ab2"_s);
        addEmployee(u"A001"_s, u"王小明"_s, u"1001"_s, u"A"_s);
        // This employee has no card, so any card typed for A003 is refused as wrong.
        addEmployee(u"A003"_s, u"無卡"_s, QVariant());
        addEmployee(u"O'Neil"_s, u"Neil"_s, u"777"_s);
        addEmployee(u"R1"_s, u"first"_s, u"1"_s);
        // Two rows share R1; identify must use the first row inserted.
        addEmployee(u"R1"_s, u"second"_s, u"2"_s);
        // Opened after the rows exist, on its own connection name.
        connection = std::make_unique<Connection>(u"CUSConnection1"_s);
        connection->setConnectionString(connectionString);
    }
    void cleanup()
    {
        // Both connections go before the directory that holds their file.
        connection.reset();
        other.reset();
        workDir.reset();
    }

    void employeesInNumberOrder()
    {
        // The employee with an empty number comes first as an empty string, and R1 is listed twice
        // because duplicates are kept.
        addEmployee(QString(), u"no number"_s, u"5"_s);
        EmployeeIdentification identification(*connection);
        QCOMPARE(identification.readEmployees(),
                 (QStringList{u""_s, u"A001"_s, u"A002"_s, u"A003"_s, u"O'Neil"_s, u"R1"_s, u"R1"_s}));
    }

    void identify_data()
    {
        // clang-format off
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("name");
        // An empty card is refused before the number is checked, so both empty gives "no card" and
        // not "no employee number".
        QTest::newRow("both empty") << "" << "" << "no card" << "";
        QTest::newRow("card without a number") << "" << "1001" << "no employee number" << "";
        QTest::newRow("number without a card") << "A001" << "" << "no card" << "";
        QTest::newRow("the employee's card") << "A001" << "1001" << "passes" << "王小明";
        QTest::newRow("another's card") << "A001" << "Ab2" << "wrong card" << "王小明";
        // Cards are compared exactly: case, a trailing blank or a card of blanks all refuse.
        QTest::newRow("card differs in case") << "A002" << "ab2" << "wrong card" << "陳美玲";
        QTest::newRow("card with a trailing blank") << "A002" << "Ab2 " << "wrong card" << "陳美玲";
        QTest::newRow("card of blanks") << "A001" << "   " << "wrong card" << "王小明";
        QTest::newRow("employee without a card") << "A003" << "x" << "wrong card" << "無卡";
        // An unknown number still yields an employee, with an empty name, and the card is refused.
        QTest::newRow("unknown employee") << "Q77" << "1001" << "wrong card" << "";
        // The quoted text is matched as a literal number and finds nobody.
        QTest::newRow("quote that would widen the lookup") << "x' or '1'='1" << "1001" << "wrong card" << "";
        QTest::newRow("number with a quote") << "O'Neil" << "777" << "passes" << "Neil";
        QTest::newRow("repeated number: the first row") << "R1" << "1" << "passes" << "first";
        // clang-format on
    }
    void identify()
    {
        QFETCH(QString, number);
        QFETCH(QString, card);
        QFETCH(QString, outcome);
        QFETCH(QString, name);
        EmployeeIdentification identification(*connection);
        const Identification identified = identification.identify(number, card);
        QCOMPARE(refusalName(identified), outcome);
        // An employee value exists exactly when both inputs are non-empty, whether or not the
        // number is known.
        QCOMPARE(identified.employee.has_value(), !number.isEmpty() && !card.isEmpty());
        if (identified.employee)
            QCOMPARE(identified.employee->name, name);
    }

    void refusalMessages()
    {
        QCOMPARE(refusalMessage(IdentificationRefusal::NoCard), u"請選擇輸入卡號！"_s);
        QCOMPARE(refusalMessage(IdentificationRefusal::NoEmployeeNumber), u"請選擇員工編號！"_s);
        QCOMPARE(refusalMessage(IdentificationRefusal::WrongCard), u"卡號有誤！請重新輸入刷卡卡號！"_s);
    }

    // The punch checks the card of the employee as his lookup found him: a card changed since
    // counts from the next lookup on.
    void theEmployeeIsTheOneOfTheLookup()
    {
        EmployeeIdentification identification(*connection);
        // The level comes from pres_lv, as inserted in init.
        const std::optional<Employee> found = identification.lookUp(u"A001"_s);
        QVERIFY(found);
        QCOMPARE(found->number, u"A001"_s);
        QCOMPARE(found->overtimeLevel, u"A"_s);
        // The card changes after the lookup, and the old card 1001 still passes because identify
        // checks the looked-up employee.
        other->run(u"UPDATE employee SET clock_no = '9999' WHERE emp_no = 'A001'"_s);
        QVERIFY(!identification.identify(u"A001"_s, u"1001"_s).refusal);

        // A new lookup reads card 9999, so 1001 is refused from then on.
        identification.lookUp(u"A001"_s);
        QCOMPARE(refusalName(identification.identify(u"A001"_s, u"1001"_s)), u"wrong card"_s);
        QVERIFY(!identification.identify(u"A001"_s, u"9999"_s).refusal);
        // Another number than the one looked up is looked up by the punch.
        QCOMPARE(identification.identify(u"A002"_s, u"Ab2"_s).employee->name, u"陳美玲"_s);
    }

    // While the database file is away, employees are identified by the list as last read: the
    // list of all of them, and each one looked up since.
    void databaseAway()
    {
        EmployeeIdentification identification(*connection);
        // Fills the list used while the file is away; N1, added afterwards, becomes known only
        // through its own lookup below.
        identification.readEmployees();
        addEmployee(u"N1"_s, u"新人"_s, u"31"_s, u"B"_s);
        QCOMPARE(identification.lookUp(u"N1"_s)->name, u"新人"_s);
        const QString away = workDir->filePath(u"away.mdb"_s);
        // With the file renamed, reads from the database fail.
        QVERIFY(QFile::rename(databaseFile(), away));

        QCOMPARE(identification.lookUp(u"A001"_s)->name, u"王小明"_s);
        // The beginning of a number being typed is no employee, and no error either.
        QVERIFY(!identification.lookUp(u"A00"_s));
        QCOMPARE(identification.lookUp(u"N1"_s)->overtimeLevel, u"B"_s);

        // N1 passes from its cached lookup, and A002 is refused from the list read earlier.
        QVERIFY(!identification.identify(u"N1"_s, u"31"_s).refusal);
        QCOMPARE(refusalName(identification.identify(u"A002"_s, u"1001"_s)), u"wrong card"_s);
        // A number never read cannot be identified: the punch hears why.
        identification.lookUp(u"Z9"_s);
        try {
            identification.identify(u"Z9"_s, u"1"_s);
            QFAIL("an employee never read was identified while the database was away");
        } catch (const DatabaseError& error) {
            QVERIFY(error.isOutage());
            QCOMPARE(QString::fromUtf8(error.what()),
                     u"Could not find file '%1'."_s.arg(QDir::toNativeSeparators(databaseFile())));
        }

        // With the file back and Z9 inserted, identify looks Z9 up again and finds it.
        QVERIFY(QFile::rename(away, databaseFile()));
        addEmployee(u"Z9"_s, u"回來"_s, u"1"_s);
        QCOMPARE(identification.identify(u"Z9"_s, u"1"_s).employee->name, u"回來"_s);
    }

    // A lookup that the database refuses says why, and the punch looks the employee up again.
    void failedLookupIsDoneAgainByThePunch()
    {
        EmployeeIdentification identification(*connection);
        QCOMPARE(identification.lookUp(u"A001"_s)->name, u"王小明"_s);
        // Renaming the table makes the lookup throw, and errorText captures its message.
        other->run(u"ALTER TABLE employee RENAME TO employee_away"_s);
        const QString refused = errorText([&] { identification.lookUp(u"A002"_s); });
        QVERIFY2(refused.contains(u"employee"_s), qPrintable(refused));
        // identify repeats the failed lookup and throws the same text.
        QCOMPARE(errorText([&] { identification.identify(u"A002"_s, u"Ab2"_s); }), refused);

        other->run(u"ALTER TABLE employee_away RENAME TO employee"_s);
        // Once the table is back, the same identify succeeds because it looks the employee up
        // again.
        const Identification identified = identification.identify(u"A002"_s, u"Ab2"_s);
        QVERIFY(!identified.refusal);
        QCOMPARE(identified.employee->number, u"A002"_s);
    }

    void missingColumnNamesTheQuery()
    {
        other->run(u"ALTER TABLE employee DROP COLUMN pres_lv"_s);
        EmployeeIdentification identification(*connection);
        // The error names the query and the missing field.
        QCOMPARE(errorText([&] { identification.lookUp(u"A001"_s); }), u"emp_ADOQ: Field 'pres_lv' not found"_s);
    }

    // Identification needs no GUI thread: a thread with a connection of its own identifies.
    void onAThreadOfItsOwn()
    {
        QString name;
        QString failure;
        // The results are written only on the worker and read after wait returns. Exceptions are
        // caught inside so that they never leave the thread function.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            try {
                // A connection name of its own, distinct from the one the test thread uses.
                Connection own(u"worker"_s);
                own.setConnectionString(connectionString);
                EmployeeIdentification identification(own);
                identification.readEmployees();
                const Identification identified = identification.identify(u"A002"_s, u"Ab2"_s);
                name = identified.refusal ? QString() : identified.employee->name;
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            }
        }));
        worker->start();
        // The worker is given two minutes to finish.
        QVERIFY(worker->wait(QDeadlineTimer(120000)));
        QCOMPARE(failure, QString());
        QCOMPARE(name, u"陳美玲"_s);
    }
};

QTEST_GUILESS_MAIN(EmployeeIdentificationTest)
#include "tst_employee_identification.moc"
