// An employee's own record read from real databases: his rows of the fourteen days among those of
// other employees and of older and later days, his overtime of two months, and nothing written.
#include "CheckSettings.h"
#include "Connection.h"
#include "EmployeeIdentification.h"
#include "EmployeeRecord.h"
#include "OtherProgram.h"
#include "TestDatabases.h"

#include <QSqlDriver>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QDate today(2024, 5, 10); // the fourteen days are 2024/04/27 to 2024/05/10
const QVariant noText(QMetaType::fromType<QString>());
const QVariant noHours(QMetaType::fromType<double>());

Employee employeeNumbered(const QString& number)
{
    return {number, u"王小明"_s, u"1001"_s, {}};
}

void addShift(OtherProgram& database, const QString& employee, const QString& day, const QVariant& start,
              const QVariant& end)
{
    database.run(u"INSERT INTO clock (comp, clock_emp, clock_dat1, clock_dat2, clock_stime2, clock_etime2) "
                 "VALUES ('', ?, ?, ?, ?, ?)"_s,
                 {employee, day, day, start, end});
}

void addOvertime(OtherProgram& database, const QString& employee, const QString& day, const QVariant& start,
                 const QVariant& end, const QVariant& hours)
{
    database.run(u"INSERT INTO pre_over (pres_emp, pres_sdate, pres_stime, pres_etime, pres_hour) "
                 "VALUES (?, ?, ?, ?, ?)"_s,
                 {employee, day, start, end, hours});
}

// A1 and his neighbours: rows just outside the fourteen days on both sides, two rows on one day,
// days with only a shift or only overtime, a time written another way, and overtime earlier in
// the months.
void addFixture(OtherProgram& database)
{
    addShift(database, u"A001"_s, u"2024/03/29"_s, u"08:00"_s, u"17:00"_s);
    addShift(database, u"A001"_s, u"2024/04/26"_s, u"08:00"_s, u"17:00"_s); // the 15th day back
    addShift(database, u"A001"_s, u"2024/04/27"_s, u"08:01"_s, u"17:01"_s); // the 14th day back
    addShift(database, u"A001"_s, u"2024/05/02"_s, u"08:00"_s, u"17:30"_s);
    addShift(database, u"A001"_s, u"2024/05/02"_s, u"07:55"_s, u"16:00"_s);
    addShift(database, u"A001"_s, u"2024/05/03"_s, u"08:00"_s, noText);
    addShift(database, u"A001"_s, u"2024/05/06"_s, u"8:05"_s, u"17:00"_s);
    addShift(database, u"A001"_s, u"2024/05/07"_s, noText, noText); // planned, not punched
    addShift(database, u"A001"_s, u"2024/05/10"_s, u"08:00"_s, noText);
    addShift(database, u"A001"_s, u"2024/05/11"_s, u"08:00"_s, noText); // tomorrow
    addShift(database, u"A0011"_s, u"2024/05/08"_s, u"08:00"_s, u"17:00"_s);
    addShift(database, u"A002"_s, u"2024/05/02"_s, u"06:00"_s, u"20:00"_s);

    addOvertime(database, u"A001"_s, u"2024/03/30"_s, u"18:00"_s, u"20:00"_s, 2.0);
    addOvertime(database, u"A001"_s, u"2024/04/10"_s, u"18:00"_s, u"21:00"_s, 3.0);
    addOvertime(database, u"A001"_s, u"2024/04/26"_s, u"18:00"_s, u"20:00"_s, 2.0);
    addOvertime(database, u"A001"_s, u"2024/04/27"_s, u"18:00"_s, u"19:30"_s, 1.5);
    addOvertime(database, u"A001"_s, u"2024/05/01"_s, u"18:00"_s, u"20:00"_s, 2.0);
    addOvertime(database, u"A001"_s, u"2024/05/02"_s, u"17:30"_s, u"19:00"_s, 1.5);
    addOvertime(database, u"A001"_s, u"2024/05/02"_s, u"20:00"_s, u"21:00"_s, 1.0);
    addOvertime(database, u"A001"_s, u"2024/05/08"_s, u"18:00"_s, noText, noHours);
    addOvertime(database, u"A002"_s, u"2024/05/02"_s, u"17:00"_s, u"22:00"_s, 5.0);
    addOvertime(database, u"A002"_s, u"2024/04/15"_s, u"17:00"_s, u"22:00"_s, 5.0);
}

