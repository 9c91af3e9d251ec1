/*
 * Paints a channel's newest frame. ShowLatest moves a new frame from the slot into m_shown and
 * requests a repaint; paintEvent draws from m_shown alone, so a resize needs no new frame.
 */
#include "CVideoWidget.h"

#include <QImage>
#include <QPainter>

CVideoWidget::CVideoWidget(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("lensoraVideo"));
    // Qt no longer clears the background, so paintEvent must cover the whole widget, which its
    // black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CVideoWidget::ShowLatest(CFrameSlot& slot)
{
    if (slot.Take(m_shown))
        update();
}

void CVideoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_shown.nWidth <= 0 || m_shown.nHeight <= 0)
        return;
    // Wraps the frame's bytes without copying. The row length is explicit because QImage otherwise
    // expects rows aligned to 4 bytes: 641 pixels take 1923 bytes, not 1924.
    const QImage image(m_shown.lstData.data(), m_shown.nWidth, m_shown.nHeight, m_shown.nWidth * 3,
                       QImage::Format_BGR888);
    const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
    if (fitted.isEmpty())
        return;
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    // The rows are stored bottom-up: draw them mirrored vertically into the target.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the target's bottom left and y runs upwards. A 640 x 480 frame in an 800
    // x 800 widget starts at y = 700 with scale -1.25 and ends at 100.
    painter.translate(target.left(), target.top() + target.height());
    painter.scale(static_cast<qreal>(target.width()) / m_shown.nWidth,
                  -static_cast<qreal>(target.height()) / m_shown.nHeight);
    painter.drawImage(0, 0, image);
}
