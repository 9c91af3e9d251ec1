/*
 * Takes one frame from a camera buffer or a video source, writes it as a new image file and passes
 * a library entry for it to a sink. Both grab functions build a CImage and an SOrigin, then meet
 * in Store, which first secures a file through SaveUnderFreeName, then fills the entry, and last
 * hands it over through OnUiThread. The SOrigin is passed by pointer because a camera's number may
 * move on while a free name is sought. The functions are static and share no state, so the files
 * in the image folder decide which names are taken.
 */
#include "CGrabStore.h"

#include "CClipObj.h"
#include "CClipSink.h"
#include "CSetObj.h"
#include "CVideoFrameSource.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <limits>

namespace
{
// The cast gives null when the application is a plain QCoreApplication, so a run without a GUI
// counts as having no GUI thread and the cursor is left alone.
bool OnGuiThread()
{
    const auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return pApp && QThread::currentThread() == pApp->thread();
}

// The wait cursor for the length of a grab, where there is a cursor to set.
auto WaitCursor()
{
    // Tested once and captured by the guard, so each override set is matched by one restore; Qt
    // keeps override cursors on a stack.
    const bool bShown = OnGuiThread();
    if (bShown)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The caller must keep the returned guard in a named variable: a discarded temporary would
    // restore the cursor at once.
    return qScopeGuard(
        [bShown]
        {
            if (bShown)
                QGuiApplication::restoreOverrideCursor();
        });
}
} // namespace

CGrabStore::STarget CGrabStore::STarget::FromSettings(const CSetObj& set)
{
    return STarget{set.m_strImageDir, set.m_nImageType};
}

QString CGrabStore::Caption(const QString& strStem, qint64 nNumber)
{
    return strStem + QLatin1Char('_') + QString::number(nNumber);
}

QString CGrabStore::VideoStem(const QString& strVideoPath)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    const QString strBase = strVideoPath.mid(strVideoPath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype nDot = strBase.lastIndexOf(QLatin1Char('.'));
    return nDot < 0 ? strBase : strBase.left(nDot);
}

QString CGrabStore::SafeFileName(const QString& strCaption)
{
    QString strName = strCaption;
    strName.replace(QLatin1Char('/'), QLatin1Char('_'));
    strName.replace(QChar(u'\0'), QLatin1Char('_'));
    return strName;
}

CGrabStore::SNames CGrabStore::Names(const QString& strStem, qint64 nNumber, const STarget& target)
{
    SNames names;
    names.strCaption = Caption(strStem, nNumber);
    names.strPath = target.strImageDir + QLatin1Char('/') + SafeFileName(names.strCaption) +
                    QLatin1Char('.') + ImageTypeExtension(ImageTypeFromCode(target.nImageType));
    return names;
}

bool CGrabStore::FrameToImage(const quint8* pFrame, qsizetype nFrameBytes, int nWidth, int nHeight,
                              int nBits, CImage* pImage)
{
    // Emptied before the checks, so each false return leaves no old picture behind.
    pImage->Destroy();
    // Stored rows carry no padding: a frame 5 pixels wide has 15 bytes per row.
    const qsizetype nRowBytes = qsizetype(nWidth) * nBits / 8;
    if (!pFrame || nBits != 24 || nWidth <= 0 || nHeight <= 0 || nFrameBytes < nRowBytes * nHeight)
        return false;
    QImage image(nWidth, nHeight, QImage::Format_RGB888);
    if (image.isNull())
        return false;
    // Image row r comes from stored row height - 1 - r; each pixel's b0 b1 b2 are blue,
    // green, red.
    for (int r = 0; r < nHeight; ++r)
    {
        const quint8* pSrc = pFrame + (nHeight - 1 - r) * nRowBytes;
        // QImage aligns its rows to 4 bytes (15 bytes of pixels take 16), so the target is looked
        // up for each row and not advanced across the image.
        uchar* pDst = image.scanLine(r);
        for (int i = 0; i < nWidth; ++i, pSrc += 3, pDst += 3)
        {
            pDst[0] = pSrc[2];
            pDst[1] = pSrc[1];
            pDst[2] = pSrc[0];
        }
    }
    *pImage = CImage(std::move(image));
    return true;
}

