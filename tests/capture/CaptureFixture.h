#pragma once

#include "CCapBase.h"

#include <QApplication>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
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
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-f", "lavfi", "-i",
         QStringLiteral("testsrc2=size=%1x%2:rate=30,format=yuyv422").arg(nWidth).arg(nHeight),
         "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
    if (!ffmpeg.waitForFinished(60000))
        return {};
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    return {raw.begin(), raw.end()};
}

// A QApplication for the widgets and dialogs, and PICTAVO_TEST_CAMERAS for each test.
class CaptureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int s_nArgc = 1;
        static char s_szName[] = "capture_test";
        static char* s_pArgv[] = {s_szName, nullptr};
        if (!QApplication::instance())
            new QApplication(s_nArgc, s_pArgv);
    }
    void TearDown() override { CCapBase::SetDialogHook(nullptr); }

    static std::unique_ptr<CCapBase> MakeCapBase(int nTestCameras)
    {
        setenv("PICTAVO_TEST_CAMERAS", std::to_string(nTestCameras).c_str(), 1);
        return std::make_unique<CCapBase>();
    }
    // Runs the user-interface thread's events until pred holds; false after a generous limit.
    template <class Pred> static bool PumpUntil(Pred pred)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred())
        {
            if (std::chrono::steady_clock::now() > tEnd)
                return false;
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};
