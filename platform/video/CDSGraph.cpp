/*
 * Controls playback of one video file. Calls record what is wanted under m_mutex and wake the
 * worker thread through m_cvWake. Pictures come back in m_imgPosted, which TakeFrame moves to the
 * video widget, and events in m_dqEvents, which ProcessGraphEvents hands to a callback. A seek is
 * tracked by m_nSeekTarget, m_nSeekInFlight and m_bSeekPosted until its picture is taken. Init
 * must open a file first; without one, Play, Pause and SeekTo return -1.
 */
#include "CDSGraph.h"

#include "CBackStepPrefetcher.h"
#include "CPlaybackPacer.h"
#include "CVideoEngine.h"
#include "CVideoWidget.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

CDSGraph::CDSGraph()
    : m_pPacer(std::make_unique<CPlaybackPacer>()),
      m_pPrefetch(std::make_unique<CBackStepPrefetcher>())
{
    // Started in the body, so the pacer and the prefetcher exist before the thread runs.
    m_thread = std::thread([this] { ThreadMain(); });
}

CDSGraph::~CDSGraph()
{
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_cvWake.notify_all();
    // Joined before m_pLastFrame is freed, because that is done without the lock.
    m_thread.join();
    av_frame_free(&m_pLastFrame);
    if (m_pVideoWindow)
        m_pVideoWindow->removeEventFilter(this);
    disconnect(m_connWindowGone);
    // Null when the video window, as its parent, has already destroyed the widget.
    delete m_pVideoWidget.data();
}

int CDSGraph::Init(QString strPath, QWidget* pVideoWindow, QObject* pNotifyWindow)
{
    std::shared_ptr<CVideoEngine> pEngine = CVideoEngine::Open(strPath);
    // A file without a video stream counts as not opened. The state below is reset either way, so
    // a failed Init also drops the previous file.
    if (pEngine && pEngine->GetVideoStreamCount() <= 0)
        pEngine.reset();
    SetVideoWindow(pVideoWindow);
    m_pNotify = pNotifyWindow;
    m_pPrefetch->SetFile(pEngine ? strPath : QString());
    {
        std::lock_guard lock(m_mutex);
        // Lets TakeFrame refuse a picture that was posted for the previous file.
        ++m_nGeneration;
        m_pEngine = pEngine;
        m_bPlaying = false;
        m_dqEvents.clear();
        m_nPosFrame = 0;
        // Asks for frame 0, so a new file shows a picture without Play; -1 means no seek.
        m_nSeekTarget = pEngine ? 0 : -1;
        m_nShownFrame = -1;
        m_imgPosted = QImage();
        m_bSeekPosted = false;
        av_frame_free(&m_pLastFrame);
        // Costs learnt on another file would misjudge this one's decoder.
        m_pPacer->Reset();
    }
    m_cvWake.notify_all();
    m_nCurFrame = 0;
    GetVideoWidget()->SetFrame(QImage(), 1.0);
    return pEngine ? 0 : -1;
}

int CDSGraph::Play()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_pEngine)
            return -1;
        // A second Play leaves the running clock alone.
        if (!m_bPlaying)
        {
            m_bPlaying = true;
            RestartClock(m_nPosFrame + 1, Clock::now());
            // A seek not yet shown plays from its frame, due now.
            m_tSeekRequest = Clock::now();
        }
    }
    m_pPrefetch->Suspend();
    m_cvWake.notify_all();
    return 0;
}

int CDSGraph::Pause()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_pEngine)
            return -1;
        m_bPlaying = false;
        // A frame decoded but not yet shown would change the picture after the pause; the
        // frame of a seek is still to come.
        if (!m_bSeekPosted)
            m_imgPosted = QImage();
        // The position can be ahead of the screen: if it is 42 while frame 40 is shown, it goes
        // back to 40. With a seek outstanding it is left alone.
        if (m_nSeekTarget < 0 && m_nSeekInFlight < 0 && m_nShownFrame >= 0)
        {
            m_nPosFrame = m_nShownFrame;
            m_pPrefetch->SetPosition(m_nPosFrame);
        }
    }
    m_cvWake.notify_all();
    return 0;
}

