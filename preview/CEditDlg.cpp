#include "CEditDlg.h"

#include "CClipObj.h"
#include "CDesktopShell.h"
#include "CSystemInfo.h"
#include "ColorRef.h"

#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QUrl>

#include <algorithm>

namespace
{
constexpr double kZoomStep = 1.1;
constexpr int kLineStepPx = 10;
// Zoom In stops before the drawn size leaves the range that rectangles, scroll ranges and
// the painter's fixed-point coordinates can hold.
constexpr double kMaxDrawnPx = 1 << 24;
// From this many screen pixels per image pixel on, image pixels are painted as blocks.
constexpr double kPixelFillScale = 16.0;

// One axis of the layout: nStart/nEnd are the drawn image's edges, nCenter the centre's
// coordinate on this axis. Sets the scroll bar and moves the image where it must stay in
// the view; the centre follows so that it is again the image point in the middle.
void LayoutAxis(int& nStart, int& nEnd, int& nCenter, int nClient, double dScale, QScrollBar* pBar)
{
    const int nSize = nEnd - nStart;
    const int nOver = nSize - nClient;
    const int nOldStart = nStart;
    if (nOver > 0)
    {
        pBar->setRange(0, nOver);
        pBar->setPageStep(nClient);
        if (nOldStart > 0)
        {
            nStart = 0;
            nEnd -= nOldStart;
            nCenter += static_cast<int>(nOldStart / dScale);
            pBar->setValue(0);
        }
        else if (-nOldStart < nOver)
            pBar->setValue(-nOldStart);
        else
        {
            nStart = -nOver;
            nEnd = nStart + nSize;
            nCenter += static_cast<int>((nOldStart + nOver) / dScale);
            pBar->setValue(nOver);
        }
        return;
    }
    if (nOldStart != 0)
    {
        const int nMid = static_cast<int>((nSize / 2) / dScale);
        const int nMove = static_cast<int>((nCenter - nMid) * dScale);
        nStart += nMove;
        nEnd += nMove;
        nCenter = nMid;
    }
    pBar->setRange(0, 0);
}

bool MayHoldTransparency(QImage::Format eFormat)
{
    return eFormat == QImage::Format_Indexed8 || eFormat == QImage::Format_Mono ||
           eFormat == QImage::Format_MonoLSB ||
           QImage::toPixelFormat(eFormat).alphaUsage() == QPixelFormat::UsesAlpha;
}

// The copy's image as the painter draws it fast. The library's image object is 24-bit, so a
// file that can hold transparency (an alpha channel, a colour table with a transparent entry)
// is read once more with it, to be drawn over the background colour.
QImage DisplayImage(const CClipObj& clip)
{
    const QImage& image = clip.GetImage().GetQImage();
    if (image.isNull())
        return QImage();
    QImageReader reader(clip.GetPath());
    reader.setDecideFormatFromContent(true);
    if (MayHoldTransparency(reader.imageFormat()))
    {
        const QImage imgAlpha = reader.read();
        // The file may have changed since the copy read it; the copy's size rules the layout.
        if (imgAlpha.hasAlphaChannel() && imgAlpha.size() == image.size())
            return imgAlpha.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return image.convertToFormat(QImage::Format_RGB32);
}
} // namespace

CEditDlg::CEditDlg(QWidget* pParent)
    : QAbstractScrollArea(pParent), m_pShell(CDesktopShell::GetDefault())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::TabFocus);
    // Every pixel is painted by paintEvent: the background only where the image leaves it.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(kLineStepPx);
    verticalScrollBar()->setSingleStep(kLineStepPx);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
}

CEditDlg::~CEditDlg() = default;

void CEditDlg::ShowClip(const CClipObj* pClip)
{
    if (!pClip)
        return;
    m_pClip.reset(pClip->Clone());
    m_imgDisplay = DisplayImage(*m_pClip);
    m_imgScaled = QImage();
    m_bFit = true;
    m_ptCenter = QPoint(m_imgDisplay.width() / 2, m_imgDisplay.height() / 2);
    LayoutImage();
    emit StateChanged();
}

void CEditDlg::LayoutImage()
{
    // Showing or hiding a scroll bar resizes the client area, at once or from a queued call.
    // A resize during a pass is left to this loop, which lays out again until the client
    // size holds; a later one comes back through resizeEvent.
    if (m_bInLayout)
        return;
    m_bInLayout = true;
    for (int nPass = 0; nPass < 4; ++nPass)
    {
        const QSize szClient = viewport()->size();
        LayoutPass();
        m_szLaidOut = szClient;
        if (viewport()->size() == szClient)
            break;
    }
    m_bInLayout = false;
    viewport()->update();
}

