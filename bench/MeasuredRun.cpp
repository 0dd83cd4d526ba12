/*
 * Runs a program as a child process and measures its wall time and peak resident memory, and best
 * reduces repeated measurements to their minima. runChild spawns the child with standard output
 * sent to /dev/null, waits for it with wait4 to collect its resource usage, and throws when it
 * cannot start or exits other than 0.
 */
#include "MeasuredRun.h"

#include <QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

extern char** environ;

Measured runChild(const QStringList& arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    // argv points into the arrays held by bytes, so bytes must stay alive until the spawn is done.
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + bytes[0].toStdString());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4 returns the child's own usage; ru_maxrss is counted in kilobytes on Linux, so dividing
    // by 1024 gives MiB.
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(bytes[0].toStdString() + " failed");
    return {elapsed.count(), double(usage.ru_maxrss) / 1024.0};
}

Measured best(int runs, const std::function<Measured()>& run)
{
    // Both start above any real figure, so the first run sets them; with runs of 0 or less, {1e9,
    // 1e9} comes back. The two minima can come from different runs.
    Measured result{1e9, 1e9};
    for (int i = 0; i < runs; ++i) {
        const Measured one = run();
        result.seconds = std::min(result.seconds, one.seconds);
        result.peakMiB = std::min(result.peakMiB, one.peakMiB);
    }
    return result;
}
