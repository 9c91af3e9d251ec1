/*
 * Runs one background grab at a time and keeps its status-bar widgets in step with it. Ask shows
 * the dialog and passes its frames to Start, which builds the job, connects the grabber's signals
 * and sets it going; OnProgress then moves the bar and OnFinished tidies up and shows the result.
 * A non-null m_pGrabber is the running state. It is cleared by OnFinished after a normal or
 * cancelled end, or by Stop, which blocks and gets no Finished signal.
 */
#include "CRangeGrab.h"

#include "CRangeGrabDlg.h"
#include "CRangeGrabber.h"
#include "CSetObj.h"
#include "CSourceDlg.h"
#include "CVideoEngine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

CRangeGrab::CRangeGrab(CSourceDlg* pPlayer, QWidget* pPane)
    : QObject(pPane), m_pPlayer(pPlayer), m_pPane(pPane), m_pProgress(new QWidget),
      m_pLabel(new QLabel(m_pProgress)), m_pBar(new QProgressBar(m_pProgress)),
      m_pCancel(new QPushButton(tr("Cancel"), m_pProgress))
{
    m_pProgress->setObjectName(QStringLiteral("RangeGrabProgress"));
    m_pBar->setObjectName(QStringLiteral("RangeGrabBar"));
    m_pCancel->setObjectName(QStringLiteral("RangeGrabCancel"));
    m_pCancel->setToolTip(tr("Stop grabbing; the images already grabbed are kept"));
    m_pBar->setMaximumWidth(200);
    m_pBar->setFormat(tr("%v of %m"));
    auto* pLayout = new QHBoxLayout(m_pProgress);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pLabel);
    pLayout->addWidget(m_pBar);
    pLayout->addWidget(m_pCancel);
    m_pProgress->hide();
    connect(m_pCancel, &QPushButton::clicked, this, &CRangeGrab::Cancel);
}

CRangeGrab::~CRangeGrab()
{
    // Stop comes first because it hides m_pProgress. The QPointer reads null if the status bar has
    // already deleted the widget, and deleting null does nothing.
    Stop();
    delete m_pProgress.data();
}

void CRangeGrab::Ask()
{
    if (IsRunning() || !m_pPlayer->IsVideoLoaded())
        return;
    const CFileInfo& info = m_pPlayer->GetFileInfo();
    // The player's engine, already open: its rate turns seconds into frames.
    const std::shared_ptr<CVideoEngine> pEngine = CVideoEngine::Open(info.GetFileName());
    if (!pEngine)
        return;
    CRangeGrabDlg dlg(info.GetFrameCount(), m_pPlayer->GetCurFrame(), pEngine->GetFrameRate(),
                      m_pPane);
    // exec runs its own event loop, so the state can change while the dialog is open; Start tests
    // it again.
    if (dlg.exec() == QDialog::Accepted)
        Start(dlg.GetFrames());
}

bool CRangeGrab::Start(std::vector<quint32> vecFrames)
{
    if (IsRunning() || !m_pSink || !m_pPlayer->IsVideoLoaded() || vecFrames.empty())
        return false;
    CRangeGrabber::SJob job{m_pPlayer->GetFileInfo().GetFileName(), std::move(vecFrames),
                            CGrabStore::STarget::FromSettings(g_SetObj)};
    m_pGrabber = std::make_unique<CRangeGrabber>(std::move(job), m_pSink);
    // Connected before the grabber starts, so no signal is missed.
    connect(m_pGrabber.get(), &CRangeGrabber::Progress, this, &CRangeGrab::OnProgress);
    connect(m_pGrabber.get(), &CRangeGrabber::Finished, this, &CRangeGrab::OnFinished);
    PlaceProgress();
    m_pLabel->setText(tr("Grabbing frames..."));
    m_pBar->setRange(0, m_pGrabber->GetTotal());
    m_pBar->setValue(0);
    m_pCancel->setEnabled(true);
    m_pProgress->show();
    m_pGrabber->Start();
    emit StateChanged();
    return true;
}

void CRangeGrab::Cancel()
{
    if (!m_pGrabber)
        return;
    // The grabber stays in place until OnFinished, so IsRunning remains true and a new Start is
    // refused while the last frames are written.
    m_pGrabber->Cancel();
    m_pLabel->setText(tr("Cancelling..."));
    m_pCancel->setEnabled(false);
}

void CRangeGrab::Stop()
{
    if (!m_pGrabber)
        return;
    m_pGrabber->Cancel();
    // Wait emits no Finished, so OnFinished does not run and the clean-up is done here.
    m_pGrabber->Wait();
    m_pGrabber.reset();
    m_pProgress->hide();
    emit StateChanged();
}

void CRangeGrab::OnProgress(int nDone, int nTotal)
{
    m_pBar->setRange(0, nTotal);
    m_pBar->setValue(nDone);
}

void CRangeGrab::OnFinished(int nFiled, bool bCancelled, const QString& strError)
{
    const int nTotal = m_pGrabber->GetTotal();
    // The grabber emitted this and returns into itself: it goes once that call is over.
    m_pGrabber.release()->deleteLater();
    m_pProgress->hide();
    QString strText = bCancelled ? tr("Grab Range cancelled: %1 of %2 images grabbed")
                                 : tr("Grab Range: %1 of %2 images grabbed");
    strText = strText.arg(nFiled).arg(nTotal);
    // Appended after the arg calls: the reason can hold a file name, and a %1 in it would
    // otherwise be taken for a placeholder.
    if (!strError.isEmpty())
        strText += QStringLiteral(" (") + strError + QLatin1Char(')');
    ShowMessage(strText);
    emit StateChanged();
}

QMainWindow* CRangeGrab::MainWindow() const
{
    // A floating pane is a window of its own; its main window is still an ancestor.
    for (QWidget* pWidget = m_pPane; pWidget; pWidget = pWidget->parentWidget())
    {
        if (auto* pFrame = qobject_cast<QMainWindow*>(pWidget))
            return pFrame;
    }
    return nullptr;
}

void CRangeGrab::PlaceProgress()
{
    QMainWindow* pFrame = MainWindow();
    // addPermanentWidget reparents the widget, so it is added once and again only if the pane has
    // come under another main window.
    if (pFrame && m_pProgress->parentWidget() != pFrame->statusBar())
        pFrame->statusBar()->addPermanentWidget(m_pProgress);
}

void CRangeGrab::ShowMessage(const QString& strText)
{
    if (QMainWindow* pFrame = MainWindow())
        pFrame->statusBar()->showMessage(strText);
}
