/*
 * Keeps the latest frame and paints it centred, at the largest size that fits the widget. SetFrame
 * and SetBackColor only store state and schedule a repaint; paintEvent then derives the picture's
 * place from the current widget size, so a resize needs no bookkeeping here.
 */
#include "CVideoWidget.h"

#include <QPainter>

CVideoWidget::CVideoWidget(QWidget* pParent) : QWidget(pParent)
{
    // Every pixel is painted by paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CVideoWidget::SetFrame(const QImage& image, double dPixelAspect)
{
    m_image = image;
    m_dPixelAspect = dPixelAspect > 0 ? dPixelAspect : 1.0;
    update();
}

void CVideoWidget::SetBackColor(const QColor& clrBack)
{
    m_clrBack = clrBack;
    update();
}

QSize CVideoWidget::FitSize(QSize sizeFrame, double dPixelAspect, QSize sizeArea)
{
    // The negated comparison also turns away a NaN aspect.
    if (sizeFrame.isEmpty() || sizeArea.isEmpty() || !(dPixelAspect > 0))
        return QSize();
    const double dFrameWidth = sizeFrame.width() * dPixelAspect;
    const double dFrameHeight = sizeFrame.height();
    // The tighter axis decides. A 720x576 frame with pixel aspect 16/15 counts as 768x576; in
    // 1024x600 the scales are 1.333 and 1.042, so it becomes 800x600.
    const double dScale =
        std::min(sizeArea.width() / dFrameWidth, sizeArea.height() / dFrameHeight);
    // Adding 0.5 rounds to nearest; the minimum of 1 keeps an extremely flat or narrow frame from
    // vanishing.
    return QSize(std::max(1, int(dFrameWidth * dScale + 0.5)),
                 std::max(1, int(dFrameHeight * dScale + 0.5)));
}

QRect CVideoWidget::GetPictureRect() const
{
    if (m_image.isNull())
        return QRect();
    const QSize sizeImage = m_image.deviceIndependentSize().toSize();
    const QSize size = FitSize(sizeImage, m_dPixelAspect, this->size());
    if (size.isEmpty())
        return QRect();
    return QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                 size.height());
}

void CVideoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect rcPicture = GetPictureRect();
    if (rcPicture.isEmpty())
    {
        painter.fillRect(rect(), m_clrBack);
        return;
    }
    // Letterbox bars: the four bands around the picture.
    const QRect rcAll = rect();
    painter.fillRect(QRect(0, 0, rcAll.width(), rcPicture.top()), m_clrBack);
    // QRect's bottom() is top + height - 1, hence the + 1 to reach the first row below the
    // picture.
    painter.fillRect(
        QRect(0, rcPicture.bottom() + 1, rcAll.width(), rcAll.height() - rcPicture.bottom() - 1),
        m_clrBack);
    painter.fillRect(QRect(0, rcPicture.top(), rcPicture.left(), rcPicture.height()), m_clrBack);
    painter.fillRect(QRect(rcPicture.right() + 1, rcPicture.top(),
                           rcAll.width() - rcPicture.right() - 1, rcPicture.height()),
                     m_clrBack);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rcPicture, m_image);
}
