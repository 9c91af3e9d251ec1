/*
 * Carries a signal from its handler to the event loop: the handler writes a byte into a socket
 * pair, and a notifier on the other end emits terminationRequested. The pair is static because a
 * handler receives no object pointer.
 */
#include "CSignalWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// [0] read by the notifier, [1] written by the handler; -1 while no watcher exists.
int s_arrPipe[2] = {-1, -1};

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Runs on whichever thread receives the signal: only write(), which is async-signal-safe.
void OnSignal(int)
{
    const char c = 1;
    const ssize_t nIgnored = write(s_arrPipe[1], &c, 1);
    (void)nIgnored;
}
} // namespace

CSignalWatcher::CSignalWatcher(QObject* pParent) : QObject(pParent)
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_arrPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int nSignal : kEndingSignals)
        if (sigaction(nSignal, &action, nullptr) != 0)
            return;

    m_pNotifier = new QSocketNotifier(s_arrPipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CSignalWatcher::OnReadable);
}

CSignalWatcher::~CSignalWatcher()
{
    // Default actions come back before the sockets close, so the handler cannot write to a closed
    // or reused descriptor.
    for (int nSignal : kEndingSignals)
        signal(nSignal, SIG_DFL);
    delete m_pNotifier;
    for (int& fd : s_arrPipe)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void CSignalWatcher::OnReadable()
{
    char buf[16];
    // Empties the non-blocking socket, or the notifier would fire again; several signals waiting
    // together give one emission.
    while (read(s_arrPipe[0], buf, sizeof buf) > 0)
    {
    }
    emit terminationRequested();
}
