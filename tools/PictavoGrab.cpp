// pictavo-grab VIDEO [FRAME...] [--range A-B] [--every N | --every-sec T] [--deinterlace]
//              [--type bmp|jpg|png|gif|tif] [--out DIR]
// Writes each frame as "<stem>_<frame>.<ext>" in DIR (the current folder by default) with the
// engine, naming and encoders of the program's own grabs. --range takes frames A to B (the whole
// file when only a step is given) every N frames or every T seconds, as Grab Range does;
// --deinterlace makes frames flagged interlaced whole, as the program's Auto option does.
#include "CDeinterlacer.h"
#include "CGrabStore.h"
#include "CImage.h"
#include "CRangePlan.h"
#include "CSaveQueue.h"
#include "CVideoEngine.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace
{
void Fail(const QString& strMessage)
{
    std::fprintf(stderr, "pictavo-grab: %s\n", qPrintable(strMessage));
}

int Usage()
{
    std::fprintf(stderr, "usage: pictavo-grab VIDEO [FRAME...] [--range A-B] "
                         "[--every N | --every-sec T] [--deinterlace] "
                         "[--type bmp|jpg|png|gif|tif] [--out DIR]\n");
    return 2;
}

std::optional<int> TypeCode(const QString& strType)
{
    const QStringList lstTypes{"bmp", "jpg", "png", "gif", "tif"};
    const qsizetype nIndex = lstTypes.indexOf(strType.toLower());
    if (nIndex < 0)
        return std::nullopt;
    return int(nIndex); // the settings' codes: 0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 TIFF
}

struct SGrabJob
{
    QString strVideo;
    QString strStem;
    CGrabStore::STarget target;
};

// Grabs vecFrames (in file order) with the calls of the program's own grab (CFileInfo::
// GetBitmap): this thread decodes, and nSavers threads convert, encode and write the frames
// meanwhile (PNG encoding of 1080p takes longer than decoding a frame). False when a frame was
// not decoded or written. Called on one thread per engine; the job is only read.
bool GrabFrames(CVideoEngine& engine, const std::vector<quint32>& vecFrames, const SGrabJob& job,
                int nSavers)
{
    const int nWidth = engine.GetWidth();
    const int nHeight = engine.GetHeight();
    CSaveQueue queue(
        nSavers,
        [&job, nWidth, nHeight](const AVFrame* pFrame, quint32 nFrame)
        {
            const CImage image(
                CVideoEngine::ToImage(pFrame, nWidth, nHeight, QImage::Format_RGB888));
            if (image.IsNull())
            {
                Fail(QString("%1: frame %2 cannot be converted to an image")
                         .arg(job.strVideo)
                         .arg(nFrame));
                return false;
            }
            const CGrabStore::SNames names = CGrabStore::Names(job.strStem, nFrame, job.target);
            QString strError;
            if (!image.Save(names.strPath, ImageTypeFromCode(job.target.nImageType), &strError))
            {
                Fail(QString("%1: %2").arg(names.strPath, strError));
                return false;
            }
            std::printf("%s\n", qPrintable(names.strPath));
            return true;
        });
    bool bOk = true;
    for (quint32 nFrame : vecFrames)
    {
        QString strReason;
        AVFrame* pFrame = CDeinterlacer::GetShownFrame(engine, int(nFrame),
                                                       CVideoEngine::EKeep::Target, &strReason);
        if (!pFrame)
        {
            Fail(QString("%1: %2").arg(job.strVideo, strReason));
            bOk = false;
            continue;
        }
        queue.Push(pFrame, nFrame);
    }
    return queue.Finish() && bOk;
}
} // namespace

