#pragma once

#include <QStringList>

#include <functional>

// What a benchmark reads of one run of a program as a process of its own.
struct Measured {
    double seconds = 0;
    double peakMiB = 0; // maximum resident set
};

// Runs the program (the first argument, a path) to its end in the working directory, its
// standard output thrown away; raises std::runtime_error when it fails.
Measured runChild(const QStringList& arguments);

// The shortest time and the smallest peak of a few runs.
Measured best(int runs, const std::function<Measured()>& run);
