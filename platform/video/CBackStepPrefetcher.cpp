#include "CBackStepPrefetcher.h"

#include "CDeinterlacer.h"
#include "CVideoEngine.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace
{
size_t FrameBytes(const AVFrame* pFrame)
{
    size_t nBytes = 0;
    for (const AVBufferRef* pBuf : pFrame->buf)
    {
        if (pBuf)
            nBytes += pBuf->size;
    }
    return nBytes;
}

int WindowFor(size_t nFrameBytes)
{
    return int(std::clamp<size_t>(
        CBackStepPrefetcher::kBudgetBytes / std::max<size_t>(nFrameBytes, 1), 2, 250));
}
} // namespace

CBackStepPrefetcher::CBackStepPrefetcher()
{
    m_thread = std::thread([this] { ThreadMain(); });
}

CBackStepPrefetcher::~CBackStepPrefetcher()
{
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_cvWake.notify_all();
    m_thread.join();
    TrimTo(0, -1);
}

void CBackStepPrefetcher::SetFile(const QString& strPath)
{
    {
        std::lock_guard lock(m_mutex);
        if (strPath == m_strPath)
            return;
        m_strPath = strPath;
        ++m_nFileGeneration;
        m_nPosition = -1;
        m_nFillLow = -1;
        m_nWindow = 0;
        TrimTo(0, -1);
    }
    m_cvWake.notify_all();
}

void CBackStepPrefetcher::SetPosition(int nFrame)
{
    {
        std::lock_guard lock(m_mutex);
        m_nPosition = std::max(nFrame, 0);
        if (m_nWindow > 0)
            TrimTo(m_nPosition - m_nWindow, m_nPosition + m_nWindow / 4);
    }
    m_cvWake.notify_all();
}

void CBackStepPrefetcher::Suspend()
{
    std::lock_guard lock(m_mutex);
    m_nPosition = -1;
}

void CBackStepPrefetcher::Offer(int nFrame, const AVFrame* pFrame)
{
    std::lock_guard lock(m_mutex);
    DropIfModeChanged();
    if (!pFrame || m_strPath.isEmpty() || m_mapFrames.count(nFrame))
        return;
    if (AVFrame* pCopy = av_frame_clone(pFrame))
        m_mapFrames.emplace(nFrame, pCopy);
}

AVFrame* CBackStepPrefetcher::Take(int nFrame)
{
    std::lock_guard lock(m_mutex);
    DropIfModeChanged();
    const auto it = m_mapFrames.find(nFrame);
    return it == m_mapFrames.end() || !it->second ? nullptr : av_frame_clone(it->second);
}

void CBackStepPrefetcher::DropIfModeChanged()
{
    const EDeinterlace eMode = CDeinterlacer::GetMode();
    if (eMode == m_eMode)
        return;
    m_eMode = eMode;
    TrimTo(0, -1);
    m_nFillLow = -1;
}

void CBackStepPrefetcher::TrimTo(int nLow, int nHigh)
{
    for (auto it = m_mapFrames.begin(); it != m_mapFrames.end();)
    {
        if (it->first >= nLow && it->first <= nHigh)
        {
            ++it;
            continue;
        }
        av_frame_free(&it->second);
        it = m_mapFrames.erase(it);
    }
}