// The fixture's record of A001 as the window shows it: date, 上班, 下班, 加班上班, 加班下班, hours.
const QStringList expectedDays{
    u"2024/04/27|08:01|17:01|18:00|19:30|1.5"_s,
    u"2024/05/01|||18:00|20:00|2.0"_s,
    u"2024/05/02|07:55|17:30|17:30|21:00|2.5"_s,
    u"2024/05/03|08:00||||"_s,
    u"2024/05/06|8:05|17:00|||"_s,
    u"2024/05/07|||||"_s,
    u"2024/05/08|||18:00||"_s,
    u"2024/05/10|08:00||||"_s,
};

QStringList linesOf(const EmployeeRecord& record)
{
    QStringList lines;
    for (const EmployeeRecord::Day& day : record.days)
        lines.append(
            QStringList{day.date, day.shiftStart, day.shiftEnd, day.overtimeStart, day.overtimeEnd, day.overtimeHours}
                .join(QLatin1Char('|')));
    return lines;
}

// Every row of the five tables, to show that reading changed none.
QStringList everyRow(OtherProgram& database)
{
    QStringList rows;
    for (const char* table : {"employee", "clock", "pres_sys", "pre_over", "ptemp"}) {
        QStringList tableRows = database.rows(u"SELECT * FROM "_s + QLatin1String(table));
        std::sort(tableRows.begin(), tableRows.end());
        rows.append(QLatin1String(table) + u": "_s + tableRows.join(u" / "_s));
    }
    return rows;
}

// The rows that the connection's statements inserted, changed or deleted since it opened.
int sqliteChanges(Connection& connection)
{
    const QVariant handle = connection.database().driver()->handle();
    return sqlite3_total_changes(*static_cast<sqlite3* const*>(handle.data()));
}

} // namespace

class EmployeeRecordTest : public QObject {
    Q_OBJECT

    TestDatabases databases_;

    EmployeeRecord read(const QString& connectionString, const QString& number,
                        const CheckSettings& settings = CheckSettings())
    {
        Connection connection(u"CUSConnection1"_s);
        connection.setConnectionString(connectionString);
        return readEmployeeRecord(connection, employeeNumbered(number), today, settings);
    }

private Q_SLOTS:
    void theFourteenDaysAndTwoMonths_data() { TestDatabases::addEngineRows(); }
    void theFourteenDaysAndTwoMonths()
    {
        QFETCH(QString, engine);
        SKIP_UNLESS_AVAILABLE(engine);
        const QString connectionString = databases_.fresh(engine);
        OtherProgram database(connectionString);
        addFixture(database);
        const QStringList before = everyRow(database);

        Connection connection(u"CUSConnection1"_s);
        connection.setConnectionString(connectionString);
        const EmployeeRecord record = readEmployeeRecord(connection, employeeNumbered(u"A001"_s), today, {});

        QCOMPARE(linesOf(record), expectedDays);
        QCOMPARE(record.employeeNumber, u"A001"_s);
        QCOMPARE(record.employeeName, u"王小明"_s);
        QCOMPARE(record.firstDay(), QDate(2024, 4, 27));
        QCOMPARE(record.thisMonth.first, QDate(2024, 5, 1));
        QCOMPARE(record.thisMonth.overtimeHours, 4.5);
        QCOMPARE(record.lastMonth.first, QDate(2024, 4, 1));
        QCOMPARE(record.lastMonth.overtimeHours, 6.5);
        QCOMPARE(record.thisMonth.unreadableHourValues + record.lastMonth.unreadableHourValues, 0);
        QCOMPARE(record.monthlyCapHours, 46.0);

        QCOMPARE(everyRow(database), before);
        if (engine == u"sqlite"_s)
            QCOMPARE(sqliteChanges(connection), 0);
    }

