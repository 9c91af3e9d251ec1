// The panes a frame creates for the capture channels, the look's colour reaching them, and the
// workspace kept from one run to the next.
#include "CCamDlg.h"
#include "CCamPane.h"
#include "CCapBase.h"
#include "CChildFrame.h"
#include "CEditDlg.h"
#include "CEditPane.h"
#include "CNodeTreeView.h"
#include "CSourceDlg.h"
#include "CSourcePane.h"
#include "E2eFixture.h"
#include "Resource.h"

#include <QAction>
#include <QMdiSubWindow>

TEST_F(FrameTest, OneCameraPanePerChannelUpToFourTabbedAfterTheSourcePane)
{
    // Channels listed against panes expected: 3 gives 3, 5 is cut to 4, and 0 leaves the source
    // pane alone.
    const struct
    {
        int nChannels;
        int nPanes;
    } cases[] = {{3, 3}, {5, 4}, {0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nChannels);
        // Each a first start: no workspace of the run before.
        QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo")).clear();
        CMainFrame* pFrame = CreateFrame(c.nChannels);
        ASSERT_EQ(pFrame->GetCapBase()->GetChanCount(), c.nChannels);
        ASSERT_EQ(pFrame->GetCamPaneCount(), c.nPanes);

        QDockWidget* pPreview = pFrame->GetPane(PaneId::Preview);
        QDockWidget* pSource = pFrame->GetPane(PaneId::Source);
        ASSERT_NE(pPreview, nullptr);
        ASSERT_EQ(pSource, pFrame->GetSourcePane());
        EXPECT_EQ(pPreview->windowTitle(), QStringLiteral("Preview Pane"));
        EXPECT_EQ(pSource->windowTitle(), QStringLiteral("Soure Pane"));
        EXPECT_EQ(pPreview->widget(), pFrame->GetEditPane());
        EXPECT_FALSE(pPreview->windowIcon().isNull());
        EXPECT_FALSE(pSource->windowIcon().isNull());

        QStringList expectedTabs{QStringLiteral("Soure Pane")};
        for (int i = 0; i < c.nPanes; ++i)
        {
            QDockWidget* pDock = pFrame->GetPane(PaneId::CameraFirst + i);
            ASSERT_NE(pDock, nullptr);
            EXPECT_EQ(pDock->widget(), pFrame->GetCamPane(i));
            // Pane i shows channel i. Channels count from 0 and their titles from 1, so pane 0 is
            // "Test Pattern 1".
            EXPECT_EQ(pFrame->GetCamPane(i)->GetChan(), i);
            EXPECT_EQ(pDock->windowTitle(), QStringLiteral("Test Pattern %1").arg(i + 1));
            EXPECT_TRUE(pDock->windowIcon().isNull());
            expectedTabs << pDock->windowTitle();
        }
        // Asks for the first camera id that has no pane, for example CameraFirst + 3 with three
        // cameras. At the maximum the next id would lie outside the camera range, so it is not
        // asked for.
        if (c.nPanes < PaneId::MaxCameras)
            EXPECT_EQ(pFrame->GetPane(PaneId::CameraFirst + c.nPanes), nullptr);

        const QTabBar* pTabs = TabBarOf(pFrame, pSource);
        // A dock with no neighbour gets no tab bar, so the source pane is checked directly.
        if (c.nPanes == 0)
        {
            EXPECT_EQ(pTabs, nullptr);
            EXPECT_TRUE(pFrame->tabifiedDockWidgets(pSource).isEmpty());
            EXPECT_TRUE(pSource->isVisible());
        }
        else
        {
            ASSERT_NE(pTabs, nullptr);
            EXPECT_EQ(TabTexts(pTabs), expectedTabs);
            EXPECT_EQ(CurrentTab(pTabs), expectedTabs.last());
        }
        CloseFrame();
    }
}