int main(int argc, char** argv)
{
    // The image plug-ins (JPEG, TIFF) are found through the application object.
    QCoreApplication app(argc, argv);
    const QStringList lstArgs = QCoreApplication::arguments().mid(1);

    QString strVideo;
    std::vector<quint32> vecFrames;
    CGrabStore::STarget target{QStringLiteral("."), 0};
    std::optional<std::pair<quint32, quint32>> range;
    std::optional<quint32> nEveryFrames;
    std::optional<double> dEverySec;
    CDeinterlacer::SetMode(EDeinterlace::Off);
    for (qsizetype i = 0; i < lstArgs.size(); ++i)
    {
        const QString& strArg = lstArgs[i];
        if (strArg == "--deinterlace")
            CDeinterlacer::SetMode(EDeinterlace::Auto);
        else if (strArg == "--range" || strArg == "--every" || strArg == "--every-sec")
        {
            if (++i >= lstArgs.size())
                return Usage();
            const QString& strValue = lstArgs[i];
            bool bOk = false;
            if (strArg == "--range")
            {
                const QStringList lstEnds = strValue.split(QLatin1Char('-'));
                bool bLastOk = false;
                const qulonglong nA = lstEnds.size() == 2 ? lstEnds[0].toULongLong(&bOk) : 0;
                const qulonglong nB = lstEnds.size() == 2 ? lstEnds[1].toULongLong(&bLastOk) : 0;
                bOk = bOk && bLastOk && nA <= nB && nB <= 0xffffffffull;
                if (bOk)
                    range = std::pair{quint32(nA), quint32(nB)};
            }
            else if (strArg == "--every")
            {
                const qulonglong nEvery = strValue.toULongLong(&bOk);
                bOk = bOk && nEvery > 0 && nEvery <= 0xffffffffull;
                if (bOk)
                    nEveryFrames = quint32(nEvery);
            }
            else
            {
                const double dSec = strValue.toDouble(&bOk);
                bOk = bOk && dSec > 0 && std::isfinite(dSec);
                if (bOk)
                    dEverySec = dSec;
            }
            if (!bOk)
            {
                Fail(QString("\"%1\" is not a valid %2").arg(strValue, strArg));
                return Usage();
            }
        }
        else if (strArg == "--type" || strArg == "--out")
        {
            if (++i >= lstArgs.size())
                return Usage();
            if (strArg == "--out")
                target.strImageDir = lstArgs[i];
            else if (const std::optional<int> nCode = TypeCode(lstArgs[i]))
                target.nImageType = *nCode;
            else
            {
                Fail(QString("unknown image type \"%1\"").arg(lstArgs[i]));
                return Usage();
            }
        }
        else if (strArg.startsWith("--"))
            return Usage();
        else if (strVideo.isEmpty())
            strVideo = strArg;
        else
        {
            bool bOk = false;
            const qulonglong nFrame = strArg.toULongLong(&bOk);
            if (!bOk || nFrame > 0xffffffffull)
            {
                Fail(QString("\"%1\" is not a frame number").arg(strArg));
                return Usage();
            }
            vecFrames.push_back(quint32(nFrame));
        }
    }
    const bool bRange = range || nEveryFrames || dEverySec;
    if (strVideo.isEmpty() || (vecFrames.empty() && !bRange) || (nEveryFrames && dEverySec))
        return Usage();
    if (!QFileInfo(target.strImageDir).isDir())
    {
        Fail(QString("%1 is not a folder").arg(target.strImageDir));
        return 1;
    }

    // The encoder's plug-ins load while the file is opened and the first frame decodes.
    std::future<void> futPrepare = std::async(std::launch::async, &CImage::PrepareEncoder,
                                              ImageTypeFromCode(target.nImageType));
    const std::shared_ptr<CVideoEngine> pEngine = CVideoEngine::Open(strVideo);
    if (!pEngine || pEngine->GetVideoStreamCount() <= 0)
    {
        Fail(QString("cannot open %1 as a video").arg(strVideo));
        return 1;
    }
    const quint32 nFrameCount = quint32(pEngine->GetFrameCount());
    if (bRange)
    {
        const auto [nFirst, nLast] = range.value_or(std::pair{0u, nFrameCount - 1});
        const std::vector<quint32> vecRange =
            dEverySec ? CRangePlan::EverySeconds(nFirst, nLast, *dEverySec, pEngine->GetFrameRate())
                      : CRangePlan::EveryFrames(nFirst, nLast, nEveryFrames.value_or(1));
        vecFrames.insert(vecFrames.end(), vecRange.begin(), vecRange.end());
    }
    for (quint32 nFrame : vecFrames)
    {
        if (nFrame >= nFrameCount)
        {
            Fail(QString("frame %1 is past the end of %2 (frames 0 to %3)")
                     .arg(nFrame)
                     .arg(strVideo)
                     .arg(nFrameCount - 1));
            return 1;
        }
    }
    // In file order, so one pass of decoding serves frames of the same group.
    std::vector<quint32> vecOrder = vecFrames;
    std::sort(vecOrder.begin(), vecOrder.end());
    vecOrder.erase(std::unique(vecOrder.begin(), vecOrder.end()), vecOrder.end());
    const SGrabJob job{strVideo, CGrabStore::VideoStem(QDir::fromNativeSeparators(strVideo)),
                       target};

    // Frames of more than one group are shared between this engine and one of its own on the
    // same file, which decodes the later groups at the same time.
    const size_t nSplit = CRangePlan::SplitPoint(pEngine->GetIndex(), vecOrder);
    const auto itSplit = nSplit == 0 ? vecOrder.end() : vecOrder.begin() + qsizetype(nSplit);
    const std::vector<quint32> vecLater(itSplit, vecOrder.end());
    vecOrder.erase(itSplit, vecOrder.end());
    // One save in flight per core, shared by the engines: encoding (PNG above all) is slower
    // than decoding, and a decoder waits once its share is in flight.
    const int nSavers = std::max(1, QThread::idealThreadCount() / (vecLater.empty() ? 1 : 2));
    std::future<bool> futLater;
    if (!vecLater.empty())
    {
        futLater = std::async(std::launch::async,
                              [&job, &vecLater, nFrameCount, nSavers]
                              {
                                  const std::shared_ptr<CVideoEngine> pOwn = CVideoEngine::Open(
                                      job.strVideo, nullptr, CVideoEngine::EShare::Private);
                                  if (!pOwn || quint32(pOwn->GetFrameCount()) != nFrameCount)
                                  {
                                      Fail(QString("cannot open %1 again").arg(job.strVideo));
                                      return false;
                                  }
                                  return GrabFrames(*pOwn, vecLater, job, nSavers);
                              });
    }
    bool bFailed = !GrabFrames(*pEngine, vecOrder, job, nSavers);
    if (futLater.valid() && !futLater.get())
        bFailed = true;
    // Every file is committed and every line printed: the process ends without taking down the
    // decoder's threads, its frame pools and the libraries one by one, which costs more than
    // the encode of a near-key-frame grab.
    std::fflush(stdout);
    std::_Exit(bFailed ? 1 : 0);
}
