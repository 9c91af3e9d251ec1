// The camera path from a Grab press to the finished file and library entry, per image type,
// at 640 x 480 and 1280 x 720 of the test-pattern camera (30 fps), beside the grab store alone
// on the very frames the grabs took (conversion, file, entry, thumbnail) and the ffmpeg command
// line writing such a frame. The
// design goal: the press reaches its file within two frame intervals plus the encoding time. Then
// the frame callback's cost per frame without a pending grab, beside one copy of the frame (what a
// copy per frame would cost). Run with QT_QPA_PLATFORM=offscreen.

#include "CCamDlg.h"
#include "CCamPane.h"
#include "CCamPaneToolBar.h"
#include "CCapBase.h"
#include "CClipObj.h"
#include "CClipSink.h"
#include "CGrabStore.h"
#include "CImage.h"
#include "CSetObj.h"
#include "FfmpegRun.h"
#include "TestCameras.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// Presses per image type and frame size, so two sizes and five types make 100 timed presses in
// all.
constexpr int kGrabs = 10;
constexpr double kFrameIntervalMs = 1000.0 / 30.0;

// Notes when each entry arrived, on the user-interface thread.
class CTimingSink : public CClipSink
{
public:
    void OnAddClip(CClipObj* pClip) override
    {
        // The time is taken first, so that copying the thumbnail and deleting the entry below do
        // not count towards the grab.
        m_tLast = Clock::now();
        ++m_nClips;
        m_lastThumb.clear();
        // The pixels start 40 bytes into the thumbnail block; 80 x 60 x 3 = 14,400 bytes are kept
        // for SFrameTap::FrameOf to compare. Without a thumbnail the list stays empty and matches
        // no frame.
        if (pClip->m_pThumb)
            m_lastThumb.assign(pClip->m_pThumb + 40, pClip->m_pThumb + 40 + 80 * 60 * 3);
        delete pClip;
    }
    // A failure raises the count as well, because BenchGrabs waits without a time limit for
    // m_nClips to rise.
    void OnGrabFailed(const QString& strReason) override
    {
        std::fprintf(stderr, "grab failed: %s\n", qPrintable(strReason));
        ++m_nClips;
    }
    Clock::time_point m_tLast;
    int m_nClips = 0;
    std::vector<unsigned char> m_lastThumb;
};

// Sits between the channel and the pane's dialog and keeps the latest frames, so that the
// frame a grab took can be found again by the entry's thumbnail (made from that very frame).
struct SFrameTap
{
    // Must be set before CallBack is registered, since every frame is passed on to it.
    CCamDlg* pDlg = nullptr;
    // Guards the kept frames and their size, which CallBack writes and FrameOf reads.
    std::mutex mx;
    std::deque<std::vector<unsigned char>> lstLatest;
    int nWidth = 0;
    int nHeight = 0;

    static int CallBack(int nDevice, const unsigned char* pBuffer, int nWidth, int nHeight,
                        int nBits, void* pUser)
    {
        auto* pTap = static_cast<SFrameTap*>(pUser);
        {
            std::lock_guard lock(pTap->mx);
            // The pixels are copied because FrameOf needs them after this call has returned. A 640
            // x 480 frame of 24 bits takes 640 * 480 * 24 / 8 = 921,600 bytes.
            pTap->lstLatest.emplace_back(pBuffer, pBuffer + size_t(nWidth) * nHeight * nBits / 8);
            // At most six frames stay, about 200 ms at 30 fps. A grabbed frame has to be looked up
            // before six newer ones have pushed it out.
            if (pTap->lstLatest.size() > 6)
                pTap->lstLatest.pop_front();
            pTap->nWidth = nWidth;
            pTap->nHeight = nHeight;
        }
        // The lock is released by now, so the dialog's work on the frame does not hold up FrameOf.
        return CCamDlg::CamFrameCallBack(nDevice, pBuffer, nWidth, nHeight, nBits, pTap->pDlg);
    }
    // The kept frame that gives this thumbnail (80 x 60 rows, bottom first, BGR); empty if none.
    std::vector<unsigned char> FrameOf(const std::vector<unsigned char>& thumb)
    {
        std::lock_guard lock(mx);
        // Source pixels per thumbnail pixel: 1280 x 720 gives 16 and 12, 640 x 480 gives 8 and 8.
        const double sx = nWidth / 80.0;
        const double sy = nHeight / 60.0;
        for (const std::vector<unsigned char>& frame : lstLatest)
        {
            std::vector<unsigned char> sampled;
            for (int i = 0; i < 60; ++i)
            {
                const int yStored = int(i * sy); // stored rows are bottom first, as the thumbnail's
                for (int j = 0; j < 80; ++j)
                {
                    // Byte offset of the sampled pixel. At 640 x 480, i = 1 and j = 2 pick stored
                    // row 8 and column 16, so (8 * 640 + 16) * 3 = 15,408.
                    const size_t nAt = (size_t(yStored) * nWidth + size_t(int(j * sx))) * 3;
                    sampled.insert(sampled.end(), frame.begin() + nAt, frame.begin() + nAt + 3);
                }
            }
            // The match is byte for byte, so it holds only while this sampling picks the same
            // pixels as the code that makes the thumbnail. The search runs from the oldest frame
            // and returns a copy, which stays valid when CallBack drops the original.
            if (sampled == thumb)
                return frame;
        }
        return {};
    }
};

