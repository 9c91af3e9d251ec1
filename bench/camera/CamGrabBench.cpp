// The camera path from a Grab press to the finished file and library entry, per image type,
// at 640 x 480 and 1280 x 720 of the test-pattern camera (30 fps), beside the grab store alone
// on the same frame (conversion, file, entry, thumbnail) and the ffmpeg command line writing
// that frame. The design goal: the press reaches its file within two frame intervals plus the
// encoding time. Then the frame callback's cost per frame without a pending grab, beside one
// copy of the frame (what a copy per frame would cost). Run with QT_QPA_PLATFORM=offscreen.

#include "CCamDlg.h"
#include "CCamPane.h"
#include "CCamPaneToolBar.h"
#include "CCapBase.h"
#include "CClipObj.h"
#include "CClipSink.h"
#include "CGrabStore.h"
#include "CSetObj.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kGrabs = 10;
constexpr double kFrameIntervalMs = 1000.0 / 30.0;

// Notes when each entry arrived, on the user-interface thread.
class CTimingSink : public CClipSink
{
public:
    void OnAddClip(CClipObj* pClip) override
    {
        m_tLast = Clock::now();
        ++m_nClips;
        delete pClip;
    }
    void OnGrabFailed(const QString& strReason) override
    {
        std::fprintf(stderr, "grab failed: %s\n", qPrintable(strReason));
        ++m_nClips;
    }
    Clock::time_point m_tLast;
    int m_nClips = 0;
};

