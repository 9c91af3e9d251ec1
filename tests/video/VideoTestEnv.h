#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// Runs the event loop until fnDone holds or nTimeoutMs pass; true when it held.
inline bool WaitFor(const std::function<bool()>& fnDone, int nTimeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!fnDone())
    {
        if (timer.elapsed() > nTimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}
