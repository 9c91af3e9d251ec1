// Not a test: the program driven through its own buttons the way a user would go, with a
// screenshot of the whole screen (ImageMagick's import) after each step. For a look under
// Xvfb with a window manager:
//   pictavo_tour VIDEO OUTDIR
// Shows the nine looks, opens VIDEO in the source pane, steps to frame 253, grabs it, grabs
// from "Test Pattern 1", previews both entries, shows each pane layout and the layout menu,
// then the black look.
// Sets PICTAVO_TEST_CAMERAS=2 unless it is set; PICTAVO_HOME should name an empty folder.
#include "CCamPane.h"
#include "CCamPaneToolBar.h"
#include "CChildFrame.h"
#include "CFormatWndMenuButton.h"
#include "CLibraryNotifier.h"
#include "CMainFrame.h"
#include "CNodeObj.h"
#include "CNodeTreeView.h"
#include "CPictavoApp.h"
#include "CPictavoView.h"
#include "CSetObj.h"
#include "CSourceDlg.h"
#include "CSourcePane.h"
#include "CSourcePaneToolBar.h"
#include "Resource.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>

namespace
{
QString g_strOutDir;

void Wait(int nMs)
{
    const QDeadlineTimer deadline(nMs);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Shot(const QString& strName)
{
    Wait(700);
    const QString strPath = QDir(g_strOutDir).filePath(strName + QStringLiteral(".png"));
    QProcess::execute(QStringLiteral("import"), {"-window", "root", strPath});
    std::printf("%s\n", qPrintable(strPath));
}

// Presses the toolbar button of pAction as the mouse would.
void Click(QToolBar* pBar, QAction* pAction)
{
    if (QWidget* pButton = pBar->widgetForAction(pAction))
        QTest::mouseClick(pButton, Qt::LeftButton);
    Wait(100);
}

void DoubleClickCell(CPictavoView* pView, int nIndex)
{
    pView->ScrollToItem(nIndex);
    const QPoint pt = pView->GetItemRect(nIndex).center();
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, {}, pt);
    QTest::mouseDClick(pView->viewport(), Qt::LeftButton, {}, pt);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("PICTAVO_TEST_CAMERAS"))
        qputenv("PICTAVO_TEST_CAMERAS", "2");
    QApplication app(argc, argv);
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: pictavo_tour VIDEO OUTDIR\n");
        return 2;
    }
    const QString strVideo = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    g_strOutDir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(g_strOutDir);

    if (!theApp.InitInstance({QStringLiteral("pictavo")}) || !theApp.GetMainWnd())
        return theApp.ExitInstance(1);
    CMainFrame* pFrame = theApp.GetMainWnd();
    Wait(1500);
    Shot(QStringLiteral("01-start"));
    // Each look over the start, where the source pane's buttons are disabled.
    for (int nId = Cmd::LookFirst; nId <= Cmd::LookLast; ++nId)
    {
        pFrame->GetCommand(nId)->trigger();
        Shot(QStringLiteral("01-look-%1").arg(nId));
    }
    pFrame->GetCommand(Cmd::LookOffice2003)->trigger();

    auto* pLibrary = qobject_cast<CChildFrame*>(pFrame->GetActiveLibraryWindow()->widget());
    CNodeObj* pFolder =
        CLibraryNotifier::Instance().AddFolder(g_SetObj.m_pRootNode, QStringLiteral("Grabs"));
    pLibrary->GetTree()->setCurrentItem(pLibrary->GetTree()->FindItem(pFolder));

    // The video: Open, ten seconds and three frames on, Grab Image.
    CSourcePane* pSource = pFrame->GetSourcePane();
    CSourceDlg* pPlayer = pSource->GetSourceDlg();
    QToolBar* pSourceBar = pSource->GetToolBar();
    pSource->raise();
    pPlayer->SetFileChooser([&strVideo](const QString&, const QList<SVideoFileFilter>&)
                            { return strVideo; });
    Click(pSourceBar, pSource->GetToolBar()->GetAction(ID_SOURCE_OPEN));
    Wait(500);
    for (int i = 0; i < 10; ++i)
        Click(pSourceBar, pSource->GetToolBar()->GetAction(ID_SOURCE_NEXTSEC));
    for (int i = 0; i < 3; ++i)
        Click(pSourceBar, pSource->GetToolBar()->GetAction(ID_SOURCE_NEXTFRAME));
    Click(pSourceBar, pSource->GetToolBar()->GetAction(ID_SOURCE_GRAB));
    Shot(QStringLiteral("02-video-grabbed"));

    // The camera: its tab, Preview, Grab Image.
    CCamPane* pCamera = pFrame->GetCamPane(0);
    QToolBar* pCamBar = pCamera->GetToolBar();
    pFrame->GetPane(PaneId::CameraFirst)->raise();
    Click(pCamBar, pCamera->GetToolBar()->GetAction(ID_CAM_PREVIEW));
    Wait(1000);
    Click(pCamBar, pCamera->GetToolBar()->GetAction(ID_CAM_GRAB));
    const QDeadlineTimer deadline(10000);
    while (pFolder->m_lstClips.GetCount() < 2 && !deadline.hasExpired())
        Wait(50);
    Shot(QStringLiteral("03-camera-grabbed"));

    // Previews: the player first goes back to the start, so the jump shows.
    CPictavoView* pView = pLibrary->GetView();
    pSource->raise();
    Click(pSourceBar, pSource->GetToolBar()->GetAction(ID_SOURCE_HEAD));
    pFrame->GetPane(PaneId::CameraFirst)->raise();
    DoubleClickCell(pView, 0);
    Shot(QStringLiteral("04-preview-video-entry"));
    DoubleClickCell(pView, 1);
    Shot(QStringLiteral("05-preview-camera-entry"));

    // The layout menu open over the toolbar in three looks, then each layout.
    for (int nLook : {Cmd::LookWindows2000, Cmd::LookOffice2007Black, Cmd::LookOffice2003})
    {
        pFrame->GetCommand(nLook)->trigger();
        QTimer::singleShot(800,
                           [nLook]
                           {
                               Shot(QStringLiteral("06-layout-menu-%1").arg(nLook));
                               if (QWidget* pPopup = QApplication::activePopupWidget())
                                   pPopup->close();
                           });
        QTest::mouseClick(pFrame->GetLayoutButton(), Qt::LeftButton);
    }
    const struct
    {
        int nId;
        const char* pszName;
    } layouts[] = {{Cmd::LayoutUpRight, "07-layout-upright"},
                   {Cmd::LayoutDownLeft, "08-layout-downleft"},
                   {Cmd::LayoutDownRight, "09-layout-downright"},
                   {Cmd::LayoutUpLeft, "10-layout-upleft"}};
    for (const auto& layout : layouts)
    {
        pFrame->GetCommand(layout.nId)->trigger();
        Shot(QString::fromLatin1(layout.pszName));
    }

    // The black look with the player in front.
    pSource->raise();
    pFrame->GetCommand(Cmd::LookOffice2007Black)->trigger();
    Shot(QStringLiteral("11-black-style"));

    pFrame->close();
    return theApp.ExitInstance(0);
}
