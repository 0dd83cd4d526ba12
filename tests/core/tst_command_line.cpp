// The commands read their arguments one way: --help and --version on standard output with
// status 0, an argument they cannot use on standard error with the usage and status 2. Each
// command is run as its own program, in an empty working directory.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arguments_data();
    void arguments();
};

void CommandLineTest::arguments_data()
{
    // clang-format off
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // the beginning of the standard output; empty: nothing there
    QTest::addColumn<QString>("err"); // the error before the usage on standard error; empty: nothing there

    const QString exportCommand = QStringLiteral(PUNCHCLOCK_EXPORT);
    const QString journalCommand = QStringLiteral(PUNCHCLOCK_JOURNAL);
    const QString createdbCommand = QStringLiteral(PUNCHCLOCK_CREATEDB);
    for (const QString& program : {exportCommand, journalCommand, createdbCommand}) {
        const QString name = QFileInfo(program).fileName();
        QTest::addRow("%s --help", qPrintable(name))
            << program << QStringList{u"--help"_s} << 0 << u"Usage: "_s + program << QString();
        QTest::addRow("%s --help-all", qPrintable(name))
            << program << QStringList{u"--help-all"_s} << 0 << u"Usage: "_s + program << QString();
        QTest::addRow("%s --version", qPrintable(name))
            << program << QStringList{u"--version"_s} << 0
            << name + u' ' + QStringLiteral(PUNCHCLOCK_VERSION) + u'\n' << QString();
    }
    QTest::newRow("export, unknown option")
        << exportCommand << QStringList{u"--from"_s, u"2024/05/01"_s, u"--everything"_s} << 2 << QString()
        << u"Unknown option 'everything'.\n"_s;
    QTest::newRow("export, missing value")
        << exportCommand << QStringList{u"--upload"_s, u"--unit"_s} << 2 << QString()
        << u"Missing value after '--unit'.\n"_s;
    QTest::newRow("journal, unknown option")
        << journalCommand << QStringList{u"pending"_s, u"--all"_s} << 2 << QString()
        << u"Unknown option 'all'.\n"_s;
    QTest::newRow("journal show, missing employee")
        << journalCommand << QStringList{u"show"_s} << 2 << QString()
        << u"show takes an employee number, and may take a range FROM TO written YYYY/MM/DD\n"_s;
    QTest::newRow("createdb, unknown option")
        << createdbCommand << QStringList{u"--fast"_s, u"sqlite"_s, u"basedb.mdb"_s} << 2 << QString()
        << u"Unknown option 'fast'.\n"_s;
    // clang-format on
}

void CommandLineTest::arguments()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const QTemporaryDir work;
    QProcess command;
    command.setWorkingDirectory(work.path());

    command.start(program, arguments);

    QVERIFY(command.waitForFinished(60000));
    QCOMPARE(command.exitStatus(), QProcess::NormalExit);
    const QString standardOutput = QString::fromUtf8(command.readAllStandardOutput());
    const QString standardError = QString::fromUtf8(command.readAllStandardError());
    QCOMPARE(command.exitCode(), status);
    if (out.isEmpty())
        QCOMPARE(standardOutput, QString());
    else
        QVERIFY2(standardOutput.startsWith(out), qPrintable(standardOutput));
    if (err.isEmpty())
        QCOMPARE(standardError, QString());
    else
        QVERIFY2(standardError.startsWith(err + u"\nUsage: "_s + program), qPrintable(standardError));
    // Nothing was done: no journal, no database, no export file.
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
