#include "CCamPane.h"

#include "CCamDlg.h"
#include "CCamPaneToolBar.h"
#include "CCapBase.h"
#include "CSetObj.h"
#include "CTimedGrab.h"
#include "CTimedGrabDlg.h"

#include <QAction>

#include <algorithm>

CCamPane::CCamPane(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("CamPane"));
}

CCamPane::~CCamPane()
{
    Shutdown();
    delete m_pCamDlg;
    m_pCamDlg = nullptr;
}

void CCamPane::SetCapBase(CCapBase* pCapBase)
{
    m_pCapBase = pCapBase;
    if (m_pCamDlg)
        m_pCamDlg->SetCapBase(pCapBase);
}

void CCamPane::SetChan(int nChan)
{
    m_nChan = nChan;
    setObjectName(QStringLiteral("CamPane%1").arg(nChan));
    if (m_pCamDlg)
        m_pCamDlg->SetChan(nChan);
}

void CCamPane::SetClipSink(CClipSink* pSink)
{
    m_pSink = pSink;
    if (m_pCamDlg)
        m_pCamDlg->SetClipSink(pSink);
}

bool CCamPane::Create()
{
    if (m_pCamDlg)
        return false;
    m_pCamDlg = new CCamDlg(this);
    m_pCamDlg->SetCapBase(m_pCapBase);
    m_pCamDlg->SetChan(m_nChan);
    m_pCamDlg->SetClipSink(m_pSink);
    // Kept when the look changes later.
    m_pCamDlg->SetBackColor(g_SetObj.m_clrBack);
    m_pCamDlg->OnInitDialog();
    m_pCamDlg->show();
    m_pTimedGrab = new CTimedGrab(m_pCamDlg, this);
    connect(m_pTimedGrab, &CTimedGrab::StateChanged, this, &CCamPane::UpdateCommandUI);

    m_pToolBar = new CCamPaneToolBar(this);
    for (const int nId : CCamPaneToolBar::GetCommandIds())
        connect(m_pToolBar->GetAction(nId), &QAction::triggered, this,
                [this, nId] { OnCommand(nId); });
    m_pToolBar->show();

    setFocusProxy(m_pCamDlg);
    AdjustLayout();
    UpdateCommandUI();
    return true;
}

void CCamPane::Shutdown()
{
    m_pCapBase = nullptr;
    if (!m_pCamDlg)
        return;
    m_pTimedGrab->Stop();
    m_pCamDlg->Shutdown();
    UpdateCommandUI();
}

void CCamPane::AdjustLayout()
{
    if (!m_pCamDlg || !m_pToolBar)
        return;
    const QRect rcClient = rect();
    const int nToolBarHeight = m_pToolBar->sizeHint().height();
    m_pToolBar->setGeometry(rcClient.left(), rcClient.top(), rcClient.width(), nToolBarHeight);
    m_pCamDlg->setGeometry(rcClient.left(), rcClient.top() + nToolBarHeight, rcClient.width(),
                           std::max(rcClient.height() - nToolBarHeight, 0));
}

void CCamPane::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    AdjustLayout();
}

void CCamPane::UpdateCommandUI()
{
    if (!m_pToolBar)
        return;
    for (const int nId : CCamPaneToolBar::GetCommandIds())
        m_pToolBar->GetAction(nId)->setEnabled(IsCommandEnabled(nId));
    m_pToolBar->GetAction(ID_CAM_TIMEDGRAB)->setChecked(m_pTimedGrab->IsActive());
}

bool CCamPane::IsCommandEnabled(int nId) const
{
    switch (nId)
    {
    case ID_CAM_PREVIEW:
        return m_pCamDlg->m_bStopped == 1;
    case ID_CAM_STOP:
    case ID_CAM_GRAB:
    case ID_CAM_TIMEDGRAB:
        return m_pCamDlg->m_bStopped == 0;
    default:
        return true; // Property, Format
    }
}

void CCamPane::OnCommand(int nId)
{
    if (!m_pCamDlg)
        return;
    CCamDlg& dlg = *m_pCamDlg;
    // The library is reached through the dialog, whose channel is the pane's.
    CCapBase* pCapBase = dlg.m_pCapBase;
    switch (nId)
    {
    case ID_CAM_PROPERTY:
        if (pCapBase)
            pCapBase->ConfigChan(dlg.m_nChan);
        break;
    case ID_CAM_FORMAT:
        if (pCapBase)
            pCapBase->FormatChan(dlg.m_nChan);
        break;
    case ID_CAM_PREVIEW:
        if (!pCapBase)
            return;
        pCapBase->PlayChan(dlg.m_nChan);
        dlg.m_bStopped = 0;
        break;
    case ID_CAM_STOP:
        if (!pCapBase)
            return;
        pCapBase->PauseChan(dlg.m_nChan);
        dlg.m_bStopped = 1;
        m_pTimedGrab->Stop();
        break;
    case ID_CAM_GRAB:
        dlg.RequestGrab();
        break;
    case ID_CAM_TIMEDGRAB:
        OnTimedGrab();
        break;
    default:
        return;
    }
    UpdateCommandUI();
}

void CCamPane::OnTimedGrab()
{
    if (m_pTimedGrab->IsActive())
    {
        m_pTimedGrab->Stop();
        return;
    }
    // Only while the picture runs (never after Shutdown).
    if (m_pCamDlg->m_bStopped != 0)
        return;
    CTimedGrabDlg dlg(this);
    if (dlg.exec() == QDialog::Accepted && m_pCamDlg->m_bStopped == 0)
        m_pTimedGrab->Start(dlg.GetIntervalSec(), dlg.GetStopAfter());
}