int CDSGraph::Stop()
{
    // A stopped picture keeps its frame: the player grabs and steps from there.
    return Pause();
}

int CDSGraph::IsPlaying() const
{
    std::lock_guard lock(m_mutex);
    return m_bPlaying ? 1 : 0;
}

quint32 CDSGraph::GetCurFrame() const
{
    // The frame last handed to the widget, so it lags behind a pending seek.
    return m_nCurFrame;
}

bool CDSGraph::IsSeekPending() const
{
    std::lock_guard lock(m_mutex);
    return m_nSeekTarget >= 0 || m_nSeekInFlight >= 0 || m_bSeekPosted;
}

double CDSGraph::GetPlayClockSec() const
{
    std::lock_guard lock(m_mutex);
    if (!m_pEngine)
        return 0.0;
    const SFrameRate rate = m_pEngine->GetFrameRate();
    // While playing, a seek's frame is due when the seek was asked for (the sound starts
    // there at once); the picture catches up once decoded.
    if (m_nSeekTarget >= 0 || m_nSeekInFlight >= 0)
    {
        const double dTargetSec =
            rate.FrameToSec(m_nSeekTarget >= 0 ? m_nSeekTarget : m_nSeekInFlight);
        if (!m_bPlaying)
            return dTargetSec;
        return dTargetSec +
               std::chrono::duration<double>(Clock::now() - m_tSeekRequest).count() * m_dRate;
    }
    if (!m_bPlaying)
        return rate.FrameToSec(m_nPosFrame);
    const double dElapsedSec = std::chrono::duration<double>(Clock::now() - m_tClockStart).count();
    return rate.FrameToSec(m_nClockFrame) + dElapsedSec * m_dRate;
}

int CDSGraph::SeekTo(quint32 nFrame)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_pEngine)
            return -1;
        const quint32 nLast = quint32(m_pEngine->GetFrameCount() - 1);
        // One slot holds the request, so a later seek replaces one not yet started. Frame 5000 of
        // a 300-frame file becomes 299.
        m_nSeekTarget = int(std::min(nFrame, nLast));
        m_tSeekRequest = Clock::now();
    }
    m_cvWake.notify_all();
    return 0;
}

int CDSGraph::SetRate(double dRate)
{
    // Written as a negation so that NaN is refused too.
    if (!(dRate > 0) || !std::isfinite(dRate))
        return -1;
    {
        std::lock_guard lock(m_mutex);
        // Beyond these bounds playback would only show the last frame or never move; the
        // bounds keep the clock arithmetic finite.
        m_dRate = std::clamp(dRate, 1e-6, 1e6);
        // The clock multiplies all time since its start by m_dRate. Without a restart, 10 s played
        // at rate 1 would suddenly count as 20 s at rate 2.
        if (m_bPlaying)
            RestartClock(m_nPosFrame + 1, Clock::now());
    }
    m_cvWake.notify_all();
    return 0;
}

double CDSGraph::GetDuration() const
{
    std::lock_guard lock(m_mutex);
    return m_pEngine ? m_pEngine->GetDurationSec() : 0.0;
}

int CDSGraph::GetVideoSize(int& nWidth, int& nHeight) const
{
    std::lock_guard lock(m_mutex);
    // On failure the caller's width and height are left untouched.
    if (!m_pEngine)
        return -1;
    nWidth = m_pEngine->GetWidth();
    nHeight = m_pEngine->GetHeight();
    return 0;
}

CVideoWidget* CDSGraph::GetVideoWidget()
{
    // Made on first use, and again after a video window took the old one with it.
    if (!m_pVideoWidget)
    {
        m_pVideoWidget = new CVideoWidget(m_pVideoWindow);
        m_pVideoWidget->SetBackColor(m_clrBack);
        if (m_pVideoWindow)
        {
            FitVideoWidget();
            m_pVideoWidget->show();
        }
    }
    return m_pVideoWidget;
}

void CDSGraph::SetBackColor(const QColor& clrBack)
{
    m_clrBack = clrBack;
    GetVideoWidget()->SetBackColor(clrBack);
}

