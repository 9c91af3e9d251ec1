/*
 * Turns toolbar clicks, keys and file drops into calls on the player, and keeps the buttons in
 * step with it. Clicks and keys meet in OnCommand, which changes the player; the player then
 * signals StateChanged, and UpdateCommandUI re-evaluates the enable rules from its current frame,
 * slider end and playing state. No copy of that state is kept here. Layout is done by hand from
 * resize events of the client widget, and the video is refitted whenever the dock moves or floats.
 */
#include "CSourcePane.h"

#include "CDSGraph.h"
#include "CRangeGrab.h"
#include "CSourceDlg.h"
#include "CSourcePaneToolBar.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMimeData>
#include <QMimeDatabase>
#include <QShortcut>
#include <QStatusBar>

// The range grab takes the player's pointer, so the player has to be constructed first; the member
// order in the class guarantees that.
CSourcePane::CSourcePane(const QString& strTitle, QWidget* pParent)
    : QDockWidget(strTitle, pParent), m_pClient(new QWidget(this)),
      m_pSourceDlg(new CSourceDlg(m_pClient)), m_pToolBar(new CSourcePaneToolBar(m_pClient)),
      m_pRangeGrab(new CRangeGrab(m_pSourceDlg, this))
{
    setObjectName(QStringLiteral("SourcePane"));
    setAcceptDrops(true);
    setWidget(m_pClient);
    // The client has no layout object, so its resize events, seen through this filter, are what
    // trigger AdjustLayout.
    m_pClient->installEventFilter(this);
    // Focus given to the pane goes to the player.
    m_pClient->setFocusProxy(m_pSourceDlg);
    setFocusProxy(m_pSourceDlg);

    // Each lambda holds its id by value, because the loop variable is gone by the time the action
    // fires.
    for (const int nId : m_pToolBar->GetCommandIds())
        connect(m_pToolBar->GetAction(nId), &QAction::triggered, this,
                [this, nId] { OnCommand(nId); });
    connect(m_pSourceDlg, &CSourceDlg::StateChanged, this, &CSourcePane::UpdateCommandUI);
    connect(m_pSourceDlg, &CSourceDlg::StatusMessage, this, &CSourcePane::ShowStatus);
    // Grab Range is disabled while a range grab runs, so the grab's own state changes must refresh
    // the buttons too.
    connect(m_pRangeGrab, &CRangeGrab::StateChanged, this, &CSourcePane::UpdateCommandUI);
    connect(this, &QDockWidget::topLevelChanged, this, &CSourcePane::RefitVideo);
    connect(this, &QDockWidget::dockLocationChanged, this, &CSourcePane::RefitVideo);

    // Space has its own handler because it stands for two commands. The context limits it to focus
    // inside the pane, so other parts of the window keep their use of the key.
    auto* pPlayPause = new QShortcut(QKeySequence(Qt::Key_Space), this);
    pPlayPause->setContext(Qt::WidgetWithChildrenShortcut);
    connect(pPlayPause, &QShortcut::activated, this, &CSourcePane::OnPlayPauseKey);
    AddKey(QKeySequence(Qt::Key_Left), ID_SOURCE_PREFRAME);
    AddKey(QKeySequence(Qt::Key_Right), ID_SOURCE_NEXTFRAME);
    AddKey(QKeySequence(Qt::Key_PageUp), ID_SOURCE_PRESEC);
    AddKey(QKeySequence(Qt::Key_PageDown), ID_SOURCE_NEXTSEC);
    AddKey(QKeySequence(Qt::Key_Home), ID_SOURCE_HEAD);
    AddKey(QKeySequence(Qt::Key_End), ID_SOURCE_TAIL);

    // No resize or player signal has arrived yet, so the first layout and enable states are set
    // directly. With no video loaded, only Open is enabled.
    AdjustLayout();
    UpdateCommandUI();
}

// Qt would delete both objects as children anyway, but in its own order. Deleting them here fixes
// the order, and each one leaves its parent's child list, so nothing is deleted twice.
CSourcePane::~CSourcePane()
{
    // A range grab ends first (it reads the player), then the player and its playback graph
    // go before the toolbar.
    delete m_pRangeGrab;
    delete m_pSourceDlg;
}

