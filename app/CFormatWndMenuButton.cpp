#include "CFormatWndMenuButton.h"

#include <QMenu>

CFormatWndMenuButton::CFormatWndMenuButton(QMenu* pMenu, QWidget* pParent) : QToolButton(pParent)
{
    setObjectName(QStringLiteral("FormatWndMenuButton"));
    setMenu(pMenu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setToolTip(tr("Pane layout"));
    setStatusTip(tr("Arrange the preview pane and the source panes"));
}

void CFormatWndMenuButton::SetImage(const QIcon& icon)
{
    setIcon(icon);
    // Show the new image at once, as the toolbar would only on its next paint.
    repaint();
}