// Sorts its own copy, so the caller's order is kept. Needs at least one value; for an even count
// it takes the upper of the two middle ones, the sixth smallest of ten.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Keeps the event loop running while it waits, since the sink is called on this thread. There is
// no time limit: pred has to come true through an event.
template <class Pred> void PumpUntil(Pred pred)
{
    while (!pred())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Indexed by the same code, 0 to 4, that goes into m_nImageType and ImageTypeFromCode, so the
// order must follow those codes.
const char* const kTypeNames[] = {"BMP", "JPEG", "PNG", "GIF", "TIFF"};

void BenchGrabs(const QString& strDir)
{
    const auto pCap = MakeCapBase(1);
    CCapBase& cap = *pCap;
    // The test camera is taken to be the last channel, after any others the machine has.
    const int nChan = cap.GetChanCount() - 1;
    CTimingSink sink;
    // The fixed seed gives the same series of pauses before the presses in every run.
    std::mt19937 random(7);
    std::printf("Grab press to finished file and entry, %d grabs each (ms); the grab store alone "
                "and the ffmpeg command line on the frames the grabs took\n",
                kGrabs);
    std::printf("%-10s %-5s %8s %8s %8s | %10s %10s | %12s\n", "size", "type", "median", "mean",
                "max", "store", "ffmpeg CLI", "max waiting");
    for (const QString strSize : {QStringLiteral("640 x 480"), QStringLiteral("1280 x 720")})
    {
        ChooseFormat(cap, nChan, strSize);
        CCamPane pane;
        pane.SetCapBase(&cap);
        pane.SetChan(nChan);
        pane.SetClipSink(&sink);
        pane.resize(400, 340);
        pane.Create();
        SFrameTap tap;
        tap.pDlg = pane.GetCamDlg();
        // Registered before the preview command, so that the frames pass through the tap on their
        // way to the pane's dialog.
        cap.SetChanCallBack(nChan, &SFrameTap::CallBack, &tap);
        pane.OnCommand(ID_CAM_PREVIEW);
        for (int nType = 0; nType < 5; ++nType)
        {
            // The pane's grabs take folder and type from these globals, while the direct call
            // below gets the same pair in target, so both do the same work.
            g_SetObj.m_strImageDir = strDir;
            g_SetObj.m_nImageType = nType;
            const CGrabStore::STarget target{strDir, nType};
            std::vector<double> lstMs;
            std::vector<double> lstStoreMs;
            double dMaxWaitingMs = 0;
            std::vector<unsigned char> lastFrame;
            for (int i = 0; i < kGrabs; ++i)
            {
                // Presses at any moment of the frame interval.
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 33000));
                // Handles events that piled up during the sleep, so that they are not charged to
                // the press.
                QApplication::processEvents();
                const int nBefore = sink.m_nClips;
                const Clock::time_point t0 = Clock::now();
                pane.OnCommand(ID_CAM_GRAB);
                PumpUntil([&] { return sink.m_nClips > nBefore; });
                // Ends at the moment the sink noted, not when PumpUntil noticed it, so the loop's
                // own delay stays out of the figure.
                const double dMs =
                    std::chrono::duration<double, std::milli>(sink.m_tLast - t0).count();
                lstMs.push_back(dMs);

                // Has to come before the store call below, whose entry goes to the same sink and
                // replaces m_lastThumb.
                const std::vector<unsigned char> frame = tap.FrameOf(sink.m_lastThumb);
                if (frame.empty())
                {
                    std::fprintf(stderr, "grabbed frame not found\n");
                    continue;
                }
                QElapsedTimer timer;
                timer.start();
                CGrabStore::GrabCameraFrame(frame.data(), qsizetype(frame.size()), tap.nWidth,
                                            tap.nHeight, 24, QStringLiteral("store"), i, target,
                                            &sink);
                const double dStoreMs = timer.nsecsElapsed() / 1e6;
                lstStoreMs.push_back(dStoreMs);
                // A press of 60 ms whose frame takes the store 25 ms waited 35 ms, within the goal
                // of 66.7 ms.
                dMaxWaitingMs = std::max(dMaxWaitingMs, dMs - dStoreMs);
                lastFrame = frame;
            }
            double dMean = 0;
            for (double d : lstMs)
                dMean += d;
            dMean /= double(lstMs.size());

            // ffmpeg reads top-down rows.
            const QString strRaw = strDir + QStringLiteral("/frame.bgr");
            {
                // The inner block closes the file, and so flushes it, before ffmpeg opens it.
                QFile raw(strRaw);
                raw.open(QIODevice::WriteOnly);
                const size_t nRow = size_t(tap.nWidth) * 3;
                for (int y = tap.nHeight - 1; y >= 0 && !lastFrame.empty(); --y)
                    raw.write(reinterpret_cast<const char*>(lastFrame.data() + y * nRow),
                              qint64(nRow));
            }
            std::vector<double> lstFfmpeg;
            for (int i = 0; i < 3; ++i)
            {
                QElapsedTimer timer;
                timer.start();
                // The time includes starting the process and reading the raw file, not just the
                // encoding.
                RunFfmpeg({"-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                           QStringLiteral("%1x%2").arg(tap.nWidth).arg(tap.nHeight), "-i", strRaw,
                           "-frames:v", "1",
                           strDir + QStringLiteral("/ffmpeg.") +
                               ImageTypeExtension(ImageTypeFromCode(nType))});
                lstFfmpeg.push_back(timer.nsecsElapsed() / 1e6);
            }
            std::printf("%-10s %-5s %8.1f %8.1f %8.1f | %10.1f %10.1f | %12.1f\n",
                        qPrintable(strSize), kTypeNames[nType], Median(lstMs), dMean,
                        *std::max_element(lstMs.begin(), lstMs.end()), Median(lstStoreMs),
                        Median(lstFfmpeg), dMaxWaitingMs);
        }
        // Done while tap still exists, because the channel was given its address.
        pane.Shutdown();
    }
    std::printf("waiting = press to entry less the store's time on the same frame (next frame, "
                "40 ms poll, hand-over); the goal is two frame intervals, %.1f ms\n\n",
                2 * kFrameIntervalMs);
}