int CBackStepPrefetcher::NextMissing()
{
    if (!m_pEngine || m_nPosition <= 0 || m_nPosition >= m_pEngine->GetFrameCount())
        return -1;
    const int nWindow = m_nWindow > 0 ? m_nWindow : 2;
    const int nLow = std::max(0, m_nPosition - nWindow);
    const auto Missing = [this](int nFrame) { return m_mapFrames.count(nFrame) == 0; };
    // A pass starts once the nearer three quarters of the window have a hole and then fills
    // all of it, in runs that each decode forward from one key frame: frames are never decoded
    // one by one from their key frame, and the frames still kept cover the steps the pass
    // takes (a pass into the group before costs a decode of most of that group).
    if (m_nFillLow >= m_nPosition || m_nFillLow < nLow)
        m_nFillLow = -1;
    if (m_nFillLow < 0)
    {
        bool bHole = false;
        for (int nFrame = std::max(nLow, m_nPosition - std::max(nWindow * 3 / 4, 1));
             nFrame < m_nPosition && !bHole; ++nFrame)
            bHole = Missing(nFrame);
        if (!bHole)
            return -1;
        m_nFillLow = nLow;
    }
    int nHighest = -1;
    for (int nFrame = m_nPosition - 1; nFrame >= m_nFillLow && nHighest < 0; --nFrame)
        if (Missing(nFrame))
            nHighest = nFrame;
    if (nHighest < 0)
    {
        m_nFillLow = -1;
        return -1;
    }
    const int nKey = m_pEngine->GetIndex().KeyFrameFor(nHighest);
    for (int nFrame = std::max(m_nFillLow, nKey); nFrame <= nHighest; ++nFrame)
        if (Missing(nFrame))
            return nFrame;
    return nHighest;
}

bool CBackStepPrefetcher::OpenEngine(std::unique_lock<std::mutex>& lock)
{
    const QString strPath = m_strPath;
    m_pEngine.reset();
    m_strEnginePath = strPath;
    lock.unlock();
    std::shared_ptr<CVideoEngine> pEngine =
        CVideoEngine::Open(strPath, nullptr, CVideoEngine::EShare::Private);
    // The frames are kept here; the engine keeps the few a deinterlaced frame is made from.
    if (pEngine && pEngine->GetVideoStreamCount() > 0)
        pEngine->SetCacheLimitBytes(size_t(pEngine->GetWidth()) * size_t(pEngine->GetHeight()) * 8);
    else
        pEngine.reset();
    lock.lock();
    if (strPath != m_strPath)
        return false;
    m_pEngine = std::move(pEngine);
    if (m_pEngine && m_nWindow == 0)
        m_nWindow =
            WindowFor(size_t(m_pEngine->GetWidth()) * size_t(m_pEngine->GetHeight()) * 3 / 2);
    return m_pEngine != nullptr;
}

void CBackStepPrefetcher::ThreadMain()
{
    // Below the player's own decoding; the decoder's threads, made from this one, inherit it.
    // The private engine (a second index pass over the file) is opened only once there is
    // something before the position, not for every file opened at frame 0.
    setpriority(PRIO_PROCESS, gettid(), 10);
    std::unique_lock lock(m_mutex);
    while (!m_bQuit)
    {
        m_cvWake.wait(lock,
                      [this]
                      {
                          return m_bQuit || (m_nPosition > 0 && !m_strPath.isEmpty() &&
                                             (m_strEnginePath != m_strPath || NextMissing() >= 0));
                      });
        if (m_bQuit)
            break;
        if (m_strEnginePath != m_strPath)
        {
            OpenEngine(lock);
            continue;
        }
        const int nFrame = NextMissing();
        const unsigned nGeneration = m_nFileGeneration;
        const std::shared_ptr<CVideoEngine> pEngine = m_pEngine;
        const EDeinterlace eMode = m_eMode;
        lock.unlock();
        AVFrame* pFrame =
            CDeinterlacer::GetShownFrame(*pEngine, nFrame, CVideoEngine::EKeep::Target);
        lock.lock();
        DropIfModeChanged();
        if (nGeneration != m_nFileGeneration || eMode != m_eMode || m_mapFrames.count(nFrame))
        {
            av_frame_free(&pFrame);
            continue;
        }
        if (pFrame)
            m_nWindow = WindowFor(FrameBytes(pFrame));
        // A frame that cannot be decoded is remembered as such, or it would be tried forever.
        m_mapFrames.emplace(nFrame, pFrame);
        if (m_nPosition >= 0)
            TrimTo(m_nPosition - m_nWindow, m_nPosition + m_nWindow / 4);
    }
}
