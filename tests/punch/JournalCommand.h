#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// punchclock-journal run as a site runs it, in the working directory of the test.
struct JournalCommandRun {
    int status = -1;
    QString output; // standard output, then standard error
};

inline JournalCommandRun journalCommand(const QStringList& arguments)
{
    QProcess command;
    command.start(QStringLiteral(PUNCHCLOCK_JOURNAL), arguments);
    command.waitForFinished(60000);
    return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1,
            QString::fromUtf8(command.readAllStandardOutput() + command.readAllStandardError())};
}
