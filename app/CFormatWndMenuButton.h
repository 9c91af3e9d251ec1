#pragma once

#include <QToolButton>

class QMenu;

// The main toolbar's layout button: shows the image of the current pane layout and opens the
// "Format" menu of the four layouts when pressed. No text, no command of its own: its menu
// items are the main frame's layout commands. User-interface thread only.
class CFormatWndMenuButton : public QToolButton
{
    Q_OBJECT

public:
    // pMenu is not owned (the frame keeps it).
    CFormatWndMenuButton(QMenu* pMenu, QWidget* pParent = nullptr);

    // The image of the layout now in effect.
    void SetImage(const QIcon& icon);
};
