#pragma once

#include "CFrameSlot.h"

#include <QWidget>

// A channel's live picture: the latest frame, scaled to fit with its aspect ratio kept, on
// black. User-interface thread.
class CVideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CVideoWidget(QWidget* pParent = nullptr);

    // Shows the slot's latest frame, if a new one came; the last frame stays otherwise.
    void ShowLatest(CFrameSlot& slot);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    SFrame m_shown;
};
