// The docking panes: the preview pane, the video-file source pane and one camera pane per
// capture channel (at most four), the capture library they share, the look's colour passed on
// to them, and previewed entries routed to them.
#include "CMainFrame.h"

#include "CCamPane.h"
#include "CCapBase.h"
#include "CClipObj.h"
#include "CEditPane.h"
#include "CRangeGrab.h"
#include "CSourceDlg.h"
#include "CSourcePane.h"
#include "Resource.h"

#include <QAction>
#include <QDockWidget>
#include <QIcon>

#include <algorithm>

bool CMainFrame::CreateDockingWindows()
{
    m_pEditDock = new QDockWidget(tr("Preview Pane"), this);
    m_pEditDock->setObjectName(QStringLiteral("PreviewPane"));
    m_wndEditPane = new CEditPane(m_pEditDock);
    m_pEditDock->setWidget(m_wndEditPane);

    m_wndSourcePane = new CSourcePane(tr("Soure Pane"), this);
    m_wndSourcePane->SetClipSink(this);

    // Channels beyond the fourth get no pane.
    m_nCamPanes = std::clamp(m_pCapBase ? m_pCapBase->GetChanCount() : 0, 0, PaneId::MaxCameras);
    for (int i = 0; i < m_nCamPanes; ++i)
    {
        auto* pDock = new QDockWidget(m_pCapBase->GetChanName(i), this);
        // Named after the slot, not the device, so a saved workspace finds the pane again.
        pDock->setObjectName(QStringLiteral("CameraPane%1").arg(i));
        auto* pPane = new CCamPane(pDock);
        pPane->SetCapBase(m_pCapBase);
        pPane->SetChan(i);
        pPane->SetClipSink(this);
        pDock->setWidget(pPane);
        m_pCamDock[i] = pDock;
        m_wndCamPane[i] = pPane;
        if (!pPane->Create())
            return false;
    }
    SetDockingWindowIcons();
    connect(this, &CMainFrame::backColorChanged, this, &CMainFrame::PropagateBackColor);
    return true;
}

void CMainFrame::SetDockingWindowIcons()
{
    // The floating panes' window icons and the View menu's entries; camera panes have none.
    const QIcon preview(QStringLiteral(":/app/preview_pane.svg"));
    const QIcon source(QStringLiteral(":/app/source_pane.svg"));
    m_pEditDock->setWindowIcon(preview);
    m_pEditDock->toggleViewAction()->setIcon(preview);
    m_wndSourcePane->setWindowIcon(source);
    m_wndSourcePane->toggleViewAction()->setIcon(source);
}

void CMainFrame::DockPanes()
{
    addDockWidget(Qt::TopDockWidgetArea, m_pEditDock);
    addDockWidget(Qt::TopDockWidgetArea, m_wndSourcePane);
    for (int i = 0; i < m_nCamPanes; ++i)
        addDockWidget(Qt::TopDockWidgetArea, m_pCamDock[i]);
    TabCameraPanes();
}

void CMainFrame::TabCameraPanes()
{
    // Each tab joins after the previous one and becomes the active tab, so the source pane
    // comes first and the last camera pane ends in front.
    QDockWidget* pPrevious = m_wndSourcePane;
    for (int i = 0; i < m_nCamPanes; ++i)
    {
        tabifyDockWidget(pPrevious, m_pCamDock[i]);
        pPrevious = m_pCamDock[i];
    }
    pPrevious->raise();
}

QDockWidget* CMainFrame::GetPane(int nId) const
{
    if (nId == PaneId::Preview)
        return m_pEditDock;
    if (nId == PaneId::Source)
        return m_wndSourcePane;
    const int nIndex = nId - PaneId::CameraFirst;
    if (nIndex >= 0 && nIndex < m_nCamPanes)
        return m_pCamDock[nIndex];
    return nullptr;
}

void CMainFrame::PropagateBackColor(quint32 clrBack)
{
    // The library windows follow the signal themselves (CChildFrame::SetBackColor); camera
    // dialogs keep the colour they were created with.
    if (!m_wndSourcePane)
        return;
    m_wndSourcePane->SetBackColor(clrBack);
    m_wndEditPane->SetBackColor(clrBack);
}

void CMainFrame::OnPreviewClip(CClipObj* pClip)
{
    if (!pClip || !m_wndSourcePane)
        return;
    if (pClip->m_nSourceType == 0)
    {
        if (!tabifiedDockWidgets(m_wndSourcePane).isEmpty())
            m_wndSourcePane->raise();
        m_wndSourcePane->GetSourceDlg()->GoToClip(pClip);
    }
    m_wndEditPane->ShowClip(pClip);
}

void CMainFrame::ShutdownCapture()
{
    // Each pane stops its channel and joins its grab thread; a grab in progress reaches
    // OnAddClip meanwhile. Only then can the library go, and no frame reaches a dialog after.
    // A range grab from the video file ends the same way.
    if (m_wndSourcePane)
        m_wndSourcePane->GetRangeGrab()->Stop();
    for (int i = 0; i < m_nCamPanes; ++i)
        m_wndCamPane[i]->Shutdown();
    delete m_pCapBase;
    m_pCapBase = nullptr;
}

void CMainFrame::DestroyPanes()
{
    for (int i = 0; i < m_nCamPanes; ++i)
    {
        delete m_pCamDock[i];
        m_pCamDock[i] = nullptr;
        m_wndCamPane[i] = nullptr;
    }
    m_nCamPanes = 0;
    m_bRowSizesPending = false;
    delete m_wndSourcePane;
    m_wndSourcePane = nullptr;
    delete m_pEditDock;
    m_pEditDock = nullptr;
    m_wndEditPane = nullptr;
}
