/*
 * Drives repeated grabs from a timer, each tick asking the dialog for one image unless the last is
 * unfinished or the channel has stopped.
 */
#include "CTimedGrab.h"

#include "CCamDlg.h"

#include <algorithm>
#include <cmath>

CTimedGrab::CTimedGrab(CCamDlg* pDlg, QObject* pParent) : QObject(pParent), m_pDlg(pDlg)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CTimedGrab::OnTick);
}

void CTimedGrab::Start(double dIntervalSec, int nStopAfter)
{
    // std::clamp would let NaN through.
    if (!std::isfinite(dIntervalSec))
        return;
    const double dSec = std::clamp(dIntervalSec, kMinIntervalSec, 24.0 * 3600);
    m_nStopAfter = std::max(nStopAfter, 0);
    m_nGrabs = 0;
    // 2.5 s becomes 2500 ms; the longest interval, 86400000 ms, still fits an int.
    m_timer.start(int(std::lround(dSec * 1000)));
    emit StateChanged();
    // The timer already runs, so with nStopAfter 1 this first tick can end the run through Stop.
    OnTick();
}

void CTimedGrab::Stop()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    emit StateChanged();
}

void CTimedGrab::OnTick()
{
    if (m_pDlg->m_bStopped != 0)
    {
        Stop();
        return;
    }
    // Still waiting for a frame, or writing one: this tick's grab would be absorbed.
    if (m_pDlg->m_bGrabRequest.load(std::memory_order_acquire) != 0 ||
        m_pDlg->m_bFrameReady.load(std::memory_order_acquire) != 0 || m_pDlg->IsGrabbing())
        return;
    m_pDlg->RequestGrab();
    ++m_nGrabs;
    if (m_nStopAfter > 0 && m_nGrabs >= m_nStopAfter)
        Stop();
}