void CEditDlg::LayoutPass()
{
    const int nClientW = viewport()->width();
    const int nClientH = viewport()->height();
    // A collapsed pane has nothing to fit into; keep the state until it has a size again.
    if (nClientW <= 0 || nClientH <= 0)
        return;
    const int nW = m_imgDisplay.width();
    const int nH = m_imgDisplay.height();
    int nDrawW = nW;
    int nDrawH = nH;
    int nLeft = 0;
    int nTop = 0;
    if (m_bFit)
    {
        const double dSx = nW > 0 ? static_cast<double>(nClientW) / nW : 1.0;
        const double dSy = nH > 0 ? static_cast<double>(nClientH) / nH : 1.0;
        if (dSx >= 1.0 && dSy >= 1.0)
        {
            m_dScale = 1.0;
            nLeft = nClientW / 2 - nW / 2;
            nTop = nClientH / 2 - nH / 2;
        }
        else if (dSy < dSx)
        {
            m_dScale = dSy;
            nDrawW = static_cast<int>(nW * dSy);
            nDrawH = nClientH;
            nLeft = nClientW / 2 - nDrawW / 2;
        }
        else
        {
            m_dScale = dSx;
            nDrawW = nClientW;
            nDrawH = static_cast<int>(nH * dSx);
            nTop = nClientH / 2 - nDrawH / 2;
        }
    }
    else
    {
        nDrawW = static_cast<int>(nW * m_dScale);
        nDrawH = static_cast<int>(nH * m_dScale);
        nLeft = static_cast<int>(nClientW / 2 - m_ptCenter.x() * m_dScale);
        nTop = static_cast<int>(nClientH / 2 - m_ptCenter.y() * m_dScale);
    }

    int nRight = nLeft + nDrawW;
    int nBottom = nTop + nDrawH;
    int nCenterX = m_ptCenter.x();
    int nCenterY = m_ptCenter.y();
    LayoutAxis(nTop, nBottom, nCenterY, nClientH, m_dScale, verticalScrollBar());
    LayoutAxis(nLeft, nRight, nCenterX, nClientW, m_dScale, horizontalScrollBar());
    m_ptCenter = QPoint(nCenterX, nCenterY);
    m_rcImage = QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

void CEditDlg::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    // Called for the frame and for the viewport; only a new client size needs a layout.
    if (m_pClip && viewport()->size() != m_szLaidOut)
        LayoutImage();
}

void CEditDlg::scrollContentsBy(int nDx, int nDy)
{
    // The layout sets the bars itself and moves the image on its own.
    if (m_bInLayout || !m_pClip)
        return;
    m_rcImage.translate(nDx, nDy);
    m_ptCenter += QPoint(static_cast<int>(-nDx / m_dScale), static_cast<int>(-nDy / m_dScale));
    viewport()->scroll(nDx, nDy);
}

void CEditDlg::OnZoomIn()
{
    if (!m_pClip)
        return;
    m_bFit = false;
    m_bZoomIn = true;
    m_bZoomOut = false;
    const int nLongSide = std::max(m_imgDisplay.width(), m_imgDisplay.height());
    if (nLongSide * m_dScale * kZoomStep <= kMaxDrawnPx)
        m_dScale *= kZoomStep;
    LayoutImage();
    emit StateChanged();
}

void CEditDlg::OnZoomOut()
{
    if (!m_pClip)
        return;
    m_bFit = false;
    m_bZoomIn = false;
    m_bZoomOut = true;
    // At a scale of 1 or below only while the image sticks out above or to the left, so it
    // never goes below the scale of a fit.
    if (m_rcImage.top() < 0 || m_rcImage.left() < 0 || m_dScale > 1.0)
    {
        m_dScale /= kZoomStep;
        LayoutImage();
    }
    emit StateChanged();
}

void CEditDlg::OnOriginalSize()
{
    if (!m_pClip)
        return;
    m_dScale = 1.0;
    m_bFit = false;
    m_ptCenter = QPoint(m_imgDisplay.width() / 2, m_imgDisplay.height() / 2);
    LayoutImage();
    emit StateChanged();
}

void CEditDlg::OnFitSize()
{
    if (!m_pClip)
        return;
    m_bFit = true;
    m_ptCenter = QPoint(m_imgDisplay.width() / 2, m_imgDisplay.height() / 2);
    LayoutImage();
    emit StateChanged();
}

bool CEditDlg::CheckFileExists()
{
    if (!m_pClip)
        return false;
    const QString strPath = m_pClip->GetPath();
    if (g_ExtSysInfo.IsExistFile(strPath))
        return true;
    m_pShell->ShowMessage(this, QStringLiteral("%1 don't exist").arg(strPath));
    return false;
}

void CEditDlg::ExploreFolder()
{
    if (!CheckFileExists())
        return;
    const QString strFolder = QFileInfo(m_pClip->GetPath()).absolutePath();
    m_pShell->OpenUrl(QUrl::fromLocalFile(strFolder));
}