TEST_F(FrameTest, BlackStyleRecoloursPlayerTimecodePreviewAndActiveTreeAtOnce)
{
    CMainFrame* pFrame = CreateFrame(1);
    pFrame->OnFileNew();
    // The second window becomes the active one, and its tree is the one checked below.
    pFrame->OnFileNew();
    auto* pActive = qobject_cast<CChildFrame*>(pFrame->GetActiveLibraryWindow()->widget());
    ASSERT_NE(pActive, nullptr);
    CCamDlg* pCamDlg = pFrame->GetCamPane(0)->GetCamDlg();
    const quint32 clrStart = g_SetObj.m_clrBack;
    // The start colour must differ from the black one, or the checks after the command would prove
    // nothing.
    ASSERT_EQ(clrStart, 0x00E0D2BAu); // Office 2003, the look of an empty profile
    EXPECT_EQ(pCamDlg->GetBackColor(), clrStart);

    pFrame->GetCommand(Cmd::LookOffice2007Black)->trigger();

    // No event is processed in between: the colours are set by the command itself.
    constexpr quint32 clrBlack = 0x008D8D8D;
    CSourceDlg* pPlayer = pFrame->GetSourcePane()->GetSourceDlg();
    EXPECT_EQ(pPlayer->GetBackColor(), clrBlack);
    EXPECT_EQ(pPlayer->GetTimecode()->GetBackColor(), clrBlack);
    EXPECT_EQ(pFrame->GetEditPane()->GetEditDlg()->GetBackgroundColor(), clrBlack);
    EXPECT_EQ(pActive->GetTree()->palette().color(QPalette::Base), ColorFromRef(clrBlack));
    // The camera dialog keeps its starting colour: the command recolours the player, its timecode,
    // the preview and the active tree, but not this dialog.
    EXPECT_EQ(pCamDlg->GetBackColor(), clrStart);

    // And it stays so once the new style has been applied to every widget.
    Settle();
    EXPECT_EQ(pActive->GetTree()->palette().color(QPalette::Base), ColorFromRef(clrBlack));
    // The viewport is the widget that paints the tree's background and can hold a palette of its
    // own, so it is checked apart from the tree.
    EXPECT_EQ(pActive->GetTree()->viewport()->palette().color(QPalette::Base),
              ColorFromRef(clrBlack));
    CloseFrame();
}