    // The cap of check.ini's settings: the monthly one, or the consent's when there is consent.
    void theCap_data()
    {
        QTest::addColumn<double>("monthly");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<double>("cap");
        QTest::newRow("the law's") << 46.0 << false << 46.0;
        QTest::newRow("the site's") << 40.0 << false << 40.0;
        QTest::newRow("with consent") << 40.0 << true << 54.0;
    }
    void theCap()
    {
        QFETCH(double, monthly);
        QFETCH(bool, consent);
        QFETCH(double, cap);
        CheckSettings settings;
        settings.monthlyOvertimeHours = monthly;
        settings.overtimeConsent = consent;
        QCOMPARE(read(databases_.fresh(u"sqlite"_s), u"A001"_s, settings).monthlyCapHours, cap);
    }

    // Values that are not written as the punches write them are shown as they stand (a date
    // written short sorts among the days by its text), and hours that are no number are counted
    // apart from the sum.
    void valuesWrittenAnotherWay()
    {
        const QString connectionString = databases_.fresh(u"sqlite"_s);
        OtherProgram database(connectionString);
        addShift(database, u"A001"_s, u"2024/05/1"_s, u"08:00"_s, u"17:00"_s);
        addShift(database, u"A001"_s, u"2024/05/06"_s, u"8:05"_s, u"17:00"_s);
        addShift(database, u"A001"_s, u"2024/05/06"_s, u"08:10"_s, u"5pm"_s);
        addOvertime(database, u"A001"_s, u"2024/05/08"_s, u"18:00"_s, u"20:00"_s, u"two"_s);
        addOvertime(database, u"A001"_s, u"2024/05/08"_s, u"20:00"_s, u"21:00"_s, 1.0);
        addOvertime(database, u"A001"_s, u"2024/04/08"_s, u"18:00"_s, u"20:00"_s, u"兩小時"_s);

        const EmployeeRecord record = read(connectionString, u"A001"_s);
        QCOMPARE(linesOf(record), (QStringList{u"2024/05/06|08:10|17:00|||"_s, u"2024/05/08|||18:00|21:00|1.0 + two"_s,
                                               u"2024/05/1|08:00|17:00|||"_s}));
        QCOMPARE(record.thisMonth.overtimeHours, 1.0);
        QCOMPARE(record.thisMonth.unreadableHourValues, 1);
        QCOMPARE(record.lastMonth.overtimeHours, 0.0);
        QCOMPARE(record.lastMonth.unreadableHourValues, 1);
    }

    // The number stands in the statements as a value: a quote in it neither fails nor widens them.
    void numbersWithQuotes_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("days");
        QTest::newRow("his own quote") << u"O'Neil"_s << QStringList{u"2024/05/09|09:00||||"_s};
        QTest::newRow("one that would widen the lookup") << u"x' or '1'='1"_s << QStringList{};
    }
    void numbersWithQuotes()
    {
        QFETCH(QString, number);
        QFETCH(QStringList, days);
        const QString connectionString = databases_.fresh(u"sqlite"_s);
        OtherProgram database(connectionString);
        addFixture(database);
        addShift(database, u"O'Neil"_s, u"2024/05/09"_s, u"09:00"_s, noText);
        const EmployeeRecord record = read(connectionString, number);
        QCOMPARE(linesOf(record), days);
        QCOMPARE(record.thisMonth.overtimeHours, 0.0);
    }
};

QTEST_GUILESS_MAIN(EmployeeRecordTest)
#include "tst_employee_record.moc"
