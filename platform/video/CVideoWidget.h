#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// The picture of the video player: the current frame scaled to fit with its aspect ratio
// kept, the rest filled with the background colour. Lives on the user-interface thread; the
// video engine's thread reaches it only through queued calls on CDSGraph.
class CVideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CVideoWidget(QWidget* pParent = nullptr);

    // dPixelAspect: width of a pixel relative to its height (1.0 square pixels).
    void SetFrame(const QImage& image, double dPixelAspect);
    const QImage& GetFrame() const { return m_image; }
    void SetBackColor(const QColor& clrBack);
    QColor GetBackColor() const { return m_clrBack; }
    // Where the frame is drawn in the widget; empty without a frame.
    QRect GetPictureRect() const;
    // The size a frame of sizeFrame pixels, each dPixelAspect times as wide as high, takes
    // when fitted into sizeArea with its aspect kept; empty for an empty area.
    static QSize FitSize(QSize sizeFrame, double dPixelAspect, QSize sizeArea);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QImage m_image;
    double m_dPixelAspect = 1.0;
    QColor m_clrBack = Qt::black;
};
