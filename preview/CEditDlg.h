#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <memory>

class CClipObj;
class CDesktopShell;

// The preview viewer: one library image fitted to the view, at original size or zoomed in
// steps of 1.1, scrolled with its two scroll bars. It works on a copy of its own of the
// previewed entry. The client area is the viewport; coordinates below are the viewport's.
// User-interface thread only.
class CEditDlg : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CEditDlg(QWidget* pParent = nullptr);
    ~CEditDlg() override;

    // Replaces the shown image with a clone of pClip (its image read from disk again), fitted
    // and centred. The viewer never keeps pClip itself; null is ignored.
    void ShowClip(const CClipObj* pClip);
    // An image is shown once ShowClip has run, even when its file could not be decoded.
    bool HasClip() const { return m_pClip != nullptr; }

    void OnZoomIn();
    void OnZoomOut();
    void OnOriginalSize();
    void OnFitSize();
    // The folder of the shown file in the file manager, or "%s don't exist".
    void ExploreFolder();
    // The shown file in the program named by the setting "ImageEditor" of
    // QSettings("QBMSoft", "Pictavo") when set, else in the desktop's default application;
    // or "%s don't exist".
    void EditImage();

    // 0x00BBGGRR; repaints.
    void SetBackgroundColor(quint32 clrBack);
    quint32 GetBackgroundColor() const { return m_clrBack; }
    // Not owned; it must outlive the viewer. Null restores the desktop itself.
    void SetDesktopShell(CDesktopShell* pShell);

    double GetScale() const { return m_dScale; }
    // Where the image is drawn, in client coordinates.
    QRect GetImageRect() const { return m_rcImage; }
    // The image point, in image pixels, that belongs at the centre of the view.
    QPoint GetCenter() const { return m_ptCenter; }
    bool IsFit() const { return m_bFit; }
    bool IsZoomIn() const { return m_bZoomIn; }
    bool IsZoomOut() const { return m_bZoomOut; }

signals:
    // The shown image, the zoom or a check state changed.
    void StateChanged();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int nDx, int nDy) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void LayoutImage();
    void LayoutPass();
    // True when the file of the copy exists; otherwise tells the user so.
    bool CheckFileExists();

    std::unique_ptr<CClipObj> m_pClip;
    bool m_bFit = false;
    bool m_bZoomIn = false;
    bool m_bZoomOut = false;
    double m_dScale = 1.0; // screen pixels per image pixel
    QPoint m_ptCenter;
    QRect m_rcImage;
    quint32 m_clrBack = 0;
    CDesktopShell* m_pShell;

    QImage m_imgDisplay; // the copy's image in a format the painter draws fast
    QImage m_imgScaled;  // m_imgDisplay smoothly reduced to m_rcImage's size, below scale 1
    QSize m_szLaidOut;   // client size of the last layout; a resize to the same size is no-op
    bool m_bInLayout = false;
};
