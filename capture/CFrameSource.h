#pragma once

#include "CDeviceList.h"
#include "CFrameConverter.h"
#include "CFrameSlot.h"
#include "CV4l2Rows.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

// One device opened for streaming through FFmpeg: reads, decodes and converts to bottom-up
// BGR24. Lives on one channel's streaming thread; every wait ends when stop is requested.
class CFrameSource
{
public:
    explicit CFrameSource(std::stop_token stop);
    ~CFrameSource();
    CFrameSource(const CFrameSource&) = delete;
    CFrameSource& operator=(const CFrameSource&) = delete;

    // 0, or a negative FFmpeg error.
    int Open(const SDeviceInfo& dev, const SCaptureFormat& fmt);
    // Waits for the next frame and converts it into frame (reusing its buffer): 0, or a negative
    // FFmpeg error (AVERROR_EXIT when stopped; end of stream or device error otherwise).
    int ReadFrame(SFrame& frame);

    // The lavfi graph of a test pattern in the given format.
    static std::string TestPatternGraph(const SCaptureFormat& fmt);
    static constexpr SCaptureFormat s_TestPatternDefault{"", 640, 480, 30};

private:
    int Decode();
    // Waits until tDue, or until stop is requested: false then.
    bool WaitUntil(std::chrono::steady_clock::time_point tDue);
    static int Interrupt(void* pOpaque);

    std::stop_token m_stop;
    AVFormatContext* m_pFormat = nullptr;
    AVCodecContext* m_pCodec = nullptr;
    AVPacket* m_pPacket = nullptr;
    AVFrame* m_pFrame = nullptr;
    CFrameConverter m_converter;
    int m_nStream = -1;

    // Test patterns are generated on demand and paced here at their frame rate.
    bool m_bPaced = false;
    std::chrono::steady_clock::duration m_tFrameInterval{};
    std::chrono::steady_clock::time_point m_tNextDue;

    std::mutex m_mxWait;
    std::condition_variable_any m_cvWait;
};
