#include "CDSGraph.h"

#include "CVideoEngine.h"
#include "CVideoWidget.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

CDSGraph::CDSGraph()
{
    m_thread = std::thread([this] { ThreadMain(); });
}

CDSGraph::~CDSGraph()
{
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_cvWake.notify_all();
    m_thread.join();
    if (m_pVideoWindow)
        m_pVideoWindow->removeEventFilter(this);
    disconnect(m_connWindowGone);
    delete m_pVideoWidget.data();
}

int CDSGraph::Init(QString strPath, QWidget* pVideoWindow, QObject* pNotifyWindow)
{
    std::shared_ptr<CVideoEngine> pEngine = CVideoEngine::Open(strPath);
    if (pEngine && pEngine->GetVideoStreamCount() <= 0)
        pEngine.reset();
    SetVideoWindow(pVideoWindow);
    m_pNotify = pNotifyWindow;
    {
        std::lock_guard lock(m_mutex);
        ++m_nGeneration;
        m_pEngine = pEngine;
        m_bPlaying = false;
        m_dqEvents.clear();
        m_nPosFrame = 0;
        m_nSeekTarget = pEngine ? 0 : -1;
    }
    m_cvWake.notify_all();
    m_nCurFrame = 0;
    m_dPixelAspect = pEngine ? pEngine->GetPixelAspect() : 1.0;
    GetVideoWidget()->SetFrame(QImage(), m_dPixelAspect);
    return pEngine ? 0 : -1;
}

int CDSGraph::Play()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_pEngine)
            return -1;
        if (!m_bPlaying)
        {
            m_bPlaying = true;
            RestartClock(m_nPosFrame + 1, Clock::now());
        }
    }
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
    return m_nCurFrame;
}

int CDSGraph::SeekTo(quint32 nFrame)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_pEngine)
            return -1;
        const quint32 nLast = quint32(m_pEngine->GetFrameCount() - 1);
        m_nSeekTarget = int(std::min(nFrame, nLast));
    }
    m_cvWake.notify_all();
    return 0;
}

int CDSGraph::SetRate(double dRate)
{
    if (!(dRate > 0) || !std::isfinite(dRate))
        return -1;
    {
        std::lock_guard lock(m_mutex);
        // Beyond these bounds playback would only show the last frame or never move; the
        // bounds keep the clock arithmetic finite.
        m_dRate = std::clamp(dRate, 1e-6, 1e6);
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
    if (!m_pEngine)
        return -1;
    nWidth = m_pEngine->GetWidth();
    nHeight = m_pEngine->GetHeight();
    return 0;
}

CVideoWidget* CDSGraph::GetVideoWidget()
{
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
    disconnect(m_connWindowGone);
    m_pVideoWindow = pWindow;
    CVideoWidget* pWidget = GetVideoWidget();
    if (!pWindow)
    {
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
    if (m_pVideoWidget && m_pVideoWindow)
        m_pVideoWidget->setGeometry(m_pVideoWindow->rect());
}

bool CDSGraph::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pVideoWindow && pEvent->type() == QEvent::Resize)
        FitVideoWidget();
    return QObject::eventFilter(pWatched, pEvent);
}

int CDSGraph::ProcessGraphEvents(const GraphEventCallback& fnCallback)
{
    std::deque<int> dqEvents;
    {
        std::lock_guard lock(m_mutex);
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
        if (m_nPostedGeneration != m_nGeneration || m_imgPosted.isNull())
            return;
        image.swap(m_imgPosted);
        nFrame = m_nPostedFrame;
    }
    m_nCurFrame = quint32(nFrame);
    GetVideoWidget()->SetFrame(image, m_dPixelAspect);
}

void CDSGraph::NotifyEvents()
{
    {
        std::lock_guard lock(m_mutex);
        m_bEventPosted = false;
        if (m_dqEvents.empty())
            return;
    }
    if (m_pNotify)
        QMetaObject::invokeMethod(m_pNotify, "OnPlaybackEvent", Qt::AutoConnection);
}
