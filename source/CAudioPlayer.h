#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct AVCodecContext;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFormatContext;
struct SwrContext;

// The sound of the open video file through SDL2's audio queue. The player calls it on the
// user-interface thread; a feeder thread of its own decodes ahead while sound is running and
// keeps at most kAheadSec queued. Times are seconds from the start of the video's first frame,
// the player's frame times, whenever the sound starts in the file. At rates other than 1 the
// sound is stretched with its pitch kept (libavfilter's atempo). Without an audio output (no
// device, or a driver that fails to open) or without an audio stream every call does nothing.
class CAudioPlayer
{
public:
    CAudioPlayer();
    ~CAudioPlayer();
    CAudioPlayer(const CAudioPlayer&) = delete;
    CAudioPlayer& operator=(const CAudioPlayer&) = delete;

    // Replaces the current file; silent when it has no audio stream. UI thread.
    void Open(const QString& strPath);
    // Plays from dStartSec on, at dRate times the normal speed (0.5 to 2.0). UI thread.
    void Start(double dStartSec, double dRate = 1.0);
    // Silences and drops what is queued. UI thread.
    void Stop();
    // Keeps the sound with the playback clock: restarts it at dClockSec when the two have
    // drifted apart by more than kMaxDriftSec. No effect while stopped. UI thread.
    void Follow(double dClockSec);

    bool HasOutput() const { return m_nDevice != 0; }
    bool HasAudio() const { return m_pFormat != nullptr; }
    bool IsRunning() const { return m_thread.joinable(); }
    // Time in the file of the sound being heard now; meaningful while running.
    double GetPositionSec() const;
    // Bytes handed to the output since the last Start (tests see that sound was fed).
    std::int64_t GetQueuedTotal() const { return m_nBytesQueued.load(std::memory_order_acquire); }
    // Output format: samples per second and interleaved signed 16-bit channels.
    int GetOutputRate() const { return m_nOutRate; }
    int GetOutputChannels() const { return m_nOutChannels; }
    // Sees every block of samples as it is handed to the output (tests); called on the feeder
    // thread, so set it only while stopped.
    using SampleTap = std::function<void(const std::int16_t* pSamples, int nFrames)>;
    void SetSampleTap(SampleTap tap) { m_tap = std::move(tap); }

    static constexpr double kMaxDriftSec = 0.2;

private:
    void Close();
    bool OpenTempo(double dRate);
    void CloseTempo();
    void Feed();        // feeder thread
    bool DecodeChunk(); // feeder thread: queues one packet's samples; false at end of stream
    // Feeder thread: samples at the output's format, at the normal speed, on their way through
    // the start trim and the tempo filter; null pData with 0 drains the filter.
    void PushSamples(const std::uint8_t* pData, int nSamples);
    void QueueSamples(const std::uint8_t* pData, int nSamples);

    std::uint32_t m_nDevice = 0; // SDL audio device id; 0 when there is no output
    int m_nOutRate = 0;          // samples per second of the device
    int m_nOutChannels = 0;
    AVFormatContext* m_pFormat = nullptr; // owned by the feeder thread while it runs
    AVCodecContext* m_pCodec = nullptr;
    SwrContext* m_pResample = nullptr;
    AVFilterGraph* m_pTempoGraph = nullptr; // null at the normal rate
    AVFilterContext* m_pTempoIn = nullptr;
    AVFilterContext* m_pTempoOut = nullptr;
    int m_nStream = -1;
    double m_dVideoStartSec = 0; // stream time of the video's first frame
    double m_dRate = 1.0;
    SampleTap m_tap;

    double m_dStartSec = 0;          // time of the first sample queued after Start
    std::int64_t m_nSkipSamples = 0; // feeder thread: output samples still to drop before start
    std::atomic<std::int64_t> m_nBytesQueued{0};
    std::atomic<bool> m_bEnded{false}; // the feeder has queued the last sample
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cvStop;
    bool m_bStop = false; // guarded by m_mutex
};
