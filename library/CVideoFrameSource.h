#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

// What the grab store needs of an open video file. The video engine's CFileInfo implements
// it; tests use a fake. Called on the user-interface thread.
class CVideoFrameSource
{
public:
    virtual ~CVideoFrameSource() = default;
    // Full path of the open file; empty before any file.
    virtual QString GetFileName() const = 0;
    // Start time of frame nFrame in seconds, as CSysRef::FrameToSec gives it for this file.
    virtual double FrameToSec(quint32 nFrame) const = 0;
    // The frame at dTimeSec scaled to nWidth x nHeight (RGB888); null image on failure.
    virtual QImage GetBitmap(double dTimeSec, int nWidth, int nHeight) = 0;
    // A new[] thumbnail block (40-byte header area, then bottom-up BGR24 rows) of the frame at
    // dTimeSec, nWidth x nHeight; the caller owns it. Null on failure. *pnWidth and *pnHeight
    // receive the size produced.
    virtual quint8* GetThumbnail(double dTimeSec, int nWidth, int nHeight, int* pnWidth,
                                 int* pnHeight) = 0;
};
