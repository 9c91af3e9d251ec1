#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// A converted frame: nHeight tightly packed BGR24 rows of nWidth pixels, last row first.
struct SFrame
{
    std::vector<std::uint8_t> lstData;
    int nWidth = 0;
    int nHeight = 0;
};

// Hands the latest frame from a streaming thread to the user-interface thread without copying
// pixels: frames are swapped in and out, so at most three buffers circulate and a frame that is
// not taken in time is overwritten by the next one.
class CFrameSlot
{
public:
    // Streaming thread: gives frame to the slot and gets back a buffer to fill next. True when
    // the user-interface thread has to be woken (no wake-up is pending yet).
    bool Publish(SFrame& frame);
    // User-interface thread: swaps the latest frame into shown if a new one came; true then.
    // Clears the pending wake-up either way.
    bool Take(SFrame& shown);

private:
    std::mutex m_mx;
    SFrame m_latest;
    bool m_bFresh = false;
    bool m_bWakePending = false;
};
