#pragma once

#include "CVideoFrameSource.h"

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <memory>

class CVideoEngine;

// Information on one video file and extraction of its frames. Frame n is the n-th frame in
// presentation order at the file's own rate; a time t means frame CSysRef::SecToFrame(t) of
// this file. Frames come from the same engine as the player's picture (CDSGraph opened on the
// same file shares it), so a grab is exactly the frame shown and re-uses it when decoded.
// User-interface thread.
class CFileInfo : public CVideoFrameSource
{
public:
    CFileInfo();
    ~CFileInfo() override;

    // Opens strPath. Non-zero when it is a media file with a video stream that can be
    // decoded; then it becomes the file of this object and its rate is published to CSysRef.
    // Zero otherwise, and the previous file stays (a text file, an audio-only file, a file cut
    // before its index are refused here).
    int SetFileName(const QString& strPath);
    // Decodable video streams of the file (0 before any file).
    int GetVideoStreamCount() const;
    // Why the last SetFileName refused its file ("No such file", "No video stream", ...).
    QString GetLastError() const { return m_strLastError; }
    // The last accepted path; empty before any.
    QString GetFileName() const override;
    // Start time of frame nFrame of this file in seconds.
    double FrameToSec(quint32 nFrame) const override;
    // Frames of the file (the frame count is SecToFrame of the duration).
    quint32 GetFrameCount() const;
    double GetDuration() const;
    // The frame size in pixels; false, and the sizes untouched, before any file.
    bool GetVideoSize(int& nWidth, int& nHeight) const;

    // First form: the frame at dTimeSec scaled to nWidth x nHeight as RGB888; a time at or past
    // the end gives the last frame. Null image when there is no file or the frame cannot be
    // decoded.
    QImage GetBitmap(double dTimeSec, int nWidth, int nHeight) override;
    // Second form: pBuffer receives a new[] block of 40 + nWidth * nHeight * 3 bytes (a
    // BITMAPINFOHEADER, then bottom-up BGR24 rows), the caller frees it with delete[];
    // nWidth and nHeight come back as the size produced. Non-zero on success.
    int GetBitmap(double dTimeSec, quint8*& pBuffer, int& nWidth, int& nHeight);
    quint8* GetThumbnail(double dTimeSec, int nWidth, int nHeight, int* pnWidth,
                         int* pnHeight) override;

private:
    int FrameAt(double dTimeSec) const;

    std::shared_ptr<CVideoEngine> m_pEngine;
    QString m_strFileName;
    QString m_strLastError;
};
