// playback_bench [WORK_DIR] [drop|4k|step]...
// The player as a user drives it, beside the ffmpeg command line in the same run and on the
// same cores (run it under taskset to choose them):
// - drop: a 1920x1080 H.264 file of about 200 Mbit/s played at the normal rate and at twice
//   it: frames shown per second against the frames per second ffmpeg decodes, the largest
//   gap between two pictures, the largest lag behind the clock, and sound restarts.
// - 4k: the same for a 3840x2160 30 fps file.
// - step: Next Frame and Previous Frame through a 1080p file with 250-frame groups, one step
//   every 40 ms (a held key), each timed from the command to its picture on screen.
// The media are made in WORK_DIR (default: a folder in /tmp) on first use. With
// PLAYBACK_BENCH_SLOW set, every step over 25 ms is listed.
#include "CAudioPlayer.h"
#include "CDSGraph.h"
#include "CSourceDlg.h"
#include "FfmpegRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
bool MakeVideo(const QString& strPath, const QStringList& lstArgs)
{
    if (QFileInfo::exists(strPath))
        return true;
    std::printf("making %s ...\n", qPrintable(strPath));
    std::fflush(stdout);
    return RunFfmpeg(lstArgs + QStringList{strPath});
}

// Frames per second ffmpeg decodes the video stream at, all threads it wants.
double FfmpegDecodeFps(const QString& strVideo, int nFrames)
{
    QElapsedTimer timer;
    timer.start();
    if (!RunFfmpeg({"-i", strVideo, "-map", "0:v", "-f", "null", "-"}))
        return 0;
    return nFrames / (timer.nsecsElapsed() / 1e9);
}

// Lets the player's queued calls and timer run for about nMs.
void Pump(int nMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < nMs)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
}

void PlayRun(CSourceDlg& dlg, const char* pszWhat, double dFps, int nFrames, double dRate,
             double dDecodeFps)
{
    CDSGraph& graph = *dlg.GetGraph();
    dlg.Rate();
    while (dlg.GetRate() * 1.1 < dRate + 1e-6)
        dlg.Rateup();
    dlg.Head();
    Pump(300);
    const double dActualRate = dlg.GetRate();
    QElapsedTimer timer;
    dlg.Play();
    timer.start();
    quint32 nLast = graph.GetCurFrame();
    double dLastSec = 0;
    double dMaxGapSec = 0;
    double dMaxLagSec = 0;
    int nShown = 0;
    int nRestarts = 0;
    std::int64_t nQueued = 0;
    double dEndSec = 0;
    while (dlg.IsPlaying() && timer.elapsed() < 120000)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double dNowSec = timer.nsecsElapsed() / 1e9;
        const quint32 nFrame = graph.GetCurFrame();
        if (nFrame != nLast && dlg.IsPlaying())
        {
            if (qEnvironmentVariableIsSet("PLAYBACK_BENCH_SLOW") && dNowSec - dLastSec > 0.25)
                std::printf("  gap of %.0f ms before frame %u (after %u)\n",
                            (dNowSec - dLastSec) * 1000, nFrame, nLast);
            ++nShown;
            dMaxGapSec = std::max(dMaxGapSec, dNowSec - dLastSec);
            dMaxLagSec = std::max(dMaxLagSec, dNowSec - nFrame / (dFps * dActualRate));
            nLast = nFrame;
            dLastSec = dNowSec;
            dEndSec = dNowSec;
        }
        const std::int64_t nNow = dlg.GetAudio().GetQueuedTotal();
        if (nNow < nQueued)
            ++nRestarts;
        nQueued = nNow;
        QThread::usleep(200);
    }
    const double dShownFps = nShown / std::max(dEndSec, 1e-3);
    std::printf("%-26s x%.2f: shown %5.1f fps (%d of %d; ffmpeg decodes %.1f fps, needed %.1f), "
                "largest gap %4.0f ms, largest lag %4.0f ms, sound restarts %d\n",
                pszWhat, dActualRate, dShownFps, nShown, nFrames, dDecodeFps, dFps * dActualRate,
                dMaxGapSec * 1000, dMaxLagSec * 1000, nRestarts);
    std::fflush(stdout);
}

void DropBench(const QString& strVideo, const char* pszWhat, double dFps, int nFrames,
               std::initializer_list<double> lstRates)
{
    const double dDecodeFps = FfmpegDecodeFps(strVideo, nFrames);
    CSourceDlg dlg;
    dlg.resize(980, 620);
    dlg.show();
    dlg.OpenChosenFile(strVideo);
    Pump(500);
    for (const double dRate : lstRates)
        PlayRun(dlg, pszWhat, dFps, nFrames, dRate, dDecodeFps);
}

