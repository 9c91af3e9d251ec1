/*
 * Puts a viewer under a toolbar and wires them in both directions: a triggered toolbar action
 * calls a slot of the viewer, and the viewer's StateChanged makes the pane refresh the actions.
 * The pane keeps no copy of the viewer's state; it asks the viewer again at each refresh.
 */
#include "CEditPane.h"

#include "CEditDlg.h"
#include "CEditPaneToolBar.h"
#include "CSetObj.h"

#include <QAction>

#include <algorithm>
#include <utility>

CEditPane::CEditPane(QWidget* pParent)
    : QWidget(pParent), m_pEditDlg(new CEditDlg(this)), m_pToolBar(new CEditPaneToolBar(this))
{
    setObjectName(QStringLiteral("editPane"));
    m_pEditDlg->setObjectName(QStringLiteral("editDlg"));
    m_pEditDlg->SetBackgroundColor(g_SetObj.m_clrBack);
    // Focus given to the pane (or its dock) goes to the viewer.
    setFocusProxy(m_pEditDlg);

    // Each id listed here must be one the toolbar has added, because the loop looks its action up
    // there.
    const std::pair<int, void (CEditDlg::*)()> commands[] = {
        {ID_ZOOM_IN, &CEditDlg::OnZoomIn},
        {ID_ZOOM_OUT, &CEditDlg::OnZoomOut},
        {ID_ORIGINAL_SIZE, &CEditDlg::OnOriginalSize},
        {ID_FIT_SIZE, &CEditDlg::OnFitSize},
        {ID_JUMP_EXPLORER, &CEditDlg::ExploreFolder},
        {ID_JUMP_MSPAINT, &CEditDlg::EditImage},
    };
    for (const auto& [nId, pHandler] : commands)
        connect(m_pToolBar->GetAction(nId), &QAction::triggered, m_pEditDlg, pHandler);
    connect(m_pEditDlg, &CEditDlg::StateChanged, this, &CEditPane::OnUpdateCommands);
    // The signal reports only later changes, so the first button states are set by a direct call.
    OnUpdateCommands();
    AdjustLayout();
}

CEditPane::~CEditPane() = default;

void CEditPane::ShowClip(const CClipObj* pClip)
{
    m_pEditDlg->ShowClip(pClip);
}

void CEditPane::SetBackColor(quint32 clrBack)
{
    m_pEditDlg->SetBackgroundColor(clrBack);
}

void CEditPane::AdjustLayout()
{
    // With a bar 30 high, a pane of height 350 leaves the viewer 320 from y = 30; a pane lower
    // than the bar gives it height 0, not a negative one.
    const QRect rcClient = rect();
    const int nBarHeight = m_pToolBar->sizeHint().height();
    m_pToolBar->setGeometry(rcClient.left(), rcClient.top(), rcClient.width(), nBarHeight);
    m_pEditDlg->setGeometry(rcClient.left(), rcClient.top() + nBarHeight, rcClient.width(),
                            std::max(0, rcClient.height() - nBarHeight));
}

QSize CEditPane::sizeHint() const
{
    // The width and row height the main frame's layouts give the pane.
    return QSize(650, 350);
}

void CEditPane::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    AdjustLayout();
}

void CEditPane::OnUpdateCommands()
{
    // Every command needs a shown image; only the zoom buttons are ever checked.
    const bool bShown = m_pEditDlg->HasClip();
    for (const int nId : m_pToolBar->GetCommandIds())
        m_pToolBar->GetAction(nId)->setEnabled(bShown);
    // setChecked emits toggled but not triggered, so showing the state here does not run the zoom
    // command again.
    m_pToolBar->GetAction(ID_ZOOM_IN)->setChecked(m_pEditDlg->IsZoomIn());
    m_pToolBar->GetAction(ID_ZOOM_OUT)->setChecked(m_pEditDlg->IsZoomOut());
}
