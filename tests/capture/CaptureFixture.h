#pragma once

#include "CCapBase.h"
#include "FfmpegRun.h"
#include "TestCameras.h"
#include "TestCamerasTest.h"

#include <QApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What a channel's callback saw; filled on the streaming thread, read by the test.
struct SFrameLog
{
    struct SCall
    {
        int nDevice;
        int nWidth;
        int nHeight;
        int nBitCount;
        std::thread::id thread;
    };
    std::mutex mx;
    std::condition_variable cv;
    std::vector<SCall> lstCalls;
    std::vector<std::vector<unsigned char>> lstFrames; // copies while bKeepPixels
    std::atomic<bool> bKeepPixels{false};

    static int CallBack(int nDevice, const unsigned char* pBuffer, int nWidth, int nHeight,
                        int nBitCount, void* pUser)
    {
        auto* pLog = static_cast<SFrameLog*>(pUser);
        std::lock_guard lock(pLog->mx);
        pLog->lstCalls.push_back({nDevice, nWidth, nHeight, nBitCount, std::this_thread::get_id()});
        if (pLog->bKeepPixels)
            pLog->lstFrames.emplace_back(pBuffer, pBuffer + nWidth * nHeight * nBitCount / 8);
        pLog->cv.notify_all();
        return 0;
    }

    size_t Count()
    {
        std::lock_guard lock(mx);
        return lstCalls.size();
    }
    // Waits until at least n calls came; false after a generous limit (a hung stream).
    bool WaitFor(size_t n)
    {
        std::unique_lock lock(mx);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return lstCalls.size() >= n; });
    }
    std::vector<SCall> Calls()
    {
        std::lock_guard lock(mx);
        return lstCalls;
    }
};

// Frame 0 of the test pattern as the ffmpeg command line makes it: BGR24, top row first.
inline std::vector<unsigned char> PatternFrame0(int nWidth, int nHeight)
{
    const QByteArray raw =
        FfmpegOutput(
            {"-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=%1x%2:rate=30,format=yuyv422").arg(nWidth).arg(nHeight),
             "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", "-"})
            .value_or(QByteArray());
    return {raw.begin(), raw.end()};
}

// The fixture of every Lensora test here.
using CaptureTest = TestCamerasTest;
