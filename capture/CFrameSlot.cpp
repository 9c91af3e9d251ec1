/*
 * Exchanges frames between two threads by swapping buffers under a mutex; Publish asks for one
 * wake-up until the next Take.
 */
#include "CFrameSlot.h"

#include <utility>

bool CFrameSlot::Publish(SFrame& frame)
{
    std::lock_guard lock(m_mx);
    std::swap(frame, m_latest);
    m_bFresh = true;
    return !std::exchange(m_bWakePending, true);
}

bool CFrameSlot::Take(SFrame& shown)
{
    std::lock_guard lock(m_mx);
    m_bWakePending = false;
    if (!m_bFresh)
        return false;
    std::swap(shown, m_latest);
    m_bFresh = false;
    return true;
}
