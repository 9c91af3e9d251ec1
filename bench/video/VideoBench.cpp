// video_bench [WORK_DIR]
// Side by side with the ffmpeg command line on a 1920x1080 H.264 file with 250-frame groups
// (made in WORK_DIR on first use): single-frame grabs to BMP and PNG (first, worst, last),
// ten frames in one call against ten ffmpeg processes, 100 frames in one call against one
// ffmpeg select process, decode plus conversion against ffmpeg's to BGRA, single frames of a
// 720p MPEG-2 program stream and of 1080p HEVC with open groups (against ffmpeg's fast seek,
// which can land on another frame there, and its frame-exact select), and Next/Previous Frame
// latency over 100 steps with and without the decoded-frame cache. Whole-process times: five pairs
// run in turn, medians and the median ratio; pictavo-grab is looked for beside this program.
#include "CImage.h"
#include "CVideoEngine.h"
#include "FfmpegRun.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr int kRuns = 5;
constexpr int kFps = 25;

// Median of nRuns timed runs after one untimed run; nRuns 0 times a single run.
double MedianMs(const std::function<void()>& fnRun, int nRuns = kRuns)
{
    if (nRuns > 0)
        fnRun(); // warm-up: file cache, libraries
    std::vector<double> vecMs;
    for (int i = 0; i < std::max(nRuns, 1); ++i)
    {
        QElapsedTimer timer;
        timer.start();
        fnRun();
        vecMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(vecMs.begin(), vecMs.end());
    return vecMs[vecMs.size() / 2];
}

bool Run(const QString& strProgram, const QStringList& lstArgs)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(strProgram, lstArgs);
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

QStringList FfmpegGrab(const QString& strVideo, int nFrame, const QString& strOut)
{
    return {"-hide_banner", "-loglevel",
            "error",        "-y",
            "-ss",          QString::number(double(nFrame) / kFps, 'f', 3),
            "-i",           strVideo,
            "-frames:v",    "1",
            strOut};
}

struct SPair
{
    double dOursMs;
    double dPeerMs;
    double dRatio;
};

// The two commands in turn, ours then the peer's, kRuns times after a warm-up of each; the
// medians and the median of the ratios pair by pair (steadier than the ratio of medians on a
// busy machine).
SPair Paired(const std::function<void()>& fnOurs, const std::function<void()>& fnPeer,
             int nRuns = kRuns)
{
    fnOurs();
    fnPeer();
    std::vector<double> vecOurs, vecPeer, vecRatio;
    for (int i = 0; i < nRuns; ++i)
    {
        const double dOurs = MedianMs(fnOurs, 0);
        const double dPeer = MedianMs(fnPeer, 0);
        vecOurs.push_back(dOurs);
        vecPeer.push_back(dPeer);
        vecRatio.push_back(dOurs / dPeer);
    }
    for (auto* pVec : {&vecOurs, &vecPeer, &vecRatio})
        std::sort(pVec->begin(), pVec->end());
    return {vecOurs[nRuns / 2], vecPeer[nRuns / 2], vecRatio[nRuns / 2]};
}

void Row(const char* pszWhat, const SPair& pair, double dGoal)
{
    std::printf("%-44s %9.1f ms %9.1f ms %7.2f x  (goal <= %.1f x)\n", pszWhat, pair.dOursMs,
                pair.dPeerMs, pair.dRatio, dGoal);
}

struct SStepTimes
{
    double dNextMs;
    double dPrevMs;
};

// Mean latency of one Next Frame and one Previous Frame step as the player takes them:
// decode (or cache) and conversion for display.
SStepTimes StepLatency(const QString& strVideo, size_t nCacheBytes)
{
    std::shared_ptr<CVideoEngine> pEngine = CVideoEngine::Open(strVideo);
    pEngine->SetCacheLimitBytes(nCacheBytes);
    const auto Show = [&](int nFrame)
    {
        AVFrame* pFrame = pEngine->GetFrame(nFrame, CVideoEngine::EKeep::Neighbours);
        const QImage image =
            CVideoEngine::ToImage(pFrame, pFrame->width, pFrame->height, QImage::Format_RGB32);
        av_frame_free(&pFrame);
        return !image.isNull();
    };
    SStepTimes times{};
    Show(500);
    QElapsedTimer timer;
    timer.start();
    for (int nFrame = 501; nFrame <= 600; ++nFrame)
        Show(nFrame);
    times.dNextMs = timer.nsecsElapsed() / 1e6 / 100;
    Show(749);
    timer.restart();
    for (int nFrame = 748; nFrame >= 649; --nFrame)
        Show(nFrame);
    times.dPrevMs = timer.nsecsElapsed() / 1e6 / 100;
    return times;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tempDir;
    const QString strDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tempDir.path();
    QDir().mkpath(strDir);
    const QString strVideo = strDir + "/bench1080.mp4";
    if (!QFileInfo::exists(strVideo))
    {
        std::printf("making %s (1000 frames, 1920x1080, groups of 250)...\n", qPrintable(strVideo));
        if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25", "-frames:v", "1000",
                        "-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p", "-g", "250",
                        "-keyint_min", "250", "-sc_threshold", "0", strVideo}))
        {
            std::fprintf(stderr, "ffmpeg could not make the file\n");
            return 1;
        }
    }
    const QString strGrab = QCoreApplication::applicationDirPath() + "/pictavo-grab";
    const QString strOut = strDir + "/out";
    QDir().mkpath(strOut);

    std::printf("%-44s %12s %12s %9s\n", "", "pictavo", "ffmpeg", "ratio");
    for (const char* pszType : {"bmp", "png"})
    {
        for (int nFrame : {10, 749, 999})
        {
            const SPair pair = Paired(
                [&] {
                    Run(strGrab,
                        {strVideo, QString::number(nFrame), "--type", pszType, "--out", strOut});
                },
                [&] {
                    Run("ffmpeg",
                        FfmpegGrab(strVideo, nFrame, QString("%1/ff.%2").arg(strOut, pszType)));
                });
            const bool bWorst = nFrame % 250 == 249;
            const QByteArray baWhat = QString("grab frame %1 to %2%3")
                                          .arg(nFrame)
                                          .arg(pszType)
                                          .arg(bWorst ? " (249 decoded first)" : "")
                                          .toLocal8Bit();
            Row(baWhat.constData(), pair, bWorst ? 0.8 : 0.5);
        }
    }

    const std::vector<int> vecTen{50, 149, 249, 350, 449, 551, 649, 749, 850, 999};
    QStringList lstTen{strVideo, "--out", strOut};
    for (int nFrame : vecTen)
        lstTen << QString::number(nFrame);
    const SPair ten =
        Paired([&] { Run(strGrab, lstTen); },
               [&]
               {
                   for (int nFrame : vecTen)
                       Run("ffmpeg", FfmpegGrab(strVideo, nFrame, strOut + "/ff.bmp"));
               },
               3);
    Row("ten frames: one call vs ten processes (bmp)", ten, 0.2);

    QStringList lstHundred{strVideo, "--out", strOut};
    QStringList lstSelect;
    for (int nFrame = 300; nFrame < 400; ++nFrame)
    {
        lstHundred << QString::number(nFrame);
        lstSelect << QString("eq(n\\,%1)").arg(nFrame);
    }
    for (const char* pszType : {"bmp", "png"})
    {
        const SPair hundred = Paired(
            [&] {
                Run(strGrab, lstHundred + QStringList{"--type", pszType});
            },
            [&]
            {
                Run("ffmpeg", {"-loglevel", "error", "-y", "-i", strVideo, "-vf",
                               "select='" + lstSelect.join('+') + "'", "-fps_mode", "passthrough",
                               QString("%1/sel_%%03d.%2").arg(strOut, pszType)});
            },
            3);
        Row(QString("100 frames: one call vs one select (%1)").arg(pszType).toLocal8Bit(), hundred,
            1.0);
    }

    // Decode and conversion of 250 frames in a row, as playback does them.
    const SPair rate = Paired(
        [&]
        {
            std::shared_ptr<CVideoEngine> pEngine =
                CVideoEngine::Open(strVideo, nullptr, CVideoEngine::EShare::Private);
            for (int nFrame = 250; nFrame < 500; ++nFrame)
            {
                AVFrame* pFrame = pEngine->GetFrame(nFrame, CVideoEngine::EKeep::Target);
                CVideoEngine::ToImage(pFrame, pFrame->width, pFrame->height, QImage::Format_RGB32);
                av_frame_free(&pFrame);
            }
        },
        [&]
        {
            Run("ffmpeg", {"-loglevel", "error", "-ss", "10", "-i", strVideo, "-frames:v", "250",
                           "-pix_fmt", "bgra", "-f", "null", "-"});
        },
        3);
    std::printf("%-44s %9.1f fps %8.1f fps %7.2f x  (goal >= 0.8 x)\n",
                "decode + conversion, 250 frames 1080p", 250e3 / rate.dOursMs, 250e3 / rate.dPeerMs,
                rate.dPeerMs / rate.dOursMs);

    const QString strMpeg2 = strDir + "/bench720.mpg";
    if (!QFileInfo::exists(strMpeg2) &&
        !RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25", "-frames:v", "500", "-c:v",
                    "mpeg2video", "-b:v", "8M", "-g", "15", "-bf", "2", "-f", "mpeg", strMpeg2}))
    {
        std::fprintf(stderr, "ffmpeg could not make the MPEG-2 file\n");
        return 1;
    }
    // HEVC with x265's open groups of pictures: its leading pictures are where ffmpeg's fast
    // seek lands on another frame.
    const QString strHevc = strDir + "/bench1080.hevc.mp4";
    if (!QFileInfo::exists(strHevc) &&
        !RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25", "-frames:v", "300", "-c:v",
                    "libx265", "-preset", "ultrafast", "-x265-params",
                    "keyint=100:open-gop=1:log-level=0", "-pix_fmt", "yuv420p", strHevc}))
    {
        std::fprintf(stderr, "ffmpeg could not make the HEVC file\n");
        return 1;
    }
    const struct
    {
        const char* pszName;
        QString strFile;
        std::vector<int> vecFrames;
    } singles[] = {{"MPEG-2 720p", strMpeg2, {13, 301}}, {"HEVC 1080p", strHevc, {98, 250}}};
    for (const auto& single : singles)
    {
        for (int nFrame : single.vecFrames)
        {
            const auto Ours = [&] {
                Run(strGrab, {single.strFile, QString::number(nFrame), "--out", strOut});
            };
            const SPair fast =
                Paired(Ours, [&]
                       { Run("ffmpeg", FfmpegGrab(single.strFile, nFrame, strOut + "/ff.bmp")); });
            Row(QString("%1 frame %2 vs -ss").arg(single.pszName).arg(nFrame).toLocal8Bit(), fast,
                0.8);
            const SPair exact =
                Paired(Ours,
                       [&]
                       {
                           Run("ffmpeg", {"-loglevel", "error", "-y", "-i", single.strFile, "-vf",
                                          QString("select='eq(n\\,%1)'").arg(nFrame), "-frames:v",
                                          "1", strOut + "/ff.bmp"});
                       });
            Row(QString("%1 frame %2 vs exact select")
                    .arg(single.pszName)
                    .arg(nFrame)
                    .toLocal8Bit(),
                exact, 0.8);
        }
    }

    const SStepTimes cached = StepLatency(strVideo, CVideoEngine::kCacheBytes);
    const SStepTimes uncached = StepLatency(strVideo, 0);
    std::printf("\nstep latency, mean of 100 steps (decode + conversion for display)\n");
    std::printf("  Next Frame:      %7.2f ms with cache, %7.2f ms without\n", cached.dNextMs,
                uncached.dNextMs);
    std::printf("  Previous Frame:  %7.2f ms with cache, %7.2f ms without "
                "(%.2f x Next; goal <= 2 x)\n",
                cached.dPrevMs, uncached.dPrevMs, cached.dPrevMs / cached.dNextMs);

    // The frame on screen is decoded already: its grab is a conversion and the encode.
    std::shared_ptr<CVideoEngine> pEngine = CVideoEngine::Open(strVideo);
    AVFrame* pShown = pEngine->GetFrame(749, CVideoEngine::EKeep::Neighbours);
    const CImage imgEncodeOnly(
        CVideoEngine::ToImage(pShown, pShown->width, pShown->height, QImage::Format_RGB888));
    av_frame_free(&pShown);
    const QString strBmp = strOut + "/current.bmp";
    const double dGrabCurrent = MedianMs(
        [&]
        {
            AVFrame* pFrame = pEngine->GetFrame(749, CVideoEngine::EKeep::Target);
            const CImage image(CVideoEngine::ToImage(pFrame, pFrame->width, pFrame->height,
                                                     QImage::Format_RGB888));
            av_frame_free(&pFrame);
            image.Save(strBmp, EImageType::Bmp);
        });
    const double dEncodeOnly = MedianMs([&] { imgEncodeOnly.Save(strBmp, EImageType::Bmp); });
    std::printf("\ngrab of the frame shown (bmp): %.1f ms; the encode alone %.1f ms\n",
                dGrabCurrent, dEncodeOnly);
    return 0;
}
