#include "LocalClock.h"

#include <QMutex>

namespace LocalClock {

namespace {

// The punch screen's thread and the thread that writes punches both read the clock; a source
// that a test sets is replaced and called under this lock.
QMutex& sourceLock()
{
    static QMutex lock;
    return lock;
}

std::function<QDateTime()>& source()
{
    static std::function<QDateTime()> current;
    return current;
}

} // namespace

QDateTime now()
{
    const QMutexLocker locked(&sourceLock());
    return source() ? source()() : QDateTime::currentDateTime();
}

void setSource(std::function<QDateTime()> newSource)
{
    const QMutexLocker locked(&sourceLock());
    source() = std::move(newSource);
}

QString dateText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy/MM/dd"));
}

QString timeText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("HH:mm"));
}

} // namespace LocalClock