void BenchCallback()
{
    constexpr int nWidth = 1280;
    constexpr int nHeight = 720;
    // One call takes too little time to measure alone: at 5 ns, 20 million calls add up to 0.1 s.
    constexpr int nCalls = 20'000'000;
    const std::vector<unsigned char> frame(size_t(nWidth) * nHeight * 3, 0x40);
    CCamDlg dlg;
    dlg.SetChan(0);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < nCalls; ++i)
        CCamDlg::CamFrameCallBack(0, frame.data(), nWidth, nHeight, 24, &dlg);
    const double dCallNs = double(timer.nsecsElapsed()) / nCalls;

    // Filling the vector with zeros touches its memory before the timer restarts, so first-use
    // page faults are not counted as copying.
    std::vector<unsigned char> copy(frame.size());
    constexpr int nCopies = 200;
    timer.restart();
    for (int i = 0; i < nCopies; ++i)
    {
        std::memcpy(copy.data(), frame.data(), frame.size());
        // Nothing reads the copy, so the compiler could drop the memcpy. This empty statement
        // claims to read the memory and forces each copy to be made.
        asm volatile("" : : "r"(copy.data()) : "memory");
    }
    const double dCopyNs = double(timer.nsecsElapsed()) / nCopies;
    std::printf("Frame callback without a pending grab: %.2f ns per frame "
                "(one copy of a %dx%d frame: %.0f ns, %.0f times as much)\n",
                dCallNs, nWidth, nHeight, dCopyNs, dCopyNs / dCallNs);
}
} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication is constructed, which picks its platform then. A value set by
    // the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    BenchGrabs(dir.path());
    BenchCallback();
    return 0;
}
