#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

std::optional<int> readCommandLine(QCommandLineParser& parser, const QStringList& arguments)
{
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(arguments))
        return usageError(parser, parser.errorText());
    QTextStream out(stdout);
    // Qt adds --help-all with the help option, for the help with Qt's own options; these
    // commands take none of those, so it is the same help.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        out << parser.helpText();
        return 0;
    }
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << PUNCHCLOCK_VERSION << '\n';
        return 0;
    }
    return std::nullopt;
}

int usageError(const QCommandLineParser& parser, const QString& message)
{
    QTextStream err(stderr);
    err << message << "\n\n" << parser.helpText();
    return 2;
}
