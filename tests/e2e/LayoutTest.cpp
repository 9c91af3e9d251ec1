// The four pane layouts and the layout button.
#include "CFormatWndMenuButton.h"
#include "CSourcePane.h"
#include "E2eFixture.h"
#include "Resource.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace
{
// One layout command with the result it must give: the edge that takes the whole row, and whether
// the source and camera group lies left of the preview.
struct SExpected
{
    int nId;
    const char* pszText;
    Qt::DockWidgetArea eArea;
    bool bSourceLeft;
};
// Each entry changes the edge used by the one before, and UpLeft, the layout of a new frame, comes
// last. A command that did nothing would therefore fail at every entry.
const SExpected Layouts[] = {
    {Cmd::LayoutDownRight, "Source Pane: DownRight", Qt::BottomDockWidgetArea, false},
    {Cmd::LayoutUpRight, "Source Pane: UpRight", Qt::TopDockWidgetArea, false},
    {Cmd::LayoutDownLeft, "Source Pane: DownLeft", Qt::BottomDockWidgetArea, true},
    {Cmd::LayoutUpLeft, "Source Pane: UpLeft", Qt::TopDockWidgetArea, true},
};
} // namespace

TEST_F(FrameTest, LayoutButtonReplacesThePlaceholderAndOffersTheFourLayouts)
{
    CMainFrame* pFrame = CreateFrame(1);
    QToolBar* pBar = pFrame->GetToolBar();
    // The cast gives null if the first toolbar action still has an ordinary button, so it also
    // proves that the placeholder was replaced.
    auto* pButton =
        qobject_cast<CFormatWndMenuButton*>(pBar->widgetForAction(pBar->actions().at(0)));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton, pFrame->GetLayoutButton());
    EXPECT_TRUE(pButton->text().isEmpty());
    EXPECT_EQ(pButton->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(pFrame->GetCommand(Cmd::LayoutPlaceholder), nullptr);

    QStringList items;
    for (const QAction* pAction : pButton->menu()->actions())
    {
        items << QStringLiteral("%1=%2").arg(pAction->text()).arg(pAction->data().toInt());
        // The menu shows the layout images; the style draws the checked one pressed in.
        EXPECT_TRUE(pAction->isIconVisibleInMenu());
        EXPECT_FALSE(pAction->icon().isNull());
    }
    // Joining text and id in one string checks the menu order and the command behind each item
    // together.
    EXPECT_EQ(items, QStringList({QStringLiteral("Source Pane: UpLeft=32797"),
                                  QStringLiteral("Source Pane: UpRight=32798"),
                                  QStringLiteral("Source Pane: DownLeft=32799"),
                                  QStringLiteral("Source Pane: DownRight=32800")}));
    EXPECT_EQ(pFrame->GetLayoutCmd(), Cmd::LayoutUpLeft);
    // QIcon has no equality operator. Equal cache keys mean that the button shows a copy of the
    // command's own icon.
    EXPECT_EQ(pButton->icon().cacheKey(), pFrame->GetCommand(Cmd::LayoutUpLeft)->icon().cacheKey());
    CloseFrame();
}

