#pragma once

#include "CImage.h"
#include "CObject.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class CArchive;
class QPainter;
class QRect;

// One library entry: an image file, its 80 x 60 thumbnail, caption and origin.
// Belongs to the thread that builds it until handed to the main window, then to the
// user-interface thread. Takes no locks.
class CClipObj : public CObject
{
public:
    CClipObj();
    ~CClipObj() override;

    // Stores the path and drops any decoded image; the file is decoded on first GetImage.
    void SetPath(const QString& strPath);
    QString GetPath() const { return m_strPath; }
    QString GetName() const { return m_strName; }
    void SetName(const QString& strName) { m_strName = strName; }

    // The full-size image of m_strPath, decoded on first use; empty when the file is missing
    // or undecodable (no error).
    const CImage& GetImage() const;
    // A new entry owned by the caller: the fields, a copy of the thumbnail block, and the
    // image read from disk again.
    CClipObj* Clone() const;
    // A new entry with the stored fields only, sharing this entry's thumbnail block (which
    // is never changed in place): cheap enough to copy a whole library on the user-interface
    // thread for a save on another thread, which may then destroy it.
    CClipObj* CopyForSave() const;
    // Distinguishes this entry from every other one made in this run, also from a later entry
    // at the same address.
    quint64 GetSerial() const { return m_nSerial; }
    // Paints the entry as a thumbnail-view cell into rc.
    void Draw(QPainter* pDC, const QRect& rc) const;

    void Serialize(CArchive& ar);

    // The thumbnail block starts with a header area of this many bytes, then the pixels.
    static constexpr int kThumbHeaderBytes = 40;
    // Replaces the thumbnail block (40-byte header area + w*h*3 bottom-up BGR); takes ownership
    // of a new[] block.
    void SetThumb(quint8* pBlock, int nWidth, int nHeight);

    QString m_strSource;    // video path; empty for camera grabs
    quint32 m_nFrame;       // frame number, or the camera's grab number
    mutable CImage m_Image; // decoded lazily from m_strPath; never stored
    qint32 m_nSourceType;   // 0 video file, 1 capture device
    int m_bSelected;        // thumbnail-view selection; not stored
    qint32 m_nOffset;       // selection shift and shadow offset in pixels; not stored
    QString m_strName;
    QString m_strPath;
    quint8* m_pThumb; // the block m_spThumb owns, read only; null when no thumbnail
    qint32 m_nThumbWidth;
    qint32 m_nThumbHeight;
    // The file is missing and so is its folder (a drive or share not mounted): the entry is
    // kept and drawn as unavailable. Set by the thumbnail view; not stored.
    bool m_bUnavailable = false;

private:
    mutable bool m_bImageLoaded = false;
    std::shared_ptr<quint8[]> m_spThumb; // shared with the copies made for saving
    quint64 m_nSerial;
};

// Draws w x h bottom-up BGR24 pixels (the block from byte 40 on) stretched into
// (nLeft, nTop, nRight, nBottom). Returns false only when nothing could be drawn.
bool DrawThumbBits(QPainter* pDC, const quint8* pBits, int nLeft, int nTop, int nRight, int nBottom,
                   int nWidth, int nHeight);
