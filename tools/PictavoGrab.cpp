// pictavo-grab VIDEO FRAME... [--type bmp|jpg|png|gif|tif] [--out DIR]
// Writes each frame as "<stem>_<frame>.<ext>" in DIR (the current folder by default) with the
// engine, naming and encoders of the program's own grabs.
#include "CFileInfo.h"
#include "CGrabStore.h"
#include "CImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <vector>

namespace
{
void Fail(const QString& strMessage)
{
    std::fprintf(stderr, "pictavo-grab: %s\n", qPrintable(strMessage));
}

int Usage()
{
    std::fprintf(stderr, "usage: pictavo-grab VIDEO FRAME... [--type bmp|jpg|png|gif|tif] "
                         "[--out DIR]\n");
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
} // namespace

int main(int argc, char** argv)
{
    // The image plug-ins (JPEG, TIFF) are found through the application object.
    QCoreApplication app(argc, argv);
    const QStringList lstArgs = QCoreApplication::arguments().mid(1);

    QString strVideo;
    std::vector<quint32> vecFrames;
    CGrabStore::STarget target{QStringLiteral("."), 0};
    for (qsizetype i = 0; i < lstArgs.size(); ++i)
    {
        const QString& strArg = lstArgs[i];
        if (strArg == "--type" || strArg == "--out")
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
    if (strVideo.isEmpty() || vecFrames.empty())
        return Usage();
    if (!QFileInfo(target.strImageDir).isDir())
    {
        Fail(QString("%1 is not a folder").arg(target.strImageDir));
        return 1;
    }

    // The encoder's plug-ins load while the file is opened and the first frame decodes.
    std::future<void> futPrepare = std::async(std::launch::async, &CImage::PrepareEncoder,
                                              ImageTypeFromCode(target.nImageType));
    CFileInfo info;
    if (info.SetFileName(strVideo) == 0)
    {
        Fail(QString("cannot open %1 as a video").arg(strVideo));
        return 1;
    }
    const quint32 nFrameCount = info.GetFrameCount();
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
    int nWidth = 0, nHeight = 0;
    info.GetVideoSize(nWidth, nHeight);
    // In file order, so one pass of decoding serves frames of the same group.
    std::vector<quint32> vecOrder = vecFrames;
    std::sort(vecOrder.begin(), vecOrder.end());
    vecOrder.erase(std::unique(vecOrder.begin(), vecOrder.end()), vecOrder.end());
    const QString strStem = CGrabStore::VideoStem(QDir::fromNativeSeparators(strVideo));
    // Each frame is encoded and written on a worker while the next one decodes; at most one
    // save is in flight, so memory stays at two frames.
    std::future<bool> futSave;
    bool bFailed = false;
    for (quint32 nFrame : vecOrder)
    {
        CImage image(info.GetBitmap(info.FrameToSec(nFrame), nWidth, nHeight));
        if (futSave.valid() && !futSave.get())
            bFailed = true;
        if (image.IsNull())
        {
            Fail(QString("frame %1 of %2 cannot be decoded").arg(nFrame).arg(strVideo));
            bFailed = true;
            continue;
        }
        futSave = std::async(
            std::launch::async,
            [image = std::move(image), nFrame, &strStem, &target]
            {
                const CGrabStore::SNames names = CGrabStore::Names(strStem, nFrame, target);
                QString strError;
                if (!image.Save(names.strPath, ImageTypeFromCode(target.nImageType), &strError))
                {
                    Fail(QString("%1: %2").arg(names.strPath, strError));
                    return false;
                }
                std::printf("%s\n", qPrintable(names.strPath));
                return true;
            });
    }
    if (futSave.valid() && !futSave.get())
        bFailed = true;
    // Every file is committed and every line printed: the process ends without taking down the
    // decoder's threads, its frame pools and the libraries one by one, which costs more than
    // the encode of a near-key-frame grab.
    std::fflush(stdout);
    std::_Exit(bFailed ? 1 : 0);
}
