#include "WorkerThread.h"

#include <QMetaObject>

WorkerThread::WorkerThread()
    : inThread_(std::make_unique<QObject>())
{
    inThread_->moveToThread(&thread_);
    thread_.start();
}

WorkerThread::~WorkerThread()
{
    // Queued behind the work already given, so that all of it runs.
    post([this] { thread_.quit(); });
    thread_.wait();
}

void WorkerThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(inThread_.get(), std::move(work), Qt::QueuedConnection);
}
