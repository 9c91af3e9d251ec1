#pragma once

#include "CDeinterlacer.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class CVideoEngine;
struct AVFrame;

// Decodes (and deinterlaces, as shown) the frames just before the paused position ahead of need, so
// that Previous Frame finds them decoded instead of decoding the group of pictures again. It works
// on a thread of its own, at low priority, with a demuxer and decoder of its own (a private engine
// on the same file, so the frames are the very frames the shared engine decodes). It idles while
// playing. Every member may be called from any thread.
class CBackStepPrefetcher
{
public:
    // Bound of the frames kept, in bytes of picture data (about 60 frames of 1080p 4:2:0).
    static constexpr size_t kBudgetBytes = size_t(192) << 20;

    CBackStepPrefetcher();
    ~CBackStepPrefetcher();
    CBackStepPrefetcher(const CBackStepPrefetcher&) = delete;
    CBackStepPrefetcher& operator=(const CBackStepPrefetcher&) = delete;

    // The file stepped in (an empty path for none); drops everything kept.
    void SetFile(const QString& strPath);
    // The frame now shown while paused: the frames before it are made ready.
    void SetPosition(int nFrame);
    // While playing nothing is decoded here (the player's decoding has the machine).
    void Suspend();
    // A frame decoded elsewhere (the one just shown): kept when it is near the position, so it
    // is not decoded here again. The caller keeps its reference.
    void Offer(int nFrame, const AVFrame* pFrame);
    // A new reference to frame nFrame when it is ready (free it with av_frame_free), or null.
    AVFrame* Take(int nFrame);

private:
    void ThreadMain();
    // Prefetch thread, m_mutex held: the frame to decode next, or -1 when nothing is missing.
    int NextMissing();
    void TrimTo(int nLow, int nHigh);
    // m_mutex held: frames made under another deinterlacing mode are not shown.
    void DropIfModeChanged();
    bool OpenEngine(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_cvWake;
    std::thread m_thread;
    bool m_bQuit = false;
    QString m_strPath;
    unsigned m_nFileGeneration = 0;      // bumped by SetFile: work on an older file drops itself
    int m_nPosition = -1;                // -1: suspended
    std::map<int, AVFrame*> m_mapFrames; // as shown (deinterlaced in m_eMode where flagged)
    EDeinterlace m_eMode = CDeinterlacer::GetMode();
    int m_nWindow = 0;   // frames kept below the position, from the frame size; 0 until known
    int m_nFillLow = -1; // lowest frame of the pass filling the window, -1 between passes

    // Prefetch thread only.
    std::shared_ptr<CVideoEngine> m_pEngine;
    QString m_strEnginePath;
};
