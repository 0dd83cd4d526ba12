#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

// Reads a command's arguments the same way for every punchclock command: "--help" (or
// "--help-all") and "--version" print to standard output and end the command with status 0; an
// unknown option or a missing option value prints the error and the usage to standard error and
// ends it with 2.
// The parser is given the help and version options here; the command adds its own before.
//
// Returns the status to end with, or nothing when the command goes on.
std::optional<int> readCommandLine(QCommandLineParser& parser, const QStringList& arguments);

// A usage error the command finds itself (a wrong number of arguments, a value it cannot use):
// prints the message and the usage to standard error and returns 2, the status to end with.
int usageError(const QCommandLineParser& parser, const QString& message);
