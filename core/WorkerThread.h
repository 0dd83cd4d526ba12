#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

// A thread of its own that runs the work it is given, one piece at a time and in the order
// given. Work that must not hold up the screen (the database's answers may take a while) runs
// here; what it finds goes back to the screen's thread by a queued call.
class WorkerThread {
public:
    WorkerThread();
    // Lets the work already given run, then ends the thread.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void post(std::function<void()> work);

private:
    QThread thread_;
    std::unique_ptr<QObject> inThread_; // lives on the thread: work queued to it runs there
};
