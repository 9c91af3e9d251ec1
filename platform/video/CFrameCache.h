#pragma once

#include <cstddef>
#include <map>

struct AVFrame;

// Decoded frames around the position last asked for, so stepping back re-uses them instead of
// decoding the group of pictures again. Bounded by bytes of picture data: when full, the frame
// farthest from the last request goes first. Not thread-safe: CVideoEngine guards it.
class CFrameCache
{
public:
    explicit CFrameCache(size_t nLimitBytes) : m_nLimitBytes(nLimitBytes) {}
    ~CFrameCache();
    CFrameCache(const CFrameCache&) = delete;
    CFrameCache& operator=(const CFrameCache&) = delete;

    // A new reference to frame nFrame (the caller frees it), or null.
    AVFrame* Get(int nFrame) const;
    // Keeps a reference to pFrame as frame nFrame, then trims around nCentre.
    void Put(int nFrame, const AVFrame* pFrame, int nCentre);
    void Clear();

    size_t GetLimitBytes() const { return m_nLimitBytes; }
    void SetLimitBytes(size_t nLimitBytes) { m_nLimitBytes = nLimitBytes; }

private:
    static size_t FrameBytes(const AVFrame* pFrame);

    std::map<int, AVFrame*> m_mapFrames;
    size_t m_nBytes = 0;
    size_t m_nLimitBytes;
};
