#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct AVCodecContext;
struct AVFormatContext;
struct SwrContext;

// The sound of the open video file through SDL2's audio queue. The player calls it on the
// user-interface thread; a feeder thread of its own decodes ahead while sound is running and
// keeps at most kAheadSec queued. Without an audio output (no device, SDL_AUDIODRIVER=dummy
// or a driver that fails to open) or without an audio stream every call does nothing.
class CAudioPlayer
{
public:
    CAudioPlayer();
    ~CAudioPlayer();
    CAudioPlayer(const CAudioPlayer&) = delete;
    CAudioPlayer& operator=(const CAudioPlayer&) = delete;

    // Replaces the current file; silent when it has no audio stream. UI thread.
    void Open(const QString& strPath);
    // Plays from dStartSec of the file on. UI thread.
    void Start(double dStartSec);
    // Silences and drops what is queued. UI thread.
    void Stop();
    // Keeps the sound with the picture: restarts it at dVideoSec when the two have drifted
    // apart by more than a frame or two. No effect while stopped. UI thread.
    void Follow(double dVideoSec);

    bool HasOutput() const { return m_nDevice != 0; }
    bool HasAudio() const { return m_pFormat != nullptr; }
    bool IsRunning() const { return m_thread.joinable(); }
    // Time in the file of the sound being heard now; meaningful while running.
    double GetPositionSec() const;
    // Bytes handed to the output since the last Start (tests see that sound was fed).
    std::int64_t GetQueuedTotal() const { return m_nBytesQueued.load(std::memory_order_acquire); }

private:
    void Close();
    void Feed();        // feeder thread
    bool DecodeChunk(); // feeder thread: queues one packet's samples; false at end of stream
    void QueueSamples(const std::uint8_t* pData, int nSamples);

    std::uint32_t m_nDevice = 0; // SDL audio device id; 0 when there is no output
    int m_nOutRate = 0;          // samples per second of the device
    int m_nOutChannels = 0;
    AVFormatContext* m_pFormat = nullptr; // owned by the feeder thread while it runs
    AVCodecContext* m_pCodec = nullptr;
    SwrContext* m_pResample = nullptr;
    int m_nStream = -1;

    double m_dStartSec = 0;          // file time of the first sample queued after Start
    std::int64_t m_nSkipSamples = 0; // feeder thread: output samples still to drop before start
    std::atomic<std::int64_t> m_nBytesQueued{0};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cvStop;
    bool m_bStop = false; // guarded by m_mutex
};
