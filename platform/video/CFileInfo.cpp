/*
 * Opens a video through CVideoEngine and answers queries about its timing, size and pictures.
 * SetFileName has to succeed first; before that the picture methods return an empty image or null.
 * Both ways to a picture turn the time into a frame number with FrameAt, fetch that frame through
 * CDeinterlacer and free it once converted.
 */
#include "CFileInfo.h"

#include "CDeinterlacer.h"
#include "CSysRef.h"
#include "CVideoEngine.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <algorithm>

CFileInfo::CFileInfo() = default;
CFileInfo::~CFileInfo() = default;

int CFileInfo::SetFileName(const QString& strPath)
{
    m_strLastError.clear();
    std::shared_ptr<CVideoEngine> pEngine = CVideoEngine::Open(strPath, &m_strLastError);
    // Set only when the open itself worked, so a reason written by Open is not overwritten.
    if (pEngine && pEngine->GetVideoStreamCount() <= 0)
        m_strLastError = QStringLiteral("No video stream");
    if (!pEngine || pEngine->GetVideoStreamCount() <= 0)
        return 0;
    // Members change only from here on: after a failed call the previous engine and file name stay
    // in use.
    m_pEngine = std::move(pEngine);
    m_strFileName = strPath;
    const SFrameRate rate = m_pEngine->GetFrameRate();
    CSysRef::SetFrameRate(rate.m_nNum, rate.m_nDen);
    return 1;
}

int CFileInfo::GetVideoStreamCount() const
{
    return m_pEngine ? m_pEngine->GetVideoStreamCount() : 0;
}

QString CFileInfo::GetFileName() const
{
    return m_strFileName;
}

double CFileInfo::FrameToSec(quint32 nFrame) const
{
    const SFrameRate rate = m_pEngine ? m_pEngine->GetFrameRate() : SFrameRate{};
    return rate.FrameToSec(nFrame);
}

quint32 CFileInfo::GetFrameCount() const
{
    return m_pEngine ? quint32(m_pEngine->GetFrameCount()) : 0;
}

double CFileInfo::GetDuration() const
{
    return m_pEngine ? m_pEngine->GetDurationSec() : 0.0;
}

bool CFileInfo::GetVideoSize(int& nWidth, int& nHeight) const
{
    if (!m_pEngine)
        return false;
    nWidth = m_pEngine->GetWidth();
    nHeight = m_pEngine->GetHeight();
    return true;
}

// Callers check m_pEngine first. Times past the end give the last frame: in a file of 100 frames,
// frame 250 becomes 99.
int CFileInfo::FrameAt(double dTimeSec) const
{
    const quint32 nFrame = m_pEngine->GetFrameRate().SecToFrame(dTimeSec);
    return int(std::min<quint32>(nFrame, quint32(m_pEngine->GetFrameCount() - 1)));
}

QImage CFileInfo::GetBitmap(double dTimeSec, int nWidth, int nHeight)
{
    if (!m_pEngine || nWidth <= 0 || nHeight <= 0)
        return QImage();
    AVFrame* pFrame =
        CDeinterlacer::GetShownFrame(*m_pEngine, FrameAt(dTimeSec), CVideoEngine::EKeep::Target);
    QImage image = CVideoEngine::ToImage(pFrame, nWidth, nHeight, QImage::Format_RGB888);
    av_frame_free(&pFrame);
    return image;
}

int CFileInfo::GetBitmap(double dTimeSec, quint8*& pBuffer, int& nWidth, int& nHeight)
{
    // The sizes go in by value and come back through the pointers, so on failure the caller's
    // nWidth and nHeight keep their values.
    pBuffer = GetThumbnail(dTimeSec, nWidth, nHeight, &nWidth, &nHeight);
    return pBuffer ? 1 : 0;
}

quint8* CFileInfo::GetThumbnail(double dTimeSec, int nWidth, int nHeight, int* pnWidth,
                                int* pnHeight)
{
    if (!m_pEngine || nWidth <= 0 || nHeight <= 0)
        return nullptr;
    AVFrame* pFrame =
        CDeinterlacer::GetShownFrame(*m_pEngine, FrameAt(dTimeSec), CVideoEngine::EKeep::Target);
    quint8* pBlock = CVideoEngine::ToThumbnail(pFrame, nWidth, nHeight);
    av_frame_free(&pFrame);
    if (pBlock)
    {
        if (pnWidth)
            *pnWidth = nWidth;
        if (pnHeight)
            *pnHeight = nHeight;
    }
    return pBlock;
}
