// The decode thread of CDSGraph: seeks, timed playback with frame dropping, and the picture
// converted again when its size changes while stopped.
#include "CDSGraph.h"

#include "CBackStepPrefetcher.h"
#include "CDeinterlacer.h"
#include "CPlaybackPacer.h"
#include "CVideoEngine.h"
#include "CVideoWidget.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <cmath>

namespace
{
// The picture of pFrame at the size it is shown at in a widget of sizeDisplay device pixels
// (its own size before the widget has one). At the frame's own size this is the grab's
// conversion, pixel for pixel.
QImage DisplayImage(const AVFrame* pFrame, double dPixelAspect, QSize sizeDisplay)
{
    if (!pFrame)
        return QImage();
    QSize size =
        CVideoWidget::FitSize(QSize(pFrame->width, pFrame->height), dPixelAspect, sizeDisplay);
    if (size.isEmpty())
        size = QSize(pFrame->width, pFrame->height);
    return CVideoEngine::ToImage(pFrame, size.width(), size.height(), QImage::Format_RGB32);
}

double SecondsBetween(std::chrono::steady_clock::time_point tFrom,
                      std::chrono::steady_clock::time_point tTo)
{
    return std::chrono::duration<double>(tTo - tFrom).count();
}
} // namespace

void CDSGraph::ThreadMain()
{
    std::unique_lock lock(m_mutex);
    while (!m_bQuit)
    {
        m_cvWake.wait(lock,
                      [this] {
                          return m_bQuit || m_nSeekTarget >= 0 ||
                                 (m_pEngine && (m_bPlaying || m_bRerender));
                      });
        if (m_bQuit)
            break;
        if (m_nSeekTarget >= 0)
            ShowSeekTarget(lock);
        else if (m_bPlaying)
            PlayStep(lock);
        else
            Rerender(lock);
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
    const QSize sizeDisplay = m_sizeDisplay;
    if (!pEngine)
        return;
    m_nSeekInFlight = nFrame;
    m_bRerender = false;
    lock.unlock();
    // Frames decoded ahead for stepping back first; a decode keeps the neighbours of the
    // frame, so the next step back costs one decode or less.
    AVFrame* pFrame = m_pPrefetch->Take(nFrame);
    if (!pFrame)
        pFrame = CDeinterlacer::GetShownFrame(*pEngine, nFrame, CVideoEngine::EKeep::Neighbours);
    const QImage image = DisplayImage(pFrame, pEngine->GetPixelAspect(), sizeDisplay);
    lock.lock();
    m_nSeekInFlight = -1;
    const bool bCurrent = nGeneration == m_nGeneration;
    if (bCurrent)
        m_nPosFrame = nFrame;
    if (bCurrent && !image.isNull())
    {
        m_pPrefetch->Offer(nFrame, pFrame);
        PostFrame(image, nFrame, pFrame);
        m_bSeekPosted = true;
    }
    else
        av_frame_free(&pFrame);
    if (!bCurrent)
        return;
    if (m_bPlaying)
    {
        // The clock runs from the request, as the sound does; frames due while the seek was
        // decoded are dropped to catch up.
        const double dFps = pEngine->GetFrameRate().Fps() * m_dRate;
        RestartClock(nFrame + 1, m_tSeekRequest + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(1.0 / dFps)));
    }
    else
        m_pPrefetch->SetPosition(nFrame);
}

void CDSGraph::Rerender(std::unique_lock<std::mutex>& lock)
{
    m_bRerender = false;
    if (!m_pLastFrame || m_nPostedFrame != m_nShownFrame)
        return;
    const std::shared_ptr<CVideoEngine> pEngine = m_pEngine;
    const unsigned nGeneration = m_nGeneration;
    const int nFrame = m_nPostedFrame;
    AVFrame* pFrame = av_frame_clone(m_pLastFrame);
    const QSize sizeDisplay = m_sizeDisplay;
    lock.unlock();
    const QImage image = DisplayImage(pFrame, pEngine->GetPixelAspect(), sizeDisplay);
    lock.lock();
    // Whatever happened meanwhile (a seek, playback) brings a picture of its own.
    if (nGeneration != m_nGeneration || m_bPlaying || m_nSeekTarget >= 0 || image.isNull() ||
        nFrame != m_nShownFrame)
    {
        av_frame_free(&pFrame);
        return;
    }
    PostFrame(image, nFrame, pFrame);
}

void CDSGraph::PlayStep(std::unique_lock<std::mutex>& lock)
{
    const std::shared_ptr<CVideoEngine> pEngine = m_pEngine;
    const unsigned nGeneration = m_nGeneration;
    const double dFps = pEngine->GetFrameRate().Fps() * m_dRate;
    const int nNext = m_nPosFrame + 1;
    const int nLast = pEngine->GetFrameCount() - 1;
    if (nNext > nLast)
    {
        m_bPlaying = false;
        PostEvent(pEngine->HasReadError() ? EC_ERRORABORT : EC_COMPLETE);
        return;
    }
    const auto DueAt = [this, dFps](int nFrame)
    {
        return m_tClockStart + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>((nFrame - m_nClockFrame) / dFps));
    };
    const CFrameIndex& index = pEngine->GetIndex();
    const auto KeyFrameOf = [&index](int nFrame) { return index.KeyFrameFor(nFrame); };
    const Clock::time_point tStart = Clock::now();
    const int nFrame = m_pPacer->ChooseTarget(nNext, nLast, SecondsBetween(tStart, DueAt(nNext)),
                                              1.0 / dFps, KeyFrameOf);
    const QSize sizeDisplay = m_sizeDisplay;
    lock.unlock();
    AVFrame* pFrame = CDeinterlacer::GetShownFrame(*pEngine, nFrame, CVideoEngine::EKeep::Target);
    const QImage image = DisplayImage(pFrame, pEngine->GetPixelAspect(), sizeDisplay);
    const bool bReadError = image.isNull() && pEngine->HasReadError();
    const double dCostSec = SecondsBetween(tStart, Clock::now());
    lock.lock();
    m_pPacer->Record(nNext, nFrame, dCostSec, KeyFrameOf);
    const auto Interrupted = [this, nGeneration]
    { return m_bQuit || nGeneration != m_nGeneration || !m_bPlaying || m_nSeekTarget >= 0; };
    if (Interrupted())
    {
        av_frame_free(&pFrame);
        return;
    }
    if (image.isNull())
    {
        // A damaged frame is skipped; a file that cannot be read on ends playback.
        av_frame_free(&pFrame);
        m_nPosFrame = nFrame;
        if (bReadError)
        {
            m_bPlaying = false;
            PostEvent(EC_ERRORABORT);
        }
        return;
    }
    if (m_cvWake.wait_until(lock, DueAt(nFrame), Interrupted))
    {
        av_frame_free(&pFrame);
        return;
    }
    m_nPosFrame = nFrame;
    PostFrame(image, nFrame, pFrame);
}

void CDSGraph::PostFrame(const QImage& image, int nFrame, AVFrame* pFrame)
{
    // Only the latest frame waits for the user-interface thread.
    m_imgPosted = image;
    m_nPostedFrame = nFrame;
    m_nPostedGeneration = m_nGeneration;
    m_bSeekPosted = false;
    av_frame_free(&m_pLastFrame);
    m_pLastFrame = pFrame;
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