// Single grabs and range grabs are separate objects, so both must be given the same destination.
void CSourcePane::SetClipSink(CClipSink* pSink)
{
    m_pSourceDlg->SetClipSink(pSink);
    m_pRangeGrab->SetClipSink(pSink);
}

void CSourcePane::SetBackColor(quint32 clrBack)
{
    m_pSourceDlg->SetBackColor(clrBack);
}

void CSourcePane::AdjustLayout()
{
    const QRect rcClient = m_pClient->rect();
    const int nToolBarHeight = m_pToolBar->sizeHint().height();
    m_pToolBar->setGeometry(rcClient.left(), rcClient.top(), rcClient.width(), nToolBarHeight);
    // The height is held at zero when the toolbar needs more room than there is: a client 20 high
    // with a toolbar of 30 gives 0, not -10.
    m_pSourceDlg->setGeometry(rcClient.left(), rcClient.top() + nToolBarHeight, rcClient.width(),
                              std::max(rcClient.height() - nToolBarHeight, 0));
}

void CSourcePane::UpdateCommandUI()
{
    for (const int nId : m_pToolBar->GetCommandIds())
        m_pToolBar->GetAction(nId)->setEnabled(IsCommandEnabled(nId));
}

// Buttons and keys share these rules. Open is tested before the loaded check because it is the way
// to get a video in the first place.
bool CSourcePane::IsCommandEnabled(int nId) const
{
    if (nId == ID_SOURCE_OPEN)
        return true;
    const CSourceDlg& dlg = *m_pSourceDlg;
    if (!dlg.IsVideoLoaded())
        return false;
    const quint32 nCurrent = dlg.GetCurFrame();
    switch (nId)
    {
    case ID_SOURCE_PLAY:
        return !dlg.IsPlaying();
    case ID_SOURCE_PAUSE:
    case ID_SOURCE_STOP:
        return dlg.IsPlaying();
    case ID_SOURCE_HEAD:
    case ID_SOURCE_PRESEC:
    case ID_SOURCE_PREFRAME:
        return nCurrent != 0;
    case ID_SOURCE_NEXTFRAME:
    case ID_SOURCE_NEXTSEC:
    case ID_SOURCE_TAIL:
        // The slider ends at the last frame, not at the frame count: with 100 frames the maximum
        // is 99, and these commands go off at frame 99. In a one-frame file both groups are off.
        return nCurrent != quint32(dlg.GetSliderMax());
    case ID_SOURCE_GRABRANGE:
        return !m_pRangeGrab->IsRunning();
    default:
        return true; // Rate, Rateup, Ratedown, Grab Image
    }
}

// Does not test the enable rule itself. A disabled action never triggers, and the key handlers ask
// IsCommandEnabled first; any new caller must do the same. Unknown ids do nothing.
void CSourcePane::OnCommand(int nId)
{
    CSourceDlg& dlg = *m_pSourceDlg;
    switch (nId)
    {
    case ID_SOURCE_OPEN:
        dlg.BrowseVideo();
        break;
    case ID_SOURCE_PLAY:
        dlg.Play();
        break;
    case ID_SOURCE_PAUSE:
        dlg.Pause();
        break;
    case ID_SOURCE_STOP:
        dlg.Stop();
        break;
    case ID_SOURCE_HEAD:
        dlg.Head();
        break;
    case ID_SOURCE_PRESEC:
        dlg.PreviousSecond();
        break;
    case ID_SOURCE_PREFRAME:
        dlg.PreviousFrame();
        break;
    case ID_SOURCE_NEXTFRAME:
        dlg.NextFrame();
        break;
    case ID_SOURCE_NEXTSEC:
        dlg.NextSecond();
        break;
    case ID_SOURCE_TAIL:
        dlg.Tail();
        break;
    case ID_SOURCE_RATE:
        dlg.Rate();
        break;
    case ID_SOURCE_RATEUP:
        dlg.Rateup();
        break;
    case ID_SOURCE_RATEDOWN:
        dlg.Ratedown();
        break;
    case ID_SOURCE_GRAB:
        dlg.GrabFrame();
        break;
    case ID_SOURCE_GRABRANGE:
        m_pRangeGrab->Ask();
        break;
    }
}