int CDSGraph::SetVideoWindow(QWidget* pWindow)
{
    if (m_pVideoWindow == pWindow && m_pVideoWidget)
    {
        FitVideoWidget();
        return 0;
    }
    if (m_pVideoWindow)
        m_pVideoWindow->removeEventFilter(this);
    // Otherwise the old window's destruction would still end playback in the new one.
    disconnect(m_connWindowGone);
    m_pVideoWindow = pWindow;
    CVideoWidget* pWidget = GetVideoWidget();
    if (!pWindow)
    {
        // A widget without a parent is a top-level window, so it is hidden before it is detached.
        pWidget->hide();
        pWidget->setParent(nullptr);
        return 0;
    }
    pWidget->setParent(pWindow);
    pWindow->installEventFilter(this);
    // The video window closing under a playing video ends playback as a user abort; the
    // picture widget goes with it and is made again on demand.
    m_connWindowGone = connect(pWindow, &QObject::destroyed, this,
                               [this]
                               {
                                   std::lock_guard lock(m_mutex);
                                   if (m_bPlaying)
                                   {
                                       m_bPlaying = false;
                                       PostEvent(EC_USERABORT);
                                   }
                               });
    FitVideoWidget();
    pWidget->show();
    return 0;
}

void CDSGraph::FitVideoWidget()
{
    if (!m_pVideoWidget || !m_pVideoWindow)
        return;
    m_pVideoWidget->setGeometry(m_pVideoWindow->rect());
    // Physical pixels: a 640 x 360 widget at ratio 1.5 gives 960 x 540.
    const QSize sizeDisplay = m_pVideoWidget->size() * m_pVideoWidget->devicePixelRatioF();
    {
        std::lock_guard lock(m_mutex);
        if (sizeDisplay == m_sizeDisplay)
            return;
        m_sizeDisplay = sizeDisplay;
        m_bRerender = m_pEngine && !m_bPlaying;
    }
    m_cvWake.notify_all();
}

bool CDSGraph::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pVideoWindow && pEvent->type() == QEvent::Resize)
        FitVideoWidget();
    // The resize is only observed; the window still receives it.
    return QObject::eventFilter(pWatched, pEvent);
}

int CDSGraph::ProcessGraphEvents(const GraphEventCallback& fnCallback)
{
    std::deque<int> dqEvents;
    {
        std::lock_guard lock(m_mutex);
        // The queue is emptied under the lock but the callbacks run outside it, so a callback may
        // call Play or SeekTo without deadlock. Events queued meanwhile wait for the next call.
        dqEvents.swap(m_dqEvents);
    }
    for (int nEvent : dqEvents)
    {
        if (fnCallback)
            fnCallback(m_pNotify.data(), nEvent, 0, 0);
    }
    return int(dqEvents.size());
}

void CDSGraph::TakeFrame()
{
    QImage image;
    int nFrame = 0;
    {
        std::lock_guard lock(m_mutex);
        m_bFramePosted = false;
        // Cleared even when there is nothing to show, or IsSeekPending would stay true. Pause and
        // Init can both have emptied m_imgPosted by now.
        m_bSeekPosted = false;
        if (m_nPostedGeneration != m_nGeneration || m_imgPosted.isNull())
            return;
        image.swap(m_imgPosted);
        nFrame = m_nPostedFrame;
        m_nShownFrame = nFrame;
    }
    m_nCurFrame = quint32(nFrame);
    // Marks the pixels as physical, so 960 x 540 at ratio 1.5 covers 640 x 360 in the widget.
    image.setDevicePixelRatio(GetVideoWidget()->devicePixelRatioF());
    // Converted at the size shown, pixel aspect included.
    GetVideoWidget()->SetFrame(image, 1.0);
}

void CDSGraph::NotifyEvents()
{
    {
        std::lock_guard lock(m_mutex);
        m_bEventPosted = false;
        // Init or an earlier ProcessGraphEvents may have emptied the queue already.
        if (m_dqEvents.empty())
            return;
    }
    // Only announces the events; they stay queued until ProcessGraphEvents. On the receiver's own
    // thread this is a direct call, so the lock must be released first.
    if (m_pNotify)
        QMetaObject::invokeMethod(m_pNotify, "OnPlaybackEvent", Qt::AutoConnection);
}
