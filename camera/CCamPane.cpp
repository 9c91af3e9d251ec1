/*
 * Turns the toolbar's clicks into capture library calls for one channel and keeps the buttons in
 * step with the stream. Clicks arrive in OnCommand, which sets the dialog's m_bStopped flag;
 * UpdateCommandUI and the timed grab read the same flag. A stream can fail at once, as a negative
 * result of a command, or later, when WatchFaults finds it by polling, and both ways end in
 * OnChanFault.
 */
#include "CCamPane.h"

#include "CCamDlg.h"
#include "CCamFault.h"
#include "CCamPaneToolBar.h"
#include "CCapBase.h"
#include "CSetObj.h"
#include "CTimedGrab.h"
#include "CTimedGrabDlg.h"

#include <QAction>
#include <QTimer>

#include <algorithm>

CCamPane::CCamPane(QWidget* pParent) : QWidget(pParent), m_pFaultWatch(new QTimer(this))
{
    setObjectName(QStringLiteral("CamPane"));
    m_pFaultWatch->setInterval(kFaultPollMs);
    connect(m_pFaultWatch, &QTimer::timeout, this, &CCamPane::WatchFaults);
}

CCamPane::~CCamPane()
{
    // Ends the timed grab too, so no tick can reach the dialog once it is deleted.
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

    // The timed grab must already exist here: UpdateCommandUI takes a toolbar as proof that
    // m_pTimedGrab and the dialog can be used.
    m_pToolBar = new CCamPaneToolBar(this);
    // setChecked does not emit triggered, so UpdateCommandUI can set the toggle without sending
    // the command again.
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
    m_pFaultWatch->stop();
    m_pCapBase = nullptr;
    if (!m_pCamDlg)
        return;
    // Before the dialog shuts down, so that no tick asks for a grab from a dialog that is ending.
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
    // With a toolbar 40 high, a pane of 600 gives the dialog 560 from y = 40; a pane of 30 gives
    // it height 0, not -10.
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
    // A click has already flipped the checkable action; this puts it back when the settings dialog
    // was cancelled or the grabs ended by themselves.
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
        // Negative when there is no such channel or device, or when the stream that ran before
        // cannot be restarted; OnChanFault updates the buttons itself, hence the return.
        if (pCapBase)
            if (const int nResult = pCapBase->FormatChan(dlg.m_nChan); nResult < 0)
                return OnChanFault(nResult);
        break;
    case ID_CAM_PREVIEW:
    {
        if (!pCapBase)
            return;
        if (const int nResult = pCapBase->PlayChan(dlg.m_nChan); nResult < 0)
            return OnChanFault(nResult);
        dlg.ShowFault({});
        dlg.m_bStopped = 0;
        m_pFaultWatch->start();
        break;
    }
    case ID_CAM_STOP:
        if (!pCapBase)
            return;
        m_pFaultWatch->stop();
        pCapBase->PauseChan(dlg.m_nChan);
        // Set before the timed grab stops: its StateChanged signal runs UpdateCommandUI at once,
        // which reads this flag.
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
    // exec runs an event loop in which WatchFaults can stop the channel, so the flag is tested
    // again.
    if (dlg.exec() == QDialog::Accepted && m_pCamDlg->m_bStopped == 0)
        m_pTimedGrab->Start(dlg.GetIntervalSec(), dlg.GetStopAfter());
}

void CCamPane::WatchFaults()
{
    if (!m_pCamDlg || !m_pCamDlg->m_pCapBase || m_pCamDlg->m_bStopped)
        return m_pFaultWatch->stop();
    // The fault stays set until the next stream start, so OnChanFault stops the timer to report it
    // once.
    if (const int nFault = m_pCamDlg->m_pCapBase->GetChanFault(m_pCamDlg->m_nChan))
        OnChanFault(nFault);
}

void CCamPane::OnChanFault(int nFault)
{
    m_pFaultWatch->stop();
    CCamDlg& dlg = *m_pCamDlg;
    if (dlg.m_pCapBase)
    {
        // The stream has ended; pausing joins its thread, so no frame can take the grab.
        dlg.m_pCapBase->PauseChan(dlg.m_nChan);
        dlg.ShowFault(CCamFault::Message(dlg.m_pCapBase->GetChanName(dlg.m_nChan), nFault));
    }
    dlg.m_bStopped = 1;
    dlg.CancelGrabRequest();
    m_pTimedGrab->Stop();
    UpdateCommandUI();
}