// The rule is evaluated when the key is pressed, so the shortcut needs no enable state of its own.
void CSourcePane::AddKey(const QKeySequence& key, int nId)
{
    auto* pShortcut = new QShortcut(key, this);
    pShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(pShortcut, &QShortcut::activated, this,
            [this, nId]
            {
                if (IsCommandEnabled(nId))
                    OnCommand(nId);
            });
}

// Without a video either choice fails the rule, so the key does nothing.
void CSourcePane::OnPlayPauseKey()
{
    const int nId = m_pSourceDlg->IsPlaying() ? ID_SOURCE_PAUSE : ID_SOURCE_PLAY;
    if (IsCommandEnabled(nId))
        OnCommand(nId);
}

bool CSourcePane::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pClient && pEvent->type() == QEvent::Resize)
        AdjustLayout();
    // The resize is only observed; passing it on lets the client still receive it.
    return QDockWidget::eventFilter(pWatched, pEvent);
}

void CSourcePane::moveEvent(QMoveEvent* pEvent)
{
    QDockWidget::moveEvent(pEvent);
    RefitVideo();
}

// The nearest main window above gets the text, without a timeout, so it stays until replaced or
// cleared. With no such ancestor it is dropped.
void CSourcePane::ShowStatus(const QString& strText)
{
    // Docked or floating, the pane's main window is one of its ancestors.
    for (QWidget* pWidget = parentWidget(); pWidget; pWidget = pWidget->parentWidget())
    {
        if (auto* pFrame = qobject_cast<QMainWindow*>(pWidget))
        {
            pFrame->statusBar()->showMessage(strText);
            return;
        }
    }
}

void CSourcePane::RefitVideo()
{
    if (m_pSourceDlg && m_pSourceDlg->GetGraph())
        m_pSourceDlg->GetGraph()->SetVideoWindow(m_pSourceDlg->GetPictureArea());
}

// Returns the path only for a single existing local file that looks like a video, otherwise an
// empty text. Both drag handlers rely on that meaning.
QString CSourcePane::DroppedVideo(const QMimeData* pMimeData)
{
    if (!pMimeData || !pMimeData->hasUrls() || pMimeData->urls().size() != 1)
        return {};
    const QUrl url = pMimeData->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    const QString strPath = url.toLocalFile();
    const QFileInfo info(strPath);
    if (!info.isFile())
        return {};
    // Other files (a library document, say) are left to the main window.
    const QString strSuffix = QStringLiteral("*.") + info.suffix().toLower();
    // The match is exact on whole patterns: "Clip.AVI" becomes "*.avi" and is found in
    // "*.avi;*.mpg". Only the file's suffix is lowered, so the filter patterns must be lower case.
    for (const SVideoFileFilter& filter : CSourceDlg::VideoFileFilters())
        if (filter.strPatterns != QLatin1String("*.*") &&
            filter.strPatterns.split(QLatin1Char(';')).contains(strSuffix))
            return strPath;
    // Catches videos whose extension is not in the filter list.
    if (QMimeDatabase().mimeTypeForFile(info).name().startsWith(QLatin1String("video/")))
        return strPath;
    return {};
}

void CSourcePane::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (DroppedVideo(pEvent->mimeData()).isEmpty())
    {
        pEvent->ignore();
        return;
    }
    pEvent->acceptProposedAction();
}

void CSourcePane::dropEvent(QDropEvent* pEvent)
{
    // Tested again, since the file may have gone since the drag entered.
    const QString strPath = DroppedVideo(pEvent->mimeData());
    if (strPath.isEmpty())
    {
        pEvent->ignore();
        return;
    }
    pEvent->acceptProposedAction();
    // The drop is already accepted here; a file that fails to open is reported through
    // StatusMessage.
    m_pSourceDlg->OpenChosenFile(strPath);
}