TEST_F(FrameTest, EachLayoutDocksTheRowAtItsEdgeWithTheSizesAndTheLastCameraInFront)
{
    CMainFrame* pFrame = CreateFrame(3);
    QDockWidget* pPreview = pFrame->GetPane(PaneId::Preview);
    CSourcePane* pSource = pFrame->GetSourcePane();
    QDockWidget* pLastCamera = pFrame->GetPane(PaneId::CameraFirst + 2);
    for (const SExpected& layout : Layouts)
    {
        SCOPED_TRACE(layout.pszText);
        // Whatever the user did to the panes before, the layout puts every one back.
        pPreview->setFloating(true);
        // Puts the preview into the camera group. With the source pane raised and the second
        // camera hidden below, the layout has to undo a wrong group, a wrong front tab and a
        // missing pane.
        pFrame->tabifyDockWidget(pLastCamera, pPreview);
        pSource->raise();
        pFrame->GetPane(PaneId::CameraFirst + 1)->hide();
        Settle();

        QAction* pCommand = pFrame->GetCommand(layout.nId);
        ASSERT_NE(pCommand, nullptr);
        EXPECT_EQ(pCommand->text(), QString::fromLatin1(layout.pszText));
        pCommand->trigger();
        Settle();
        // Refreshes the commands' state before the check marks are read below, where exactly one
        // of the four must be set.
        pFrame->UpdateCommands();

        EXPECT_EQ(pFrame->GetLayoutCmd(), layout.nId);
        for (const SExpected& other : Layouts)
            EXPECT_EQ(pFrame->GetCommand(other.nId)->isChecked(), other.nId == layout.nId);
        EXPECT_EQ(pFrame->GetLayoutButton()->icon().cacheKey(), pCommand->icon().cacheKey());

        EXPECT_FALSE(pPreview->isFloating());
        EXPECT_TRUE(pFrame->tabifiedDockWidgets(pPreview).isEmpty());
        EXPECT_EQ(pFrame->dockWidgetArea(pPreview), layout.eArea);
        EXPECT_EQ(pFrame->dockWidgetArea(pSource), layout.eArea);
        // The group shows its active tab; the others are laid out off screen.
        const QRect rcGroup = pLastCamera->geometry();
        // Comparing centres gives the side without depending on the width of the separator. The
        // last camera stands for the group because it is the tab in front.
        EXPECT_EQ(rcGroup.center().x() < pPreview->geometry().center().x(), layout.bSourceLeft);
        EXPECT_EQ(rcGroup.top(), pPreview->geometry().top());
        // The preview has a fixed starting size of 650 x 350. In the 1400 wide frame that leaves
        // about 750 for the group.
        EXPECT_EQ(pPreview->height(), 350);
        EXPECT_EQ(pPreview->width(), 650);
        // The row sits against the frame's edge: above or below the library windows.
        const QRect rcCentral = pFrame->centralWidget()->geometry();
        if (layout.eArea == Qt::TopDockWidgetArea)
            EXPECT_LT(pPreview->geometry().bottom(), rcCentral.top());
        else
            EXPECT_GT(pPreview->geometry().top(), rcCentral.bottom());

        const QTabBar* pTabs = TabBarOf(pFrame, pSource);
        ASSERT_NE(pTabs, nullptr);
        EXPECT_EQ(
            TabTexts(pTabs),
            QStringList({QStringLiteral("Soure Pane"), QStringLiteral("Test Pattern 1"),
                         QStringLiteral("Test Pattern 2"), QStringLiteral("Test Pattern 3")}));
        // The source pane was raised above, so the last camera is in front only if the layout
        // raised it.
        EXPECT_EQ(CurrentTab(pTabs), QStringLiteral("Test Pattern 3"));
        // Covers the camera hidden above, which the layout must show again.
        for (QDockWidget* pDock : pFrame->findChildren<QDockWidget*>())
            EXPECT_FALSE(pDock->isHidden()) << qPrintable(pDock->objectName());
    }
    CloseFrame();
}

TEST_F(FrameTest, LayoutOutsideTheFourCountsAsUpLeft)
{
    CMainFrame* pFrame = CreateFrame(0);
    // DownRight comes first so that the unknown id has something to change. Falling back to UpLeft
    // must move the row from the bottom to the top and the source pane from the right to the left.
    pFrame->OnFormatLayout(Cmd::LayoutDownRight);
    pFrame->OnFormatLayout(12345);
    Settle();
    EXPECT_EQ(pFrame->dockWidgetArea(pFrame->GetPane(PaneId::Preview)), Qt::TopDockWidgetArea);
    // Without cameras the source pane is alone on its side, so its own position is compared
    // instead of that of a front tab.
    EXPECT_LT(pFrame->GetSourcePane()->x(), pFrame->GetPane(PaneId::Preview)->x());
    EXPECT_EQ(pFrame->GetLayoutButton()->icon().cacheKey(),
              pFrame->GetCommand(Cmd::LayoutUpLeft)->icon().cacheKey());
    CloseFrame();
}
