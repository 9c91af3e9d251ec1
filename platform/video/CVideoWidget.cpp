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

QRect CVideoWidget::GetPictureRect() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return QRect();
    const double dFrameWidth = m_image.width() * m_dPixelAspect;
    const double dFrameHeight = m_image.height();
    const double dScale = std::min(width() / dFrameWidth, height() / dFrameHeight);
    const int nWidth = std::max(1, int(dFrameWidth * dScale + 0.5));
    const int nHeight = std::max(1, int(dFrameHeight * dScale + 0.5));
    return QRect((width() - nWidth) / 2, (height() - nHeight) / 2, nWidth, nHeight);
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