// One step every 40 ms, each timed until its frame is on screen.
std::vector<double> StepTimes(CSourceDlg& dlg, void (CSourceDlg::*pfnStep)(), int nSteps)
{
    CDSGraph& graph = *dlg.GetGraph();
    std::vector<double> vecMs;
    for (int i = 0; i < nSteps; ++i)
    {
        QElapsedTimer timer;
        timer.start();
        const quint32 nFrom = dlg.GetCurFrame();
        (dlg.*pfnStep)();
        const quint32 nTarget = dlg.GetCurFrame();
        while ((graph.GetCurFrame() != nTarget || graph.IsSeekPending()) && timer.elapsed() < 10000)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(100);
        }
        vecMs.push_back(timer.nsecsElapsed() / 1e6);
        if (qEnvironmentVariableIsSet("PLAYBACK_BENCH_SLOW") && vecMs.back() > 25)
            std::printf("  slow step to %u: %.1f ms\n", nTarget, vecMs.back());
        if (nTarget == nFrom)
            break;
        while (timer.elapsed() < 40)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(200);
        }
    }
    return vecMs;
}

void PrintSteps(const char* pszWhat, std::vector<double> vecMs)
{
    std::sort(vecMs.begin(), vecMs.end());
    std::printf("%-16s %3zu steps: median %6.1f ms, 95%% %6.1f ms, worst %6.1f ms\n", pszWhat,
                vecMs.size(), vecMs[vecMs.size() / 2], vecMs[vecMs.size() * 95 / 100],
                vecMs.back());
    std::fflush(stdout);
}

void StepBench(const QString& strVideo)
{
    CSourceDlg dlg;
    dlg.resize(980, 620);
    dlg.show();
    dlg.OpenChosenFile(strVideo);
    Pump(500);
    // Forward through the middle of a group, then back through two groups from near the end
    // of the second (frames 250 to 499 are one group).
    dlg.GetSlider()->setSliderPosition(100);
    Pump(1000);
    PrintSteps("Next Frame", StepTimes(dlg, &CSourceDlg::NextFrame, 200));
    dlg.GetSlider()->setSliderPosition(480);
    Pump(1500);
    PrintSteps("Previous Frame", StepTimes(dlg, &CSourceDlg::PreviousFrame, 400));
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    const QStringList lstArgs = app.arguments();
    const QString strDir = lstArgs.size() > 1
                               ? lstArgs[1]
                               : QDir::tempPath() + QStringLiteral("/pictavo-playback-bench");
    QDir().mkpath(strDir);
    QStringList lstWhat = lstArgs.mid(2);
    if (lstWhat.isEmpty())
        lstWhat = {"drop", "4k", "step"};
    std::printf("cores: %d\n", QThread::idealThreadCount());

    const QString strHeavy = strDir + QStringLiteral("/heavy1080.mp4");
    const QString str4k = strDir + QStringLiteral("/uhd30.mp4");
    const QString strSteps = strDir + QStringLiteral("/steps1080.mp4");
    if (lstWhat.contains("drop") &&
        MakeVideo(strHeavy, {"-f",       "lavfi",
                             "-i",       "testsrc2=s=1920x1080:r=25:d=12",
                             "-f",       "lavfi",
                             "-i",       "sine=frequency=440:d=12",
                             "-vf",      "noise=alls=14:allf=t",
                             "-c:v",     "libx264",
                             "-preset",  "veryfast",
                             "-crf",     "6",
                             "-g",       "250",
                             "-pix_fmt", "yuv420p",
                             "-c:a",     "aac",
                             "-shortest"}))
        DropBench(strHeavy, "1080p 25 fps, noisy", 25, 300, {1.0, 2.0});
    if (lstWhat.contains("4k") &&
        MakeVideo(str4k, {"-f",       "lavfi",   "-i",      "testsrc2=s=3840x2160:r=30:d=8",
                          "-f",       "lavfi",   "-i",      "sine=frequency=440:d=8",
                          "-c:v",     "libx264", "-preset", "veryfast",
                          "-crf",     "18",      "-g",      "250",
                          "-pix_fmt", "yuv420p", "-c:a",    "aac",
                          "-shortest"}))
        DropBench(str4k, "2160p 30 fps", 30, 240, {1.0});
    if (lstWhat.contains("step") &&
        MakeVideo(strSteps,
                  {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=24", "-c:v", "libx264",
                   "-preset", "veryfast", "-crf", "20", "-g", "250", "-pix_fmt", "yuv420p"}))
        StepBench(strSteps);
    return 0;
}
