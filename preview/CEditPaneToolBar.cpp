#include "CEditPaneToolBar.h"

#include <QAction>
#include <QIcon>

namespace
{
struct SButton
{
    int nId;
    const char* pszPrompt;   // status-bar prompt
    const char* pszTip;      // tooltip
    const char* pszTheme;    // freedesktop icon name
    const char* pszFallback; // shipped icon when the theme has none
    bool bCheckable;
    bool bSeparatorAfter;
};

constexpr SButton kButtons[] = {
    {ID_ZOOM_IN, "Zoom In", "Zoom In", "zoom-in", ":/preview/zoom_in.svg", true, false},
    {ID_ZOOM_OUT, "Zoom Out", "Zoom Out", "zoom-out", ":/preview/zoom_out.svg", true, true},
    {ID_ORIGINAL_SIZE, "Original Size", "Original Size", "zoom-original",
     ":/preview/original_size.svg", false, false},
    {ID_FIT_SIZE, "Fit Size", "Fit Size", "zoom-fit-best", ":/preview/fit_size.svg", false, true},
    {ID_JUMP_EXPLORER, "Jump to explorer", "Jump", "folder-open", ":/preview/explore.svg", false,
     false},
    {ID_JUMP_MSPAINT, "Jump to mspaint", "Edit", "document-edit", ":/preview/edit.svg", false,
     false},
};
} // namespace

CEditPaneToolBar::CEditPaneToolBar(QWidget* pOwner) : QToolBar(pOwner)
{
    setObjectName(QStringLiteral("editPaneToolBar"));
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Locked in place: no gripper, not movable or floatable.
    setMovable(false);
    setFloatable(false);
    for (const SButton& button : kButtons)
    {
        QAction* pAction =
            addAction(QIcon::fromTheme(QString::fromLatin1(button.pszTheme),
                                       QIcon(QString::fromLatin1(button.pszFallback))),
                      QString::fromLatin1(button.pszPrompt));
        pAction->setData(button.nId);
        pAction->setToolTip(QString::fromLatin1(button.pszTip));
        pAction->setStatusTip(QString::fromLatin1(button.pszPrompt));
        pAction->setCheckable(button.bCheckable);
        pAction->setEnabled(false);
        if (button.bSeparatorAfter)
            addSeparator();
    }
}

QAction* CEditPaneToolBar::GetAction(int nId) const
{
    for (QAction* pAction : actions())
        if (!pAction->isSeparator() && pAction->data().toInt() == nId)
            return pAction;
    return nullptr;
}
