#include "CGrabStore.h"

#include "CClipObj.h"
#include "CClipSink.h"
#include "CSetObj.h"
#include "CVideoFrameSource.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QThread>

namespace
{
bool OnGuiThread()
{
    const auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return pApp && QThread::currentThread() == pApp->thread();
}

// The wait cursor for the length of a grab, where there is a cursor to set.
auto WaitCursor()
{
    const bool bShown = OnGuiThread();
    if (bShown)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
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
    pImage->Destroy();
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
    auto* pBlock = new quint8[kThumbBytes]();
    for (int i = 0; i < kThumbHeight; ++i)
    {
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

CGrabStore::EGrabResult CGrabStore::GrabCameraFrame(const quint8* pFrame, qsizetype nFrameBytes,
                                                    int nWidth, int nHeight, int nBits,
                                                    const QString& strChanName, int nNumber,
                                                    const STarget& target, CClipSink* pSink)
{
    const auto cursor = WaitCursor();
    CImage image;
    if (!FrameToImage(pFrame, nFrameBytes, nWidth, nHeight, nBits, &image))
        return EGrabResult::NoFrame;
    const SOrigin origin{strChanName, nNumber, QString(), quint32(nNumber), 1};
    return Store(
        image, origin, target,
        [&image](CClipObj* pClip)
        {
            quint8* pThumb = nullptr;
            if (MakeThumbnail(image, &pThumb))
                pClip->SetThumb(pThumb, kThumbWidth, kThumbHeight);
        },
        pSink);
}

CGrabStore::EGrabResult CGrabStore::GrabVideoFrame(CVideoFrameSource* pSource, quint32 nCurFrame,
                                                   int nVideoWidth, int nVideoHeight,
                                                   const STarget& target, CClipSink* pSink)
{
    const auto cursor = WaitCursor();
    const double dTimeSec = pSource->FrameToSec(nCurFrame);
    const CImage image(pSource->GetBitmap(dTimeSec, nVideoWidth, nVideoHeight));
    if (image.IsNull())
        return EGrabResult::NoFrame;
    const QString strVideo = pSource->GetFileName();
    const SOrigin origin{VideoStem(strVideo), nCurFrame, strVideo, nCurFrame, 0};
    return Store(
        image, origin, target,
        [pSource, dTimeSec](CClipObj* pClip)
        {
            int nWidth = 0;
            int nHeight = 0;
            quint8* pThumb =
                pSource->GetThumbnail(dTimeSec, kThumbWidth, kThumbHeight, &nWidth, &nHeight);
            if (pThumb)
                pClip->SetThumb(pThumb, nWidth, nHeight);
        },
        pSink);
}

CGrabStore::EGrabResult CGrabStore::Store(const CImage& image, const SOrigin& origin,
                                          const STarget& target,
                                          const std::function<void(CClipObj*)>& fnThumbnail,
                                          CClipSink* pSink)
{
    const SNames names = Names(origin.strStem, origin.nNumber, target);
    QString strError;
    if (!image.Save(names.strPath, ImageTypeFromCode(target.nImageType), &strError))
    {
        const QString strReason =
            QStringLiteral("Image not saved: %1: %2").arg(names.strPath, strError);
        OnUiThread([pSink, strReason] { pSink->OnGrabFailed(strReason); });
        return EGrabResult::NotSaved;
    }

    auto* pClip = new CClipObj;
    pClip->m_strSource = origin.strSource;
    pClip->m_nFrame = origin.nFrame;
    pClip->SetPath(names.strPath);
    pClip->SetName(names.strCaption);
    pClip->m_nSourceType = origin.nSourceType;
    fnThumbnail(pClip);
    OnUiThread([pSink, pClip] { pSink->OnAddClip(pClip); });
    return EGrabResult::Filed;
}

void CGrabStore::OnUiThread(const std::function<void()>& fnCall)
{
    QCoreApplication* pApp = QCoreApplication::instance();
    if (!pApp || QThread::currentThread() == pApp->thread())
        fnCall();
    else
        QMetaObject::invokeMethod(pApp, fnCall, Qt::BlockingQueuedConnection);
}
