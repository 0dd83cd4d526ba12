#pragma once

#include <QString>
#include <QStringList>

// How a program that a test ran as a process of its own ended, and what it wrote.
struct ProgramRun {
    int exitCode = -1; // -1 when it did not exit by itself (it crashed or was killed)
    QString out;
    QString err;
};

// Runs `program` with `arguments` to its end, in `workingDirectory` (empty: the test's own),
// and stops the test when it has not ended within two minutes.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& workingDirectory = {});