// Captures one frame of the channel for the peers; installed before the pane's dialog is.
struct SFrameCatch
{
    std::vector<unsigned char> frame;
    std::atomic<bool> bWant{false};
    int nWidth = 0;
    int nHeight = 0;
    static int CallBack(int, const unsigned char* pBuffer, int nWidth, int nHeight, int nBits,
                        void* pUser)
    {
        auto* pCatch = static_cast<SFrameCatch*>(pUser);
        if (pCatch->bWant.exchange(false))
        {
            pCatch->frame.assign(pBuffer, pBuffer + size_t(nWidth) * nHeight * nBits / 8);
            pCatch->nWidth = nWidth;
            pCatch->nHeight = nHeight;
        }
        return 0;
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool RunFfmpeg(const QStringList& lstArgs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-nostdin", "-loglevel", "error", "-y"} + lstArgs);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

template <class Pred> void PumpUntil(Pred pred)
{
    while (!pred())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void ChooseFormat(CCapBase& cap, int nChan, const QString& strSize)
{
    CCapBase::SetDialogHook(
        [strSize](QDialog& dlg)
        {
            auto* pList = dlg.findChild<QListWidget*>(QStringLiteral("formatList"));
            for (int i = 0; pList && i < pList->count(); ++i)
                if (pList->item(i)->text().contains(strSize))
                    pList->setCurrentRow(i);
            return int(QDialog::Accepted);
        });
    cap.FormatChan(nChan);
    CCapBase::SetDialogHook(nullptr);
}

const char* const kTypeNames[] = {"BMP", "JPEG", "PNG", "GIF", "TIFF"};
const char* const kExtensions[] = {"bmp", "jpg", "png", "gif", "tif"};

void BenchGrabs(const QString& strDir)
{
    setenv("PICTAVO_TEST_CAMERAS", "1", 1);
    CCapBase cap;
    const int nChan = cap.GetChanCount() - 1;
    CTimingSink sink;
    std::mt19937 random(7);
    std::printf("Grab press to finished file and entry (%d grabs each; ms)\n", kGrabs);
    std::printf("%-10s %-5s %8s %8s %8s | %10s %10s | %10s %14s\n", "size", "type", "median",
                "mean", "max", "store only", "ffmpeg CLI", "goal", "max - store");
    for (const QString strSize : {QStringLiteral("640 x 480"), QStringLiteral("1280 x 720")})
    {
        ChooseFormat(cap, nChan, strSize);
        // A frame of this size for the peers.
        SFrameCatch frameCatch;
        frameCatch.bWant = true;
        cap.SetChanCallBack(nChan, &SFrameCatch::CallBack, &frameCatch);
        cap.PlayChan(nChan);
        while (frameCatch.bWant)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cap.StopChan(nChan);
        const QString strRaw = strDir + QStringLiteral("/frame.bgr");
        {
            // ffmpeg reads top-down rows.
            QFile raw(strRaw);
            raw.open(QIODevice::WriteOnly);
            const size_t nRow = size_t(frameCatch.nWidth) * 3;
            for (int y = frameCatch.nHeight - 1; y >= 0; --y)
                raw.write(reinterpret_cast<const char*>(frameCatch.frame.data() + y * nRow),
                          qint64(nRow));
        }

        CCamPane pane;
        pane.SetCapBase(&cap);
        pane.SetChan(nChan);
        pane.SetClipSink(&sink);
        pane.resize(400, 340);
        pane.Create();
        pane.OnCommand(ID_CAM_PREVIEW);
        for (int nType = 0; nType < 5; ++nType)
        {
            g_SetObj.m_strImageDir = strDir;
            g_SetObj.m_nImageType = nType;
            std::vector<double> lstMs;
            for (int i = 0; i < kGrabs; ++i)
            {
                // Presses at any moment of the frame interval.
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 33000));
                QApplication::processEvents();
                const int nBefore = sink.m_nClips;
                const Clock::time_point t0 = Clock::now();
                pane.OnCommand(ID_CAM_GRAB);
                PumpUntil([&] { return sink.m_nClips > nBefore; });
                lstMs.push_back(std::chrono::duration<double, std::milli>(sink.m_tLast - t0).count());
            }
            double dMean = 0;
            for (double d : lstMs)
                dMean += d;
            dMean /= double(lstMs.size());

            std::vector<double> lstStore;
            for (int i = 0; i < 5; ++i)
            {
                QElapsedTimer timer;
                timer.start();
                CGrabStore::GrabCameraFrame(frameCatch.frame.data(), qsizetype(frameCatch.frame.size()),
                                            frameCatch.nWidth, frameCatch.nHeight, 24,
                                            QStringLiteral("store"), i,
                                            CGrabStore::STarget{strDir, nType}, &sink);
                lstStore.push_back(timer.nsecsElapsed() / 1e6);
            }
            std::vector<double> lstFfmpeg;
            for (int i = 0; i < 3; ++i)
            {
                QElapsedTimer timer;
                timer.start();
                RunFfmpeg({"-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                           QStringLiteral("%1x%2").arg(frameCatch.nWidth).arg(frameCatch.nHeight),
                           "-i", strRaw, "-frames:v", "1",
                           strDir + QStringLiteral("/ffmpeg.") + kExtensions[nType]});
                lstFfmpeg.push_back(timer.nsecsElapsed() / 1e6);
            }
            const double dStore = Median(lstStore);
            const double dMax = *std::max_element(lstMs.begin(), lstMs.end());
            std::printf("%-10s %-5s %8.1f %8.1f %8.1f | %10.1f %10.1f | %10.1f %14.1f\n",
                        qPrintable(strSize), kTypeNames[nType], Median(lstMs), dMean, dMax,
                        dStore, Median(lstFfmpeg), 2 * kFrameIntervalMs + dStore, dMax - dStore);
        }
        pane.Shutdown();
    }
    std::printf("goal = two frame intervals (%.1f ms) + store only; max - store is the waiting "
                "(next frame, 40 ms poll, hand-over)\n\n",
                2 * kFrameIntervalMs);
}

void BenchCallback()
{
    constexpr int nWidth = 1280;
    constexpr int nHeight = 720;
    constexpr int nCalls = 20'000'000;
    const std::vector<unsigned char> frame(size_t(nWidth) * nHeight * 3, 0x40);
    CCamDlg dlg;
    dlg.SetChan(0);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < nCalls; ++i)
        CCamDlg::CamFrameCallBack(0, frame.data(), nWidth, nHeight, 24, &dlg);
    const double dCallNs = double(timer.nsecsElapsed()) / nCalls;

    std::vector<unsigned char> copy(frame.size());
    constexpr int nCopies = 200;
    timer.restart();
    for (int i = 0; i < nCopies; ++i)
    {
        std::memcpy(copy.data(), frame.data(), frame.size());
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    BenchGrabs(dir.path());
    BenchCallback();
    return 0;
}
