#pragma once

#include "CClipObj.h"
#include "CImage.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class CClipSink;
class CSetObj;
class CVideoFrameSource;

// Turns one grabbed frame into an image file in the image folder and a new library entry with
// an 80 x 60 thumbnail, and hands the entry to a CClipSink. Keeps no state between grabs: the
// numbers that make names unique live in the sources (camera grab count, video frame number)
// and in the image folder. A grab never replaces a file: a camera grab takes the next number
// after the highest one its channel name has in the folder (so numbering goes on across
// sessions and same-named cameras), and any other clash gets " (2)", " (3)"... in its file
// name while the caption keeps its form. Files are created new, never through a symbolic link.
//
// Hand-over contract, for the CClipSink implementer (the main frame):
// - OnAddClip / OnGrabFailed are always called on the user-interface thread (qApp's thread).
// - A grab running on another thread (the camera dialog's grab thread) calls them through
//   QMetaObject::invokeMethod(qApp, ..., Qt::BlockingQueuedConnection): the grab thread waits
//   until the sink has returned, so the entry is filed before the grab ends. Whoever joins a
//   grab thread on the user-interface thread must therefore stop it while the event loop can
//   still deliver that last call (or not block the loop while joining).
// - pSink must not be null; it is called exactly once per grab that returns Filed
//   (OnAddClip) or NotSaved (OnGrabFailed), and not at all for NoFrame.
// - OnAddClip hands over ownership of the entry. It is only called for a file that was
//   written; a grab whose file could not be written calls OnGrabFailed with a reason for the
//   status bar instead, and makes no entry.
//
// Wait cursor: a grab on the user-interface thread of a QGuiApplication shows the wait cursor
// (QGuiApplication::setOverrideCursor) until it returns; grabs on other threads show none.
class CGrabStore
{
public:
    static constexpr int kThumbWidth = 80;
    static constexpr int kThumbHeight = 60;
    // 40 + 80 * 60 * 3.
    static constexpr int kThumbBytes = CClipObj::kThumbHeaderBytes + kThumbWidth * kThumbHeight * 3;

    // Where a grab is written: the options at the moment of the grab. g_SetObj belongs to the
    // user-interface thread, so take this there (when the user asks for the grab) and pass it
    // with the request to the thread that grabs.
    struct STarget
    {
        QString strImageDir; // as stored; the path adds the '/'
        int nImageType = 0;  // 1 JPEG, 2 PNG, 3 GIF, 4 TIFF, anything else BMP

        static STarget FromSettings(const CSetObj& set);
    };

    // The caption and image path of a grab.
    struct SNames
    {
        QString strCaption; // "<stem>_<number>"; the entry's m_strName
        QString strPath;    // "<image folder>/<caption, made safe>.<ext>"; the entry's m_strPath
    };

    enum class EGrabResult
    {
        Filed,    // the file was written and the entry handed to OnAddClip
        NoFrame,  // no frame to grab: nothing written, the sink not called
        NotSaved, // the file could not be written: no entry, OnGrabFailed told why
    };

    // Camera grab (CCamDlg::GrabFrame). Called on the camera dialog's grab thread, which owns
    // pFrame (nFrameBytes bytes: nHeight rows of nWidth * nBits / 8 bytes, bottom row first,
    // blue-green-red; nBits is 24); the store only reads it, the caller frees it afterwards.
    // strChanName is the channel's name, nNumber the dialog's grab count after adding 1; the
    // number used is at least that and above every "<name>_<number>" file in the folder, and
    // goes to *pnNumberUsed (if given) so the dialog counts on from it.
    // The entry: m_strSource empty, m_nFrame = the number used, m_nSourceType 1.
    static EGrabResult GrabCameraFrame(const quint8* pFrame, qsizetype nFrameBytes, int nWidth,
                                       int nHeight, int nBits, const QString& strChanName,
                                       int nNumber, const STarget& target, CClipSink* pSink,
                                       int* pnNumberUsed = nullptr);

    // Video grab (CSourceDlg::GrabFrame). Called on the user-interface thread. Takes frame
    // nCurFrame of pSource at nVideoWidth x nVideoHeight (the graph's video size) and its
    // thumbnail from the source; no bitmap ends the grab with NoFrame, a failed thumbnail
    // leaves the entry without one. The entry: m_strSource = the video's full path,
    // m_nFrame = nCurFrame, m_nSourceType 0.
    static EGrabResult GrabVideoFrame(CVideoFrameSource* pSource, quint32 nCurFrame,
                                      int nVideoWidth, int nVideoHeight, const STarget& target,
                                      CClipSink* pSink);

    // Naming, shared with the command-line grabber. All reentrant.
    // "%s_%d": the stem, '_', the number in signed decimal.
    static QString Caption(const QString& strStem, qint64 nNumber);
    // The video file's base name up to its last dot ("a.b.avi" -> "a.b"; no dot: whole name).
    static QString VideoStem(const QString& strVideoPath);
    // The caption as a file name: '/' and NUL become '_', everything else stays, so the name
    // never leaves the image folder ("../../x_1" -> ".._.._x_1").
    static QString SafeFileName(const QString& strCaption);
    static SNames Names(const QString& strStem, qint64 nNumber, const STarget& target);
    // The highest n of the files "<stem, made safe>_<n>.<any extension>" in the folder; 0 for
    // none (or no folder).
    static int HighestNumber(const QString& strImageDir, const QString& strStem);
    // The path of the nCopy-th grab under one caption: the plain path for 1, else
    // "<caption, made safe> (<nCopy>).<ext>".
    static QString CopyPath(const SNames& names, const STarget& target, int nCopy);

    // A camera frame (layout as for GrabCameraFrame) as a top-down image. False, with
    // pImage empty, when the size, depth or buffer length do not fit together.
    static bool FrameToImage(const quint8* pFrame, qsizetype nFrameBytes, int nWidth, int nHeight,
                             int nBits, CImage* pImage);
    // The 80 x 60 thumbnail block (new[], kThumbBytes, header area zeroed) by nearest-pixel
    // sampling: sx = w / 80.0, sy = h / 60.0, truncated; stored row i samples image row
    // h - trunc(i * sy) - 1, column j samples trunc(j * sx). False for an empty image.
    static bool MakeThumbnail(const CImage& image, quint8** ppThumb);

private:
    struct SOrigin
    {
        QString strStem;
        qint64 nNumber;
        QString strSource;
        quint32 nFrame;
        qint32 nSourceType;
    };

    // How many names a grab tries before it gives up.
    static constexpr int kMaxNameTries = 10000;

    // Steps 3-9 shared by both sources; fnThumbnail sets the new entry's thumbnail. A camera
    // origin's number moves on past names that are taken.
    static EGrabResult Store(const CImage& image, SOrigin* pOrigin, const STarget& target,
                             const std::function<void(CClipObj*)>& fnThumbnail, CClipSink* pSink);
    // Creates the grab's file under the first free name; pNames gets the caption and path.
    static CImage::ENewFile SaveUnderFreeName(const CImage& image, SOrigin* pOrigin,
                                              const STarget& target, SNames* pNames,
                                              QString* pstrError);
    // Runs fnCall on the user-interface thread; from another thread, waits until it returned.
    static void OnUiThread(const std::function<void()>& fnCall);
};
