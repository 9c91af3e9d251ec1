#include "CClipObj.h"

#include "ColorRef.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <cstring>

namespace
{
constexpr quint32 kClrFace = 0x00C0C0C0;
constexpr quint32 kClrShadow = 0x00000000;
constexpr quint32 kClrCaptionSelected = 0x00804040;
constexpr quint32 kClrCaption = 0x00A5A5A5;
constexpr quint32 kClrCaptionText = 0x00FAFAFA;

// The four colours of a three-dimensional edge.
constexpr quint32 kClr3dLight = 0x00E3E3E3;
constexpr quint32 kClr3dHighlight = 0x00FFFFFF;
constexpr quint32 kClr3dShadow = 0x00A0A0A0;
constexpr quint32 kClr3dDarkShadow = 0x00696969;

// Rectangles here are (left, top, right, bottom) with right and bottom exclusive.
struct SRect
{
    int nLeft, nTop, nRight, nBottom;
    QRect ToQRect() const { return QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop); }
    SRect Deflated(int n) const { return {nLeft + n, nTop + n, nRight - n, nBottom - n}; }
};

void Fill(QPainter* pDC, const SRect& rc, quint32 clr)
{
    pDC->fillRect(rc.ToQRect(), ColorFromRef(clr));
}

// A one-pixel frame on the inside of rc: top and left lines in clrTopLeft, bottom and right
// lines (which own the corners they share with the others) in clrBottomRight.
void Frame(QPainter* pDC, const SRect& rc, quint32 clrTopLeft, quint32 clrBottomRight)
{
    Fill(pDC, {rc.nLeft, rc.nTop, rc.nRight - 1, rc.nTop + 1}, clrTopLeft);
    Fill(pDC, {rc.nLeft, rc.nTop, rc.nLeft + 1, rc.nBottom - 1}, clrTopLeft);
    Fill(pDC, {rc.nLeft, rc.nBottom - 1, rc.nRight, rc.nBottom}, clrBottomRight);
    Fill(pDC, {rc.nRight - 1, rc.nTop, rc.nRight, rc.nBottom}, clrBottomRight);
}

enum class EEdge
{
    Raised,
    Sunken,
};

// A two-pixel edge (outer and inner bevel) on the inside of rc.
void DrawEdge(QPainter* pDC, const SRect& rc, EEdge eEdge)
{
    if (eEdge == EEdge::Raised)
    {
        Frame(pDC, rc, kClr3dLight, kClr3dDarkShadow);
        Frame(pDC, rc.Deflated(1), kClr3dHighlight, kClr3dShadow);
    }
    else
    {
        Frame(pDC, rc, kClr3dShadow, kClr3dHighlight);
        Frame(pDC, rc.Deflated(1), kClr3dDarkShadow, kClr3dLight);
    }
}

// Small enough for the 16-pixel caption bar, large enough to read.
const QFont& CaptionFont()
{
    static const QFont font = []
    {
        QFont f;
        f.setStyleHint(QFont::SansSerif);
        f.setPixelSize(10);
        return f;
    }();
    return font;
}
} // namespace

// User-interface thread only (the thumbnail view's painting).
void CClipObj::Draw(QPainter* pDC, const QRect& rc) const
{
    const int o = m_nOffset;
    const SRect cell{rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()};

    SRect face{cell.nLeft, cell.nTop, cell.nRight - o, cell.nBottom - o};
    if (m_bSelected)
        face = {cell.nLeft + o, cell.nTop + o, cell.nRight, cell.nBottom};
    else
        Fill(pDC, {cell.nLeft + o, cell.nTop + o, cell.nRight, cell.nBottom}, kClrShadow);

    Fill(pDC, face, kClrFace);
    DrawEdge(pDC, face, EEdge::Raised);

    pDC->save();
    const SRect caption{face.nLeft + 5, face.nTop + 5, face.nRight - 5, face.nTop + 21};
    Fill(pDC, caption, m_bSelected ? kClrCaptionSelected : kClrCaption);
    Frame(pDC, caption, 0x00000000, 0x00FFFFFF);
    // Centred on one line and clipped inside the frame, so a long caption keeps the frame.
    pDC->setFont(CaptionFont());
    pDC->setPen(ColorFromRef(kClrCaptionText));
    pDC->setBackgroundMode(Qt::TransparentMode);
    const QRect rcText = caption.Deflated(1).ToQRect();
    pDC->drawText(rcText, Qt::AlignCenter | Qt::TextSingleLine, m_strName);
    pDC->restore();

    const SRect picture{face.nLeft + 6, face.nBottom - 65, face.nLeft + 86, face.nBottom - 5};
    if (m_pThumb)
        DrawThumbBits(pDC, m_pThumb + kThumbHeaderBytes, picture.nLeft, picture.nTop,
                      picture.nRight, picture.nBottom, m_nThumbWidth, m_nThumbHeight);
    if (m_bUnavailable)
    {
        // Washed out and crossed, as a picture that cannot be opened now.
        QColor clrVeil = ColorFromRef(kClrFace);
        clrVeil.setAlpha(170);
        pDC->fillRect(picture.ToQRect(), clrVeil);
        pDC->save();
        pDC->setPen(QPen(ColorFromRef(kClr3dDarkShadow), 2));
        pDC->drawLine(picture.nLeft + 4, picture.nTop + 4, picture.nRight - 5, picture.nBottom - 5);
        pDC->drawLine(picture.nLeft + 4, picture.nBottom - 5, picture.nRight - 5, picture.nTop + 4);
        pDC->restore();
    }
    DrawEdge(pDC, picture, EEdge::Sunken);
}

bool DrawThumbBits(QPainter* pDC, const quint8* pBits, int nLeft, int nTop, int nRight, int nBottom,
                   int nWidth, int nHeight)
{
    if (!pDC || !pDC->isActive() || !pBits || nWidth <= 0 || nHeight <= 0)
        return false;
    // Rows are stored bottom-up without padding; QImage wants them top-down and aligned.
    QImage image(nWidth, nHeight, QImage::Format_BGR888);
    if (image.isNull())
        return false;
    const qsizetype nRowBytes = qsizetype(nWidth) * 3;
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(image.scanLine(y), pBits + (nHeight - 1 - y) * nRowBytes, size_t(nRowBytes));
    pDC->drawImage(QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop), image);
    return true;
}
