#include "CMainFrame.h"

#include "CCapBase.h"
#include "COptionsDlg.h"
#include "CPictavoApp.h"
#include "CSystemInfo.h"
#include "CWaitCursor.h"
#include "Resource.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

namespace
{
const char* const KeyAppLook = "ApplicationLook";
const char* const KeyState = "Workspace/State";
const char* const KeyGeometry = "Workspace/Geometry";
const char* const KeyStatusBar = "Workspace/StatusBar";
const char* const KeyPanes = "Workspace/Panes"; // the panes the saved state knows
} // namespace

CMainFrame::CMainFrame(QWidget* pParent) : QMainWindow(pParent)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("Pictavo"));
    theApp.m_nAppLook = QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"))
                            .value(QLatin1String(KeyAppLook), Cmd::LookOffice2003)
                            .toInt();
    COptionsDlg::ApplyStoredDeinterlace();
    m_nLayoutCmd = Cmd::LayoutUpLeft;
    const CWaitCursor wait; // listing the devices takes a moment
    m_pCapBase = new CCapBase;
}

CMainFrame::~CMainFrame()
{
    // The children outlive this part of the object; their last signals must not reach it.
    if (m_pMDIArea)
        m_pMDIArea->disconnect(this);
    if (QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance())
        pDispatcher->disconnect(this);
    ShutdownCapture();
    DestroyPanes();
}

bool CMainFrame::LoadFrame()
{
    if (OnCreate() != 0)
        return false;
    RestoreWorkspace();
    return true;
}

int CMainFrame::OnCreate()
{
    m_pMDIArea = new QMdiArea(this);
    m_pMDIArea->setObjectName(QStringLiteral("MDIClient"));
    m_pMDIArea->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(m_pMDIArea);
    connect(m_pMDIArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    CreateCommands();
    OnApplicationLook(theApp.m_nAppLook);
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    if (!CreateDockingWindows())
        return -1;
    DockPanes();
    ApplyAccelerators();
    setAcceptDrops(true);
    ShowMenu(MenuId::NoDocument);
    CreateLayoutButton();
    ApplyLayout();
    UpdateCommands();
    return 0;
}

bool CMainFrame::event(QEvent* pEvent)
{
    // A press on the frame itself starts a separator drag or a pane move: from then on the
    // user's sizes stand.
    if (pEvent->type() == QEvent::MouseButtonPress)
        m_bRowSizesPending = false;
    return QMainWindow::event(pEvent);
}

void CMainFrame::resizeEvent(QResizeEvent* pEvent)
{
    QMainWindow::resizeEvent(pEvent);
    // A frame that is shown maximized gets its size only after the layout was applied.
    if (m_bRowSizesPending)
        ApplyRowSizes();
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    SaveWorkspace();
    // While the event loop still runs and the library windows are open: a grab in progress
    // is filed into the folder selected in them before the settings file is written at exit.
    ShutdownCapture();
    // Documents are never modified, so closing a library window never asks anything.
    m_pMDIArea->closeAllSubWindows();
    pEvent->accept();
}

void CMainFrame::SaveWorkspace()
{
    QSettings settings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"));
    settings.setValue(QLatin1String(KeyState), saveState());
    settings.setValue(QLatin1String(KeyGeometry), saveGeometry());
    settings.setValue(QLatin1String(KeyStatusBar), !statusBar()->isHidden());
    settings.setValue(QLatin1String(KeyPanes), PaneNames());
}

void CMainFrame::RestoreWorkspace()
{
    QSettings settings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"));
    const QByteArray state = settings.value(QLatin1String(KeyState)).toByteArray();
    const QStringList lstSavedPanes = settings.value(QLatin1String(KeyPanes)).toStringList();
    // A hidden frame that is to show maximised gets the saved state again when it has its
    // size, which would undo FitRestoredPanes. That is wanted only while the panes are those
    // saved; otherwise the state goes in before the geometry makes the frame maximised, and
    // the layout's sizes are set again anyway.
    const bool bSamePanes = lstSavedPanes == PaneNames();
    bool bRestored = !bSamePanes && restoreState(state);
    restoreGeometry(settings.value(QLatin1String(KeyGeometry)).toByteArray());
    if (bSamePanes)
        bRestored = restoreState(state);
    if (bRestored)
    {
        m_bRowSizesPending = false;
        if (!bSamePanes)
            FitRestoredPanes(lstSavedPanes);
    }
    statusBar()->setVisible(settings.value(QLatin1String(KeyStatusBar), true).toBool());
}

QStringList CMainFrame::DroppedDocuments(const QMimeData* pData)
{
    QStringList paths;
    if (!pData || !pData->hasUrls())
        return paths;
    for (const QUrl& url : pData->urls())
    {
        if (url.isLocalFile() &&
            url.toLocalFile().endsWith(QLatin1String(".pvo"), Qt::CaseInsensitive))
            paths << url.toLocalFile();
    }
    return paths;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (!DroppedDocuments(pEvent->mimeData()).isEmpty())
        pEvent->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* pEvent)
{
    const QStringList paths = DroppedDocuments(pEvent->mimeData());
    if (paths.isEmpty())
        return;
    pEvent->acceptProposedAction();
    activateWindow();
    for (const QString& strPath : paths)
        OpenDocumentFile(strPath);
}

QString CMainFrame::HelpPagePath()
{
    const QString strExePath = g_ExtSysInfo.GetExePath();
    const QString strBeside = strExePath + QStringLiteral("help/index.html");
    if (QFileInfo::exists(strBeside))
        return strBeside;
    return QFileInfo(strExePath + QStringLiteral("../share/pictavo/help/index.html"))
        .absoluteFilePath();
}

void CMainFrame::OnHelpFinder()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(HelpPagePath()));
}