bool CGrabStore::MakeThumbnail(const CImage& image, quint8** ppThumb)
{
    *ppThumb = nullptr;
    if (image.IsNull())
        return false;
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    const double sx = w / double(kThumbWidth);
    const double sy = h / double(kThumbHeight);
    // The parentheses zero the block, which is what clears the header area. The caller takes
    // ownership of it.
    auto* pBlock = new quint8[kThumbBytes]();
    for (int i = 0; i < kThumbHeight; ++i)
    {
        // For h = 480, sy is 8: stored row 0 samples image row 479 and stored row 59 samples row
        // 480 - 472 - 1 = 7. Since i stays below 60, int(i * sy) stays below h and y never goes
        // negative; an image lower than 60 rows just repeats some.
        const int y = h - int(i * sy) - 1;
        quint8* pDst = pBlock + CClipObj::kThumbHeaderBytes + 3 * kThumbWidth * i;
        for (int j = 0; j < kThumbWidth; ++j, pDst += 3)
        {
            const QRgb rgb = image.GetPixel(int(j * sx), y);
            pDst[0] = quint8(qBlue(rgb));
            pDst[1] = quint8(qGreen(rgb));
            pDst[2] = quint8(qRed(rgb));
        }
    }
    *ppThumb = pBlock;
    return true;
}

int CGrabStore::HighestNumber(const QString& strImageDir, const QString& strStem)
{
    // "<stem, made safe>_<digits>.<any extension>": the extension may have changed with the
    // image type since.
    const QString strPrefix = SafeFileName(strStem) + QLatin1Char('_');
    int nHighest = 0;
    // Hidden and system entries are listed too, since they also occupy a name. A folder that does
    // not exist yields no entries, so the result is 0.
    QDirIterator it(strImageDir, QDir::Files | QDir::System | QDir::Hidden);
    while (it.hasNext())
    {
        it.next();
        const QString strName = it.fileName();
        if (!strName.startsWith(strPrefix))
            continue;
        const qsizetype nDot = strName.lastIndexOf(QLatin1Char('.'));
        // Skips names with no dot, with the last dot inside the prefix, or with nothing between
        // prefix and dot: for "Cam_" the file "Cam_.bmp" has its dot at 4, the prefix size.
        if (nDot <= strPrefix.size())
            continue;
        const QStringView digits =
            QStringView(strName).mid(strPrefix.size(), nDot - strPrefix.size());
        // toInt alone would accept a sign, so "Cam_-5.bmp" is turned away here, as is a copy such
        // as "Cam_5 (2).bmp".
        if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        bool bOk = false;
        // A number too large for int clears bOk and is ignored.
        const int nNumber = digits.toInt(&bOk);
        if (bOk)
            nHighest = std::max(nHighest, nNumber);
    }
    return nHighest;
}

QString CGrabStore::CopyPath(const SNames& names, const STarget& target, int nCopy)
{
    if (nCopy < 2)
        return names.strPath;
    return target.strImageDir + QLatin1Char('/') + SafeFileName(names.strCaption) +
           QStringLiteral(" (%1).").arg(nCopy) +
           ImageTypeExtension(ImageTypeFromCode(target.nImageType));
}

CGrabStore::EGrabResult CGrabStore::GrabCameraFrame(const quint8* pFrame, qsizetype nFrameBytes,
                                                    int nWidth, int nHeight, int nBits,
                                                    const QString& strChanName, int nNumber,
                                                    const STarget& target, CClipSink* pSink,
                                                    int* pnNumberUsed)
{
    const auto cursor = WaitCursor();
    CImage image;
    if (!FrameToImage(pFrame, nFrameBytes, nWidth, nHeight, nBits, &image))
        return EGrabResult::NoFrame;
    // Numbering goes on after the grabs of earlier sessions and of other channels of that name.
    const int nHighest = HighestNumber(target.strImageDir, strChanName);
    // With a count of 3 and a highest file number of 7 the grab starts at 8; with a count of 12 it
    // stays at 12. The outer test keeps nHighest + 1 from overflowing. This is only a starting
    // point, as another grab can take the name before the file is created.
    if (nHighest < std::numeric_limits<int>::max())
        nNumber = std::max(nNumber, nHighest + 1);
    SOrigin origin{strChanName, nNumber, QString(), quint32(nNumber), 1};
    const EGrabResult eResult = Store(
        image, &origin, target,
        [&image](CClipObj* pClip)
        {
            quint8* pThumb = nullptr;
            if (MakeThumbnail(image, &pThumb))
                pClip->SetThumb(pThumb, kThumbWidth, kThumbHeight);
        },
        pSink);
    // Read after Store, which may have raised the number. It is also set when the save failed, but
    // not on the NoFrame return above.
    if (pnNumberUsed)
        *pnNumberUsed = int(origin.nNumber);
    return eResult;
}

