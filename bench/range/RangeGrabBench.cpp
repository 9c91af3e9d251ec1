// range_bench [WORK_DIR]
// Grab Range (the program's range grab, in this process, from opening its engine to the last
// entry filed) and pictavo-grab --range (a whole process) side by side with one ffmpeg process
// that decodes the file and encodes the same frames (-vf select), on a 1920x1080 H.264 file of
// 1500 frames in 250-frame groups (made in WORK_DIR on first use): 100 consecutive frames to
// PNG and BMP, and every 25th frame of the file. Runs take turns; medians and the median ratio.
#include "CClipObj.h"
#include "CClipSink.h"
#include "CRangeGrabber.h"
#include "CRangePlan.h"
#include "FfmpegRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int kRuns = 5;

// Counts and drops what a range grab files.
class CCountingSink : public CClipSink
{
public:
    void OnAddClip(CClipObj* pClip) override
    {
        delete pClip;
        ++m_nFiled;
    }
    void OnGrabFailed(const QString& strReason) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(strReason));
    }
    int m_nFiled = 0;
};

double TimeMs(const std::function<void()>& fnRun)
{
    QElapsedTimer timer;
    timer.start();
    fnRun();
    return timer.nsecsElapsed() / 1e6;
}

bool Run(const QString& strProgram, const QStringList& lstArgs)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(strProgram, lstArgs);
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

struct SPair
{
    double dOursMs;
    double dPeerMs;
    double dRatio;
};

// Ours then the peer's, kRuns times after a warm-up of each; medians and the median of the
// ratios pair by pair (steadier than the ratio of medians on a busy machine).
SPair Paired(const std::function<void()>& fnOurs, const std::function<void()>& fnPeer)
{
    fnOurs();
    fnPeer();
    std::vector<double> vecOurs, vecPeer, vecRatio;
    for (int i = 0; i < kRuns; ++i)
    {
        vecOurs.push_back(TimeMs(fnOurs));
        vecPeer.push_back(TimeMs(fnPeer));
        vecRatio.push_back(vecOurs.back() / vecPeer.back());
    }
    for (auto* pVec : {&vecOurs, &vecPeer, &vecRatio})
        std::sort(pVec->begin(), pVec->end());
    return {vecOurs[kRuns / 2], vecPeer[kRuns / 2], vecRatio[kRuns / 2]};
}

void Row(const QString& strWhat, const SPair& pair, double dGoal)
{
    std::printf("%-46s %9.1f ms %9.1f ms %7.2f x  (goal <= %.1f x)\n", qPrintable(strWhat),
                pair.dOursMs, pair.dPeerMs, pair.dRatio, dGoal);
    std::fflush(stdout);
}

// An empty folder for one run's images.
QString FreshDir(const QString& strDir)
{
    QDir(strDir).removeRecursively();
    QDir().mkpath(strDir);
    return strDir;
}

struct SCase
{
    QString strName;
    std::vector<quint32> vecFrames;
    QString strSelect; // ffmpeg's select expression for the same frames
    double dGoal;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList lstArgs = QCoreApplication::arguments();
    QTemporaryDir tmp;
    const QString strWork = lstArgs.size() > 1 ? lstArgs[1] : tmp.path();
    QDir().mkpath(strWork);
    const QString strVideo = strWork + "/range1080p.mp4";
    if (!QFileInfo::exists(strVideo))
    {
        std::printf("making %s ...\n", qPrintable(strVideo));
        std::fflush(stdout);
        if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25", "-frames:v", "1500",
                        "-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p", "-g", "250",
                        strVideo}))
        {
            std::fprintf(stderr, "ffmpeg could not make the test file\n");
            return 1;
        }
    }
    const QString strGrab = QCoreApplication::applicationDirPath() + "/pictavo-grab";
    const SCase cases[] = {
        {"100 consecutive frames (500-599)", CRangePlan::EveryFrames(500, 599, 1),
         "between(n\\,500\\,599)", 1.2},
        {"every 25th frame of 1500", CRangePlan::EveryFrames(0, 1499, 25), "not(mod(n\\,25))", 1.0},
    };
    const struct
    {
        const char* pszExt;
        int nType;
    } types[] = {{"png", 2}, {"bmp", 0}};

    std::printf("%-46s %12s %12s %9s\n", "", "ours", "ffmpeg", "ratio");
    for (const SCase& c : cases)
    {
        for (const auto& type : types)
        {
            const QString strOut = strWork + "/out";
            const QStringList lstPeer{"-nostdin",
                                      "-loglevel",
                                      "error",
                                      "-y",
                                      "-i",
                                      strVideo,
                                      "-vf",
                                      "select=" + c.strSelect,
                                      "-vsync",
                                      "0",
                                      strOut + "/f_%d." + type.pszExt};
            const auto Peer = [&]
            {
                FreshDir(strOut);
                Run("ffmpeg", lstPeer);
            };
            const auto Program = [&]
            {
                CCountingSink sink;
                CRangeGrabber grabber({strVideo, c.vecFrames, {FreshDir(strOut), type.nType}},
                                      &sink);
                QEventLoop loop;
                QObject::connect(&grabber, &CRangeGrabber::Finished, &loop, &QEventLoop::quit);
                grabber.Start();
                loop.exec();
                if (sink.m_nFiled != int(c.vecFrames.size()))
                    std::fprintf(stderr, "only %d of %zu filed\n", sink.m_nFiled,
                                 c.vecFrames.size());
            };
            const QString strFirst = QString::number(c.vecFrames.front());
            const QString strLast = QString::number(c.vecFrames.back());
            const QString strEvery =
                QString::number(c.vecFrames.size() > 1 ? c.vecFrames[1] - c.vecFrames[0] : 1);
            const auto Tool = [&]
            {
                Run(strGrab, {strVideo, "--range", strFirst + "-" + strLast, "--every", strEvery,
                              "--type", type.pszExt, "--out", FreshDir(strOut)});
            };
            Row(QString("Grab Range, %1, %2").arg(c.strName, type.pszExt), Paired(Program, Peer),
                c.dGoal);
            Row(QString("pictavo-grab --range, %1, %2").arg(c.strName, type.pszExt),
                Paired(Tool, Peer), c.dGoal);
        }
    }
    return 0;
}
