// The decode thread of CDSGraph: seeks and timed playback.
#include "CDSGraph.h"

#include "CDeinterlacer.h"
#include "CVideoEngine.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <cmath>

namespace
{
QImage DisplayImage(CVideoEngine& engine, int nFrame, CVideoEngine::EKeep eKeep)
{
    AVFrame* pFrame = CDeinterlacer::GetShownFrame(engine, nFrame, eKeep);
    QImage image;
    if (pFrame)
        image = CVideoEngine::ToImage(pFrame, pFrame->width, pFrame->height, QImage::Format_RGB32);
    av_frame_free(&pFrame);
    return image;
}
} // namespace

void CDSGraph::ThreadMain()
{
    std::unique_lock lock(m_mutex);
    while (!m_bQuit)
    {
        m_cvWake.wait(lock, [this]
                      { return m_bQuit || m_nSeekTarget >= 0 || (m_bPlaying && m_pEngine); });
        if (m_bQuit)
            break;
        if (m_nSeekTarget >= 0)
            ShowSeekTarget(lock);
        else
            PlayStep(lock);
    }
}

void CDSGraph::RestartClock(int nFirstFrame, Clock::time_point tStart)
{
    m_nClockFrame = nFirstFrame;
    m_tClockStart = tStart;
}

void CDSGraph::ShowSeekTarget(std::unique_lock<std::mutex>& lock)
{
    const int nFrame = m_nSeekTarget;
    m_nSeekTarget = -1;
    const std::shared_ptr<CVideoEngine> pEngine = m_pEngine;
    const unsigned nGeneration = m_nGeneration;
    if (!pEngine)
        return;
    lock.unlock();
    // Stepping keeps the decoded neighbours, so Previous Frame costs one decode or less.
    const QImage image = DisplayImage(*pEngine, nFrame, CVideoEngine::EKeep::Neighbours);
    lock.lock();
    if (nGeneration != m_nGeneration)
        return;
    m_nPosFrame = nFrame;
    if (!image.isNull())
        PostFrame(image, nFrame);
    if (m_bPlaying)
    {
        const double dFps = pEngine->GetFrameRate().Fps() * m_dRate;
        RestartClock(nFrame + 1, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(1.0 / dFps)));
    }
}

void CDSGraph::PlayStep(std::unique_lock<std::mutex>& lock)
{
    const std::shared_ptr<CVideoEngine> pEngine = m_pEngine;
    const unsigned nGeneration = m_nGeneration;
    const double dFps = pEngine->GetFrameRate().Fps() * m_dRate;
    const double dElapsedSec = std::chrono::duration<double>(Clock::now() - m_tClockStart).count();
    // Behind the clock, the frames in between are dropped rather than queued.
    const int nDue = m_nClockFrame + int(std::floor(dElapsedSec * dFps));
    const int nFrame = std::max(m_nPosFrame + 1, nDue);
    if (nFrame >= pEngine->GetFrameCount())
    {
        m_bPlaying = false;
        PostEvent(pEngine->HasReadError() ? EC_ERRORABORT : EC_COMPLETE);
        return;
    }
    lock.unlock();
    const QImage image = DisplayImage(*pEngine, nFrame, CVideoEngine::EKeep::Target);
    const bool bReadError = image.isNull() && pEngine->HasReadError();
    lock.lock();
    const auto Interrupted = [this, nGeneration]
    { return m_bQuit || nGeneration != m_nGeneration || !m_bPlaying || m_nSeekTarget >= 0; };
    if (Interrupted())
        return;
    if (image.isNull())
    {
        // A damaged frame is skipped; a file that cannot be read on ends playback.
        m_nPosFrame = nFrame;
        if (bReadError)
        {
            m_bPlaying = false;
            PostEvent(EC_ERRORABORT);
        }
        return;
    }
    const Clock::time_point tShow =
        m_tClockStart + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>((nFrame - m_nClockFrame) / dFps));
    if (m_cvWake.wait_until(lock, tShow, Interrupted))
        return;
    m_nPosFrame = nFrame;
    PostFrame(image, nFrame);
}

void CDSGraph::PostFrame(const QImage& image, int nFrame)
{
    // Only the latest frame waits for the user-interface thread.
    m_imgPosted = image;
    m_nPostedFrame = nFrame;
    m_nPostedGeneration = m_nGeneration;
    if (!m_bFramePosted)
    {
        m_bFramePosted = true;
        QMetaObject::invokeMethod(
            this, [this] { TakeFrame(); }, Qt::QueuedConnection);
    }
}

void CDSGraph::PostEvent(int nEvent)
{
    m_dqEvents.push_back(nEvent);
    if (!m_bEventPosted)
    {
        m_bEventPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { NotifyEvents(); }, Qt::QueuedConnection);
    }
}