CGrabStore::EGrabResult CGrabStore::GrabVideoFrame(CVideoFrameSource* pSource, quint32 nCurFrame,
                                                   int nVideoWidth, int nVideoHeight,
                                                   const STarget& target, CClipSink* pSink)
{
    const auto cursor = WaitCursor();
    // The same time is used for the picture and the thumbnail, so both are asked for the same
    // moment.
    const double dTimeSec = pSource->FrameToSec(nCurFrame);
    const CImage image(pSource->GetBitmap(dTimeSec, nVideoWidth, nVideoHeight));
    if (image.IsNull())
        return EGrabResult::NoFrame;
    const QString strVideo = pSource->GetFileName();
    SOrigin origin{VideoStem(strVideo), nCurFrame, strVideo, nCurFrame, 0};
    return Store(
        image, &origin, target,
        [pSource, dTimeSec](CClipObj* pClip)
        {
            int nWidth = 0;
            int nHeight = 0;
            // The size passed to SetThumb is the one the source reports back, not the one
            // requested, because the entry derives the block's length from it.
            quint8* pThumb =
                pSource->GetThumbnail(dTimeSec, kThumbWidth, kThumbHeight, &nWidth, &nHeight);
            if (pThumb)
                pClip->SetThumb(pThumb, nWidth, nHeight);
        },
        pSink);
}

CImage::ENewFile CGrabStore::SaveUnderFreeName(const CImage& image, SOrigin* pOrigin,
                                               const STarget& target, SNames* pNames,
                                               QString* pstrError)
{
    const EImageType eType = ImageTypeFromCode(target.nImageType);
    const bool bCamera = pOrigin->nSourceType == 1;
    *pNames = Names(pOrigin->strStem, pOrigin->nNumber, target);
    // The name is tested by trying to create the file, not by looking first, so two grabs running
    // at once cannot both settle on one name.
    for (int nTry = 1; nTry <= kMaxNameTries; ++nTry)
    {
        const QString strPath = bCamera ? pNames->strPath : CopyPath(*pNames, target, nTry);
        const CImage::ENewFile eFile = image.SaveNew(strPath, eType, pstrError);
        // Only a taken name leads to another try; any other failure ends the search, with the path
        // kept for the message.
        if (eFile != CImage::ENewFile::NameTaken)
        {
            pNames->strPath = strPath;
            return eFile;
        }
        // A camera's next number; another grab of the same frame keeps its caption.
        if (bCamera && pOrigin->nNumber < std::numeric_limits<int>::max())
        {
            // Number, frame and names move together, so the caption, file name and m_nFrame of a
            // camera entry agree. A video grab skips this: frame 120 keeps the caption "clip_120"
            // while its file becomes "clip_120 (2).bmp".
            ++pOrigin->nNumber;
            pOrigin->nFrame = quint32(pOrigin->nNumber);
            *pNames = Names(pOrigin->strStem, pOrigin->nNumber, target);
        }
    }
    *pstrError = QStringLiteral("no free file name is left");
    return CImage::ENewFile::Failed;
}

CGrabStore::EGrabResult CGrabStore::Store(const CImage& image, SOrigin* pOrigin,
                                          const STarget& target,
                                          const std::function<void(CClipObj*)>& fnThumbnail,
                                          CClipSink* pSink)
{
    SNames names;
    QString strError;
    // The file comes first: the entry is created only once its image is on disk, so a failure has
    // no entry to undo.
    if (SaveUnderFreeName(image, pOrigin, target, &names, &strError) != CImage::ENewFile::Written)
    {
        const QString strReason =
            QStringLiteral("Image not saved: %1: %2").arg(names.strPath, strError);
        OnUiThread([pSink, strReason] { pSink->OnGrabFailed(strReason); });
        return EGrabResult::NotSaved;
    }

    auto* pClip = new CClipObj;
    pClip->m_strSource = pOrigin->strSource;
    pClip->m_nFrame = pOrigin->nFrame;
    pClip->SetPath(names.strPath);
    pClip->SetName(names.strCaption);
    pClip->m_nSourceType = pOrigin->nSourceType;
    // Must run before the hand-over, because the sink owns the entry from then on and this
    // function may not touch it again. It runs on the grabbing thread, while the caller's captured
    // image or source is still alive.
    fnThumbnail(pClip);
    OnUiThread([pSink, pClip] { pSink->OnAddClip(pClip); });
    return EGrabResult::Filed;
}

void CGrabStore::OnUiThread(const std::function<void()>& fnCall)
{
    QCoreApplication* pApp = QCoreApplication::instance();
    // A blocking queued call to the current thread would deadlock, so the function is called
    // directly there, and also when there is no application object to post to.
    if (!pApp || QThread::currentThread() == pApp->thread())
        fnCall();
    else
        QMetaObject::invokeMethod(pApp, fnCall, Qt::BlockingQueuedConnection);
}
