// The four pane layouts and the toolbar's layout button.
#include "CMainFrame.h"

#include "CFormatWndMenuButton.h"
#include "CSourcePane.h"
#include "CWaitCursor.h"
#include "Resource.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

namespace
{
constexpr int kRowHeight = 350;    // the row of the preview pane and the source group
constexpr int kPreviewWidth = 650; // the preview pane within that row

struct SLayout
{
    int nId;
    const char* pszText;
    const char* pszIcon;
    Qt::DockWidgetArea eArea; // where the preview pane and the source group sit
    bool bSourceLeft;         // the source group left of the preview pane
};
constexpr SLayout Layouts[] = {
    {Cmd::LayoutUpLeft, "Source Pane: UpLeft", ":/app/layout_upleft.svg", Qt::TopDockWidgetArea,
     true},
    {Cmd::LayoutUpRight, "Source Pane: UpRight", ":/app/layout_upright.svg", Qt::TopDockWidgetArea,
     false},
    {Cmd::LayoutDownLeft, "Source Pane: DownLeft", ":/app/layout_downleft.svg",
     Qt::BottomDockWidgetArea, true},
    {Cmd::LayoutDownRight, "Source Pane: DownRight", ":/app/layout_downright.svg",
     Qt::BottomDockWidgetArea, false},
};

// An id outside the table counts as the first layout.
const SLayout& FindLayout(int nId)
{
    for (const SLayout& layout : Layouts)
    {
        if (layout.nId == nId)
            return layout;
    }
    return Layouts[0];
}
} // namespace

void CMainFrame::CreateLayoutCommands()
{
    auto* pGroup = new QActionGroup(this);
    for (const SLayout& layout : Layouts)
    {
        QAction* pAction = AddCommand(layout.nId, tr(layout.pszText), tr(layout.pszText));
        pAction->setIcon(QIcon(QLatin1String(layout.pszIcon)));
        // The menu shows the images, the current one pressed in, as the button shows it.
        pAction->setCheckable(true);
        pAction->setIconVisibleInMenu(true);
        pGroup->addAction(pAction);
        const int nId = layout.nId;
        connect(pAction, &QAction::triggered, this, [this, nId] { OnFormatLayout(nId); });
    }
}

void CMainFrame::CreateLayoutButton()
{
    auto* pMenu = new QMenu(tr("Format"), this);
    pMenu->setObjectName(QStringLiteral("menu315Format"));
    for (const SLayout& layout : Layouts)
        pMenu->addAction(GetCommand(layout.nId));
    connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);

    m_pLayoutButton = new CFormatWndMenuButton(pMenu, m_wndToolBar);
    m_pLayoutButton->setAutoRaise(true);
    m_pLayoutButton->setIconSize(m_wndToolBar->iconSize());
    connect(m_wndToolBar, &QToolBar::iconSizeChanged, m_pLayoutButton, &QToolButton::setIconSize);

    // The button takes the place of the placeholder, which has no other use.
    QAction* pPlaceholder = GetCommand(Cmd::LayoutPlaceholder);
    m_wndToolBar->insertWidget(pPlaceholder, m_pLayoutButton);
    m_wndToolBar->removeAction(pPlaceholder);
    m_mapCommands.erase(Cmd::LayoutPlaceholder);
    delete pPlaceholder;

    m_pLayoutButton->SetImage(GetCommand(FindLayout(m_nLayoutCmd).nId)->icon());
}

void CMainFrame::UpdateLayoutCommands()
{
    for (const SLayout& layout : Layouts)
    {
        if (QAction* pAction = GetCommand(layout.nId))
            pAction->setChecked(layout.nId == m_nLayoutCmd);
    }
}

void CMainFrame::OnFormatLayout(int nId)
{
    m_nLayoutCmd = nId;
    if (m_pLayoutButton)
        m_pLayoutButton->SetImage(GetCommand(FindLayout(nId).nId)->icon());
    UpdateLayoutCommands();
    ApplyLayout();
}

