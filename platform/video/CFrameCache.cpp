/*
 * Holds its own reference to each frame in a map ordered by frame number, with m_nBytes as the
 * running sum of their buffer sizes.
 */
#include "CFrameCache.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <cstdlib>

CFrameCache::~CFrameCache()
{
    Clear();
}

size_t CFrameCache::FrameBytes(const AVFrame* pFrame)
{
    size_t nBytes = 0;
    for (AVBufferRef* pBuf : pFrame->buf)
    {
        if (pBuf)
            nBytes += pBuf->size;
    }
    return nBytes;
}

AVFrame* CFrameCache::Get(int nFrame) const
{
    const auto it = m_mapFrames.find(nFrame);
    return it == m_mapFrames.end() ? nullptr : av_frame_clone(it->second);
}

// A frame already held is left as it is, without trimming.
void CFrameCache::Put(int nFrame, const AVFrame* pFrame, int nCentre)
{
    if (m_mapFrames.count(nFrame))
        return;
    AVFrame* pCopy = av_frame_clone(pFrame);
    if (!pCopy)
        return;
    m_mapFrames.emplace(nFrame, pCopy);
    m_nBytes += FrameBytes(pCopy);
    // The map is sorted, so the farthest frame is at one end. With frames 40 to 55 around 50, 40
    // goes (10 against 5); a tie drops the first. One frame stays even if over the limit.
    while (m_nBytes > m_nLimitBytes && m_mapFrames.size() > 1)
    {
        auto itFirst = m_mapFrames.begin();
        auto itLast = std::prev(m_mapFrames.end());
        auto itDrop = std::abs(itLast->first - nCentre) > std::abs(nCentre - itFirst->first)
                          ? itLast
                          : itFirst;
        m_nBytes -= FrameBytes(itDrop->second);
        av_frame_free(&itDrop->second);
        m_mapFrames.erase(itDrop);
    }
}

void CFrameCache::Clear()
{
    for (auto& [nFrame, pFrame] : m_mapFrames)
        av_frame_free(&pFrame);
    m_mapFrames.clear();
    m_nBytes = 0;
}
