// A month's file against the lines the system log holds of it: which lines are named changed,
// added or removed, and which are older than the log.
#include "JournalLine.h"
#include "SystemLogComparison.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Checks compareWithSystemLog with no system log at all: the log's lines are the written journal,
// cut to begin at a given line.
class TestSystemLogComparison : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void differencesAreNamed_data();
    void differencesAreNamed();
};

namespace {

// The number of lines written() makes; a log that begins after it holds none.
const int journalLines = 6;

// A line's minute equals its number and its id is "p" followed by the number, so every line
// differs from every other; the caller gives the time field and the checksum the line goes on
// from.
QString lineOf(int number, const QString& time, const QString& previous)
{
    return JournalLine::format(
        QDateTime(QDate(2026, 12, 1), QTime(8, number)), QStringLiteral("punch"),
        {{QStringLiteral("id"), QStringLiteral("p%1").arg(number)}, {QStringLiteral("time"), time}}, previous);
}

// The journal as written: six lines in one chain from zeros.
QStringList written()
{
    QStringList lines;
    // The chain begins at JournalLine::zeroChecksum; each line goes on from the checksum of the
    // line before it, taken as UTF-8.
    QString previous = JournalLine::zeroChecksum();
    for (int number = 1; number <= journalLines; ++number) {
        lines.append(lineOf(number, QStringLiteral("08:0%1").arg(number), previous));
        previous = JournalLine::checksumOf(lines.last().toUtf8());
    }
    return lines;
}

// The file as someone left it: "3" is line 3 as written, "3'" line 3 with another time, "new"
// a line of his own; from line freshFrom on the checksums are computed again.
QStringList fileOf(const QStringList& tokens, int freshFrom)
{
    const QStringList original = written();
    QStringList lines;
    for (const QString& token : tokens) {
        if (token == QLatin1String("new")) {
            // Number 9 and the zero checksum to go on from make a line that matches none of the
            // written ones.
            lines.append(lineOf(9, QStringLiteral("07:59"), JournalLine::zeroChecksum()));
            continue;
        }
        const int number = QString(token).remove(QLatin1Char('\'')).toInt();
        lines.append(original[number - 1]);
        if (token.endsWith(QLatin1Char('\'')))
            lines.last().replace(QStringLiteral("time=08:0%1").arg(number), QStringLiteral("time=07:0%1").arg(number));
    }
    for (int i = std::max(freshFrom, 2) - 1; freshFrom > 0 && i < lines.size(); ++i) {
        const qsizetype mark = lines[i].lastIndexOf(QStringLiteral(" prev="));
        // Keeps the text up to and including " prev=" (6 characters) and appends the checksum of
        // the line before it in this file.
        lines[i] = lines[i].left(mark + 6) + JournalLine::checksumOf(lines[i - 1].toUtf8());
    }
    return lines;
}

QString described(const SystemLogDifference& difference)
{
    switch (difference.kind) {
    case SystemLogDifference::Kind::Changed:
        return QStringLiteral("changed %1").arg(difference.line);
    case SystemLogDifference::Kind::Added:
        return QStringLiteral("added %1").arg(difference.line);
    case SystemLogDifference::Kind::Removed:
        // A removal is named by the file's line after which the written lines are missing.
        return QStringLiteral("removed after %1").arg(difference.line);
    }
    // Reached only by a kind the switch does not name.
    return {};
}

} // namespace

void TestSystemLogComparison::differencesAreNamed_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<int>("freshFrom");
    QTest::addColumn<int>("loggedFrom"); // the log holds the lines from this one on
    QTest::addColumn<QStringList>("differences");
    QTest::addColumn<int>("firstCompared");
    const QStringList whole{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s};
    QTest::newRow("as written") << whole << 0 << 1 << QStringList() << 1;
    QTest::newRow("last line changed") << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6'"_s} << 0 << 1
                                       << QStringList{u"changed 6"_s} << 1;
    QTest::newRow("first line changed") << QStringList{u"1'"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s} << 0 << 1
                                        << QStringList{u"changed 1"_s} << 1;
    QTest::newRow("rewritten from line 3, fresh checksums")
        << QStringList{u"1"_s, u"2"_s, u"3'"_s, u"4"_s, u"5"_s, u"6"_s} << 3 << 1
        << QStringList{u"changed 3"_s, u"changed 4"_s, u"changed 5"_s, u"changed 6"_s} << 1;
    QTest::newRow("every line rewritten")
        << QStringList{u"1'"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s} << 2 << 1
        << QStringList{u"changed 1"_s, u"changed 2"_s, u"changed 3"_s, u"changed 4"_s, u"changed 5"_s, u"changed 6"_s}
        << 1;
    QTest::newRow("line removed") << QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s, u"6"_s} << 0 << 1
                                  << QStringList{u"removed after 2"_s} << 1;
    QTest::newRow("line removed, fresh checksums")
        << QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s, u"6"_s} << 3 << 1
        << QStringList{u"changed 3"_s, u"changed 4"_s, u"changed 5"_s, u"removed after 5"_s} << 1;
    QTest::newRow("last lines removed") << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s} << 0 << 1
                                        << QStringList{u"removed after 4"_s, u"removed after 4"_s} << 1;
    QTest::newRow("line added at the end")
        << (whole + QStringList{u"new"_s}) << 7 << 1 << QStringList{u"added 7"_s} << 1;
    QTest::newRow("line added between") << QStringList{u"1"_s, u"2"_s, u"3"_s, u"new"_s, u"4"_s, u"5"_s, u"6"_s} << 0
                                        << 1 << QStringList{u"added 4"_s} << 1;
    QTest::newRow("log keeps the last lines") << whole << 0 << 3 << QStringList() << 3;
    QTest::newRow("log keeps the last lines, its first changed")
        << QStringList{u"1"_s, u"2"_s, u"3'"_s, u"4"_s, u"5"_s, u"6"_s} << 0 << 3 << QStringList{u"changed 3"_s} << 3;
    // loggedFrom 7 leaves the log empty, and comparing begins past the file's last line.
    QTest::newRow("log holds none") << whole << 0 << 7 << QStringList() << 7;
}

void TestSystemLogComparison::differencesAreNamed()
{
    QFETCH(QStringList, file);
    QFETCH(int, freshFrom);
    QFETCH(int, loggedFrom);
    QFETCH(QStringList, differences);
    QFETCH(int, firstCompared);
    const SystemLogComparison comparison = compareWithSystemLog(fileOf(file, freshFrom), written().mid(loggedFrom - 1));
    QStringList found;
    for (const SystemLogDifference& difference : comparison.differences)
        found.append(described(difference));
    QCOMPARE(found, differences);
    QCOMPARE(comparison.firstCompared, firstCompared);
    // lines counts the file's lines, so 5 after one is removed.
    QCOMPARE(comparison.lines, int(file.size()));
}

QTEST_GUILESS_MAIN(TestSystemLogComparison)
#include "tst_system_log_comparison.moc"