TEST_F(FrameTest, WorkspaceComesBackAtTheNextStartButTheLayoutCommandDoesNot)
{
    CMainFrame* pFrame = CreateFrame(2);
    pFrame->GetCommand(Cmd::LayoutDownRight)->trigger();
    Settle();
    QDockWidget* pCamera = pFrame->GetPane(PaneId::CameraFirst);
    // A floating camera is a state that no layout command produces, so finding it again after the
    // restart shows that the dock positions themselves were saved.
    pCamera->setFloating(true);
    Settle();
    CloseFrame();

    pFrame = CreateFrame(2);
    // The two results differ on purpose: the panes come back at the bottom, where DownRight put
    // them, while the layout command starts again at UpLeft.
    EXPECT_EQ(pFrame->GetLayoutCmd(), Cmd::LayoutUpLeft);
    EXPECT_TRUE(pFrame->GetCommand(Cmd::LayoutUpLeft)->isChecked());
    EXPECT_EQ(pFrame->dockWidgetArea(pFrame->GetPane(PaneId::Preview)), Qt::BottomDockWidgetArea);
    EXPECT_EQ(pFrame->dockWidgetArea(pFrame->GetSourcePane()), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(pFrame->GetPane(PaneId::CameraFirst)->isFloating());
    const QTabBar* pTabs = TabBarOf(pFrame, pFrame->GetSourcePane());
    ASSERT_NE(pTabs, nullptr);
    // The first camera is floating, so the group holds only the source pane and the second camera.
    EXPECT_EQ(TabTexts(pTabs),
              QStringList({QStringLiteral("Soure Pane"), QStringLiteral("Test Pattern 2")}));
    CloseFrame();
}

TEST_F(FrameTest, RestoreAfterTheCamerasChangedKeepsEveryCameraInTheGroupAndTheRowSizes)
{
    // Maximised, as the program shows the frame, Qt brings the saved state back once more
    // when the window gets its size.
    const struct
    {
        // When cameras are added, as in 0 to 1 and 2 to 3, the saved state knows nothing of the
        // new panes. With 3 to 1 it names two panes that no longer exist.
        int nBefore;
        int nAfter;
        int nLayout;
        bool bMaximized;
    } cases[] = {{0, 1, Cmd::LayoutUpLeft, true},
                 {0, 1, Cmd::LayoutUpLeft, false},
                 {2, 3, Cmd::LayoutDownRight, true},
                 {2, 3, Cmd::LayoutDownRight, false},
                 {3, 1, Cmd::LayoutUpRight, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QStringLiteral("%1 -> %2 cameras%3")
                         .arg(c.nBefore)
                         .arg(c.nAfter)
                         .arg(c.bMaximized ? QStringLiteral(", maximised") : QString())
                         .toStdString());
        // Removes the workspace saved by the previous case, so the first frame starts from the
        // defaults and only this case's layout is restored.
        QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo")).clear();
        CMainFrame* pFrame = c.bMaximized ? StartFrame(c.nBefore) : CreateFrame(c.nBefore);
        pFrame->OnFormatLayout(c.nLayout);
        Settle();
        // Read from the live frame before it closes, so the second run is compared with where the
        // row really was and not with a table.
        const Qt::DockWidgetArea eArea = pFrame->dockWidgetArea(pFrame->GetPane(PaneId::Preview));
        CloseFrame();

        pFrame = c.bMaximized ? StartFrame(c.nAfter) : CreateFrame(c.nAfter);
        if (c.bMaximized)
            EXPECT_TRUE(pFrame->isMaximized());
        QDockWidget* pPreview = pFrame->GetPane(PaneId::Preview);
        QDockWidget* pSource = pFrame->GetSourcePane();
        // What still fits is kept: the row stays at the edge it was moved to.
        EXPECT_EQ(pFrame->dockWidgetArea(pPreview), eArea);
        QStringList expectedTabs{QStringLiteral("Soure Pane")};
        for (int i = 0; i < c.nAfter; ++i)
        {
            QDockWidget* pCamera = pFrame->GetPane(PaneId::CameraFirst + i);
            expectedTabs << pCamera->windowTitle();
            EXPECT_FALSE(pCamera->isFloating());
            // Tab neighbours are asked for pane by pane, as a camera could be docked at the right
            // edge and still stand beside the group.
            EXPECT_TRUE(pFrame->tabifiedDockWidgets(pCamera).contains(pSource)) << i;
            EXPECT_EQ(pFrame->dockWidgetArea(pCamera), eArea);
        }
        const QTabBar* pTabs = TabBarOf(pFrame, pSource);
        ASSERT_NE(pTabs, nullptr);
        EXPECT_EQ(TabTexts(pTabs), expectedTabs);
        // The last camera of the new count must be in front, even when it did not exist in the run
        // that saved the state.
        EXPECT_EQ(CurrentTab(pTabs), expectedTabs.last());
        // The preview must keep its 650 x 350 although the group beside it has gained or lost
        // panes.
        EXPECT_EQ(pPreview->width(), 650);
        EXPECT_EQ(pPreview->height(), 350);
        // The group (its tab bar below the front pane) fills the rest of the row.
        QDockWidget* pFront = pFrame->GetPane(PaneId::CameraFirst + c.nAfter - 1);
        EXPECT_EQ(pFront->geometry().top(), pPreview->geometry().top());
        EXPECT_GT(pFront->width(), 100);
        // The 10 pixels allow for the separator and borders. In a frame 1400 wide the group must
        // be at least 740 wide beside the preview's 650.
        EXPECT_GE(pFront->width() + pPreview->width(), pFrame->width() - 10);
        CloseFrame();
    }
}