void CMainFrame::ApplyLayout()
{
    if (!m_wndSourcePane)
        return;
    const CWaitCursor wait;
    const SLayout& layout = FindLayout(m_nLayoutCmd);

    // Every pane out of its tab group, docked and visible before it is placed again: the
    // tab bar lists only the panes that are shown.
    QList<QDockWidget*> panes{m_pEditDock, m_wndSourcePane};
    for (int i = 0; i < m_nCamPanes; ++i)
        panes.append(m_pCamDock[i]);
    for (QDockWidget* pPane : panes)
    {
        pPane->setFloating(false);
        removeDockWidget(pPane);
    }

    if (layout.bSourceLeft)
    {
        addDockWidget(layout.eArea, m_wndSourcePane);
        splitDockWidget(m_wndSourcePane, m_pEditDock, Qt::Horizontal);
    }
    else
    {
        addDockWidget(layout.eArea, m_pEditDock);
        splitDockWidget(m_pEditDock, m_wndSourcePane, Qt::Horizontal);
    }
    for (int i = 0; i < m_nCamPanes; ++i)
        addDockWidget(layout.eArea, m_pCamDock[i]);
    for (QDockWidget* pPane : panes)
        pPane->show();
    TabCameraPanes();

    m_bRowSizesPending = true;
    ApplyRowSizes();
}

void CMainFrame::ApplyRowSizes()
{
    // A restored workspace may have moved the preview pane out of any row.
    const Qt::DockWidgetArea eArea = dockWidgetArea(m_pEditDock);
    if (m_pEditDock->isFloating() ||
        (eArea != Qt::TopDockWidgetArea && eArea != Qt::BottomDockWidgetArea))
        return;
    resizeDocks({m_pEditDock}, {kRowHeight}, Qt::Vertical);

    QDockWidget* pGroup = m_wndSourcePane;
    for (int i = m_nCamPanes - 1; i >= 0; --i)
    {
        if (!m_pCamDock[i]->isFloating() && tabifiedDockWidgets(m_pCamDock[i]).contains(pGroup))
        {
            pGroup = m_pCamDock[i];
            break;
        }
    }
    if (pGroup->isFloating() || dockWidgetArea(pGroup) != eArea)
        return;
    // The panes of a row share its width in proportion to the sizes asked for, so both
    // sizes are given, and they add up to the row: the frame's width less one separator.
    const int nSeparator =
        style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    const int nRowWidth = width() - nSeparator;
    // A frame too narrow for the preview width keeps its split until it grows.
    if (nRowWidth > kPreviewWidth)
        resizeDocks({m_pEditDock, pGroup}, {kPreviewWidth, nRowWidth - kPreviewWidth},
                    Qt::Horizontal);
}

QStringList CMainFrame::PaneNames() const
{
    QStringList names{m_pEditDock->objectName(), m_wndSourcePane->objectName()};
    for (int i = 0; i < m_nCamPanes; ++i)
        names << m_pCamDock[i]->objectName();
    return names;
}

void CMainFrame::FitRestoredPanes(const QStringList& lstSavedPanes)
{
    if (!m_wndSourcePane)
        return;
    // Qt leaves a pane the state does not name where it was before, which is outside the
    // group once the state has rebuilt the docks around it.
    QDockWidget* pPrevious = m_wndSourcePane;
    for (int i = 0; i < m_nCamPanes; ++i)
    {
        QDockWidget* pCamera = m_pCamDock[i];
        if (!lstSavedPanes.contains(pCamera->objectName()))
        {
            pCamera->setFloating(false);
            tabifyDockWidget(pPrevious, pCamera);
            pCamera->show();
        }
        if (!pCamera->isFloating() && tabifiedDockWidgets(pCamera).contains(m_wndSourcePane))
            pPrevious = pCamera;
    }
    // As at a first start, the last camera of the group is the tab in front (the one in
    // front last time may be gone).
    pPrevious->raise();
    m_bRowSizesPending = true;
    ApplyRowSizes();
}