void CEditDlg::EditImage()
{
    if (!CheckFileExists())
        return;
    const QString strPath = QFileInfo(m_pClip->GetPath()).absoluteFilePath();
    const QString strEditor = QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"))
                                  .value(QStringLiteral("ImageEditor"))
                                  .toString();
    if (!strEditor.isEmpty())
        m_pShell->StartProgram(strEditor, {strPath});
    else
        m_pShell->OpenUrl(QUrl::fromLocalFile(strPath));
}

void CEditDlg::SetBackgroundColor(quint32 clrBack)
{
    m_clrBack = clrBack;
    viewport()->update();
}

void CEditDlg::SetDesktopShell(CDesktopShell* pShell)
{
    m_pShell = pShell ? pShell : CDesktopShell::GetDefault();
}

void CEditDlg::paintEvent(QPaintEvent* pEvent)
{
    QPainter painter(viewport());
    const bool bImage = m_pClip && !m_imgDisplay.isNull() && !m_rcImage.isEmpty();
    // The background is erased only where the image leaves the client area uncovered, and
    // behind an image with transparency so that it blends over the background colour.
    QRegion rgnBack = pEvent->region();
    if (bImage && !m_imgDisplay.hasAlphaChannel())
        rgnBack -= m_rcImage;
    const QColor clrBack = ColorFromRef(m_clrBack);
    for (const QRect& rc : rgnBack)
        painter.fillRect(rc, clrBack);
    if (!bImage)
        return;

    const QRect rcTarget = m_rcImage & pEvent->rect();
    if (rcTarget.isEmpty())
        return;
    if (m_dScale < 1.0)
    {
        // Area-averaged reduction, made once per drawn size.
        if (m_imgScaled.size() != m_rcImage.size())
            m_imgScaled = m_imgDisplay.scaled(m_rcImage.size(), Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation);
        painter.drawImage(rcTarget, m_imgScaled, rcTarget.translated(-m_rcImage.topLeft()));
        return;
    }
    // Only the visible part of the image, so a deep zoom never draws a huge rectangle.
    const double dSx = static_cast<double>(m_rcImage.width()) / m_imgDisplay.width();
    const double dSy = static_cast<double>(m_rcImage.height()) / m_imgDisplay.height();
    if (dSx < kPixelFillScale || dSy < kPixelFillScale)
    {
        const QRectF rcSource((rcTarget.left() - m_rcImage.left()) / dSx,
                              (rcTarget.top() - m_rcImage.top()) / dSy, rcTarget.width() / dSx,
                              rcTarget.height() / dSy);
        painter.drawImage(QRectF(rcTarget), m_imgDisplay, rcSource);
        return;
    }
    // Deep zoom: each visible image pixel is one filled block, exact at any scale (the
    // painter's scaled drawing steps through the source in 1/65536 pixel units).
    const auto column = [&](int i) { return m_rcImage.left() + static_cast<int>(i * dSx); };
    const auto row = [&](int j) { return m_rcImage.top() + static_cast<int>(j * dSy); };
    const int nFirstCol = static_cast<int>((rcTarget.left() - m_rcImage.left()) / dSx);
    const int nLastCol = std::min(m_imgDisplay.width() - 1,
                                  static_cast<int>((rcTarget.right() - m_rcImage.left()) / dSx));
    const int nFirstRow = static_cast<int>((rcTarget.top() - m_rcImage.top()) / dSy);
    const int nLastRow = std::min(m_imgDisplay.height() - 1,
                                  static_cast<int>((rcTarget.bottom() - m_rcImage.top()) / dSy));
    painter.setClipRect(rcTarget);
    for (int j = nFirstRow; j <= nLastRow; ++j)
        for (int i = nFirstCol; i <= nLastCol; ++i)
            painter.fillRect(
                QRect(QPoint(column(i), row(j)), QPoint(column(i + 1) - 1, row(j + 1) - 1)),
                QColor::fromRgba(qUnpremultiply(m_imgDisplay.pixel(i, j))));
}

void CEditDlg::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton)
        setFocus(Qt::MouseFocusReason);
    QAbstractScrollArea::mousePressEvent(pEvent);
}

void CEditDlg::wheelEvent(QWheelEvent* pEvent)
{
    // The wheel does not scroll the viewer; the parent may use it.
    pEvent->ignore();
}

void CEditDlg::keyPressEvent(QKeyEvent* pEvent)
{
    QScrollBar* pHorz = horizontalScrollBar();
    QScrollBar* pVert = verticalScrollBar();
    switch (pEvent->key())
    {
    case Qt::Key_Up:
        pVert->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        pVert->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
        pHorz->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        pHorz->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        pVert->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        pVert->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        pVert->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        pVert->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        OnZoomIn();
        break;
    case Qt::Key_Minus:
        OnZoomOut();
        break;
    default:
        QAbstractScrollArea::keyPressEvent(pEvent);
        return;
    }
    pEvent->accept();
}
