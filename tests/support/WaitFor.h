#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

// Runs the event loop of the calling (user-interface) thread until fnDone holds or nTimeoutMs
// pass; true when it held. The timeout is generous: it only bounds how long a failing test hangs.
inline bool WaitFor(const std::function<bool()>& fnDone, int nTimeoutMs = 30000)
{
    const QDeadlineTimer deadline(nTimeoutMs);
    while (!fnDone())
    {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}
