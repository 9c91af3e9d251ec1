// Library windows: the folder tree, the commands, entries arriving, and several windows over
// the one library.
#include "BrowserFixture.h"

#include "CChildFrame.h"
#include "CNodeTreeView.h"
#include "CPreviewTarget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>

namespace
{
// Stands in for the preview side of the program. It keeps the pointers in the order they came, so
// a test can check both how many previews were sent and which entry each one named.
class CRecordingTarget : public CPreviewTarget
{
public:
    void OnPreviewClip(CClipObj* pClip) override { m_lstPreviewed << pClip; }
    QList<CClipObj*> m_lstPreviewed;
};

// The main window the shell builds: library windows as maximised sub-windows of an MDI area.
class CTestShell
{
public:
    // The window is really shown, at a fixed size, because the tests read visibility, splitter
    // widths and painted pixels, none of which a hidden window gives reliably.
    CTestShell()
    {
        m_window.setCentralWidget(&m_area);
        m_window.resize(1000, 700);
        m_window.show();
    }
    // Every sub-window carries WA_DeleteOnClose, so closing them also schedules the deletion of
    // the frames inside.
    ~CTestShell() { m_area.closeAllSubWindows(); }

    // Opens one more library window over the same library and returns its frame. The sub-window
    // owns the frame, so a test borrows the pointer and must not delete it. Calling it twice gives
    // two windows that have to keep in step.
    CChildFrame* Open()
    {
        auto* pFrame = new CChildFrame(&m_target);
        QMdiSubWindow* pSub = m_area.addSubWindow(pFrame);
        pSub->setAttribute(Qt::WA_DeleteOnClose);
        pSub->showMaximized();
        // Lets the show, resize and idle work finish, so that callers meet a laid-out window with
        // its command states already set.
        QApplication::processEvents();
        return pFrame;
    }

    // The order of these members matters. Members are destroyed in reverse, so m_area goes first
    // and takes itself out of m_window; the other way round, m_window would delete its central
    // widget, which is a member here and not a heap object.
    QMainWindow m_window;
    QMdiArea m_area;
    CRecordingTarget m_target;
};

// Finds the in-place editor of the tree, or returns null when no name is being edited, which some
// tests expect. Events run first so that an editor just opened or closed is in its final state.
QLineEdit* OpenEditor(CNodeTreeView* pTree)
{
    QApplication::processEvents();
    // A closed editor can linger as a hidden child until its deferred deletion runs, so being
    // found is not enough: it has to be visible.
    for (QLineEdit* pEdit : pTree->findChildren<QLineEdit*>())
        if (pEdit->isVisible())
            return pEdit;
    return nullptr;
}

// Replaces the whole text of the open editor and commits it with Return. ASSERT_NE leaves only
// this helper when no editor is open; the calling test goes on and fails at its own checks.
void TypeIntoEditor(CNodeTreeView* pTree, const QString& strText)
{
    QLineEdit* pEdit = OpenEditor(pTree);
    ASSERT_NE(pEdit, nullptr);
    pEdit->selectAll();
    // Clearing is a key press of its own because strText may be empty. Typing nothing over a
    // selection would leave the old name in place, and the empty-name cases would not be tested.
    QTest::keyClick(pEdit, Qt::Key_Backspace);
    QTest::keyClicks(pEdit, strText);
    QTest::keyClick(pEdit, Qt::Key_Return);
    // Lets the commit that Return starts run to its end before the caller compares names.
    QApplication::processEvents();
}

// What a real double click delivers: press, release, double click, release.
void DoubleClick(CPictavoView* pView, const QPoint& pt)
{
    // A scroll area gets its mouse events through the viewport, and pt is in viewport coordinates,
    // the same ones that GetItemRect gives.
    QWidget* pPort = pView->viewport();
    QTest::mouseClick(pPort, Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseDClick(pPort, Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseRelease(pPort, Qt::LeftButton, Qt::NoModifier, pt);
}

// Lists the direct children in tree order, without their own children. Comparing the whole list
// therefore catches a wrong order or an extra item as well as a missing one.
QStringList ChildTexts(const QTreeWidgetItem* pItem)
{
    QStringList lst;
    for (int i = 0; i < pItem->childCount(); ++i)
        lst << pItem->child(i)->text(0);
    return lst;
}
} // namespace

TEST_F(BrowserTest, TreeShowsTheLibraryNestedAndExpanded)
{
    // The library is filled before the window opens: root with A and B, A holding A1, A1 holding
    // A1x. The tree has to pick up all three levels while it is being built.
    CNodeObj* pRoot = g_SetObj.m_pRootNode;
    CNodeObj* pA = MakeFolder(pRoot, QStringLiteral("A"));
    CNodeObj* pA1 = MakeFolder(pA, QStringLiteral("A1"));
    MakeFolder(pA1, QStringLiteral("A1x"));
    MakeFolder(pRoot, QStringLiteral("B"));
    FillFolder(pRoot, 3);

    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    CNodeTreeView* pTree = pFrame->GetTree();
    QTreeWidgetItem* pRootItem = pTree->GetRootItem();
    EXPECT_EQ(pTree->topLevelItemCount(), 1);
    EXPECT_EQ(pRootItem->text(0), QStringLiteral("Image Directory"));
    EXPECT_TRUE(pRootItem->font(0).bold());
    EXPECT_FALSE(pRootItem->child(0)->font(0).bold());
    EXPECT_EQ(ChildTexts(pRootItem), QStringList({"A", "B"}));
    EXPECT_TRUE(pRootItem->isExpanded());
    EXPECT_TRUE(pRootItem->child(0)->isExpanded());
    EXPECT_TRUE(pRootItem->child(0)->child(0)->isExpanded());
    EXPECT_EQ(pRootItem->child(0)->child(0)->child(0)->text(0), QStringLiteral("A1x"));
    // A new window starts on the root, and the view already follows that selection: the 3 entries
    // are those filed in the root itself.
    EXPECT_EQ(pTree->currentItem(), pRootItem);
    EXPECT_EQ(pFrame->GetView()->GetFolder(), pRoot);
    EXPECT_EQ(pFrame->GetView()->GetClipCount(), 3);

    // Layout of the window: the toolbar, the tree 150 pixels wide, the view the rest.
    EXPECT_EQ(pFrame->GetToolBar()->windowTitle(), QStringLiteral("List View"));
    auto* pSplitter = pFrame->findChild<QSplitter*>();
    ASSERT_NE(pSplitter, nullptr);
    // The window is 1000 pixels wide, so after the tree's 150 the view gets well over 500. The
    // loose bound leaves room for frames and the splitter handle.
    EXPECT_EQ(pSplitter->sizes().value(0), 150);
    EXPECT_GT(pSplitter->sizes().value(1), 500);
    // The library's colour keeps red in the lowest byte and blue in the third, so the bytes are
    // taken apart by hand; handing the number to QColor as an RGB value would swap red and blue.
    const quint32 clr = g_SetObj.m_clrBack;
    EXPECT_EQ(pTree->palette().color(QPalette::Base),
              QColor(int(clr & 0xFF), int((clr >> 8) & 0xFF), int((clr >> 16) & 0xFF)));
    // All three bytes are 0x8D here, so this step shows that the tree takes up the new colour but
    // says nothing of the byte order; the check before it does that.
    pFrame->SetBackColor(0x008D8D8D);
    EXPECT_EQ(pTree->palette().color(QPalette::Base), QColor(0x8D, 0x8D, 0x8D));

    // Selecting a folder shows it.
    pTree->setCurrentItem(pRootItem->child(1));
    EXPECT_EQ(pFrame->GetView()->GetFolder()->GetName(), QStringLiteral("B"));
}

TEST_F(BrowserTest, TreeDrawsDottedLinesAndButtonsBelowTheRoot)
{
    CNodeObj* pA = MakeFolder(g_SetObj.m_pRootNode, QStringLiteral("A"));
    MakeFolder(pA, QStringLiteral("A1"));
    MakeFolder(g_SetObj.m_pRootNode, QStringLiteral("B"));
    CTestShell shell;
    CNodeTreeView* pTree = shell.Open()->GetTree();
    QTreeWidgetItem* pRootItem = pTree->GetRootItem();
    // One picture serves all the checks. The item rectangles are in logical pixels and shot.pixel
    // reads device pixels, so the two agree at a device pixel ratio of 1.
    const QImage shot = pTree->viewport()->grab().toImage();
    const QRgb clrLine = pTree->palette().color(QPalette::Dark).rgb();
    const int nIndent = pTree->indentation();
    // Line pixels in the column of x from y0 to y1 (inclusive).
    const auto dots = [&](int x, int y0, int y1)
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            n += shot.pixel(x, y) == clrLine;
        return n;
    };
    const QRect rcRoot = pTree->visualItemRect(pRootItem);
    const QRect rcA = pTree->visualItemRect(pRootItem->child(0));
    const QRect rcA1 = pTree->visualItemRect(pRootItem->child(0)->child(0));
    const QRect rcB = pTree->visualItemRect(pRootItem->child(1));
    // The middle of the indentation column just left of A, where the lines of the root's children
    // run. For example, with an indentation of 20 and A starting at 20, the column is 20 - 20 + 10
    // = 10.
    const int nX = rcA.left() - nIndent + nIndent / 2;
    // The rows' middles, where the lines turn.
    const int nMidA = rcA.top() + rcA.height() / 2;
    const int nMidA1 = rcA1.top() + rcA1.height() / 2;
    const int nMidB = rcB.top() + rcB.height() / 2;
    // Fatal on purpose: with a negative column the pixel reads that follow would fall outside the
    // picture and mean nothing.
    ASSERT_GE(nX, 0);
    // No lines and no button at the root.
    EXPECT_EQ(rcRoot.left(), 0);
    // The range covers the upper half of the root's row and stops one pixel short of its middle.
    EXPECT_EQ(dots(nX, rcRoot.top(), rcRoot.top() + rcRoot.height() / 2 - 1), 0);
    // A: a button (its box edges), the line going on down to B past A1's row.
    EXPECT_EQ(shot.pixel(nX - 4, nMidA), clrLine);
    EXPECT_EQ(shot.pixel(nX + 4, nMidA), clrLine);
    // A dotted line lights about every second pixel, so a third of the row's height is a bound
    // with some slack. In a row of 18 pixels about 9 are lit and more than 6 are asked for.
    EXPECT_GT(dots(nX, rcA1.top(), rcA1.bottom()), rcA1.height() / 3);
    EXPECT_GT(dots(nX, rcB.top(), nMidB - 1), 2);
    // B is the last child: its line ends at its middle, turning right.
    EXPECT_EQ(dots(nX, nMidB + 1, rcB.bottom()), 0);
    // Counts the horizontal stroke from the column of the line to the start of B's text, at the
    // height where the vertical part ends.
    int nAcross = 0;
    for (int x = nX; x < rcB.left(); ++x)
        nAcross += shot.pixel(x, nMidB) == clrLine;
    EXPECT_GT(nAcross, 2);
    // A1 has no sub-folder, so no button, and its own line sits one column further right.
    EXPECT_NE(shot.pixel(nX + nIndent - 4, nMidA1), clrLine);
    EXPECT_GT(dots(nX + nIndent, rcA1.top(), nMidA1), 2);
}

// In a usual item view, Ctrl+click switches the selected item off and a click on empty space
// clears the selection. The tree must do neither, since the view beside it shows the selected
// folder.
TEST_F(BrowserTest, SelectedFolderStaysSelected)
{
    MakeFolder(g_SetObj.m_pRootNode, QStringLiteral("A"));
    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    CNodeTreeView* pTree = pFrame->GetTree();
    QTreeWidgetItem* pA = pTree->GetRootItem()->child(0);
    QWidget* pPort = pTree->viewport();
    // The folder is chosen with a real click, so that the selection and the current item are both
    // set the way a user sets them.
    QTest::mouseClick(pPort, Qt::LeftButton, Qt::NoModifier, pTree->visualItemRect(pA).center());
    ASSERT_EQ(pTree->selectedItems(), QList<QTreeWidgetItem*>{pA});

    // The lambdas capture the test's locals by reference, which holds because they run inside this
    // same scope.
    const struct
    {
        const char* pszWhat;
        std::function<void()> fnDo;
    } cases[] = {
        {"Ctrl+click on it",
         [&]
         {
             QTest::mouseClick(pPort, Qt::LeftButton, Qt::ControlModifier,
                               pTree->visualItemRect(pA).center());
         }},
        {"Ctrl+Space", [&] { QTest::keyClick(pTree, Qt::Key_Space, Qt::ControlModifier); }},
        {"a click below the items",
         [&] {
             // The tree has just two rows, the root and A, in a tall window, so a point 5 pixels
             // above the bottom edge is below the last item.
             QTest::mouseClick(pPort, Qt::LeftButton, Qt::NoModifier,
                               QPoint(5, pPort->height() - 5));
         }},
        {"Ctrl+click below the items",
         [&] {
             QTest::mouseClick(pPort, Qt::LeftButton, Qt::ControlModifier,
                               QPoint(5, pPort->height() - 5));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        c.fnDo();
        QApplication::processEvents();
        // The cases run one after another without setting the selection again, so each one also
        // relies on the previous one having left A selected.
        EXPECT_EQ(pTree->selectedItems(), QList<QTreeWidgetItem*>{pA});
        EXPECT_EQ(pTree->currentItem(), pA);
        EXPECT_EQ(pFrame->GetView()->GetFolder()->GetName(), QStringLiteral("A"));
    }
}

TEST_F(BrowserTest, ToolbarTooltipsAndEnableRules)
{
    FillFolder(g_SetObj.m_pRootNode, 7);
    MakeFolder(g_SetObj.m_pRootNode, QStringLiteral("Sub"));
    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    struct Case
    {
        int nId;
        const char* szTip;
        const char* szStatus;
    };
    QList<int> lstIds;
    // A separator is noted as 0, so the comparison with the expected list fixes the order of the
    // buttons and the place of the gap between the folder and the image commands.
    for (QAction* pAction : pFrame->GetToolBar()->actions())
        lstIds << (pAction->isSeparator() ? 0 : pAction->data().toInt());
    EXPECT_EQ(lstIds, QList<int>({32786, 32788, 0, 32790, 32791, 32792}));
    for (const Case& c :
         {Case{32786, "New", "New Folder"}, Case{32788, "Delete", "Delete Folder"},
          Case{32790, "Preview", "Preview Image"}, Case{32791, "Delete", "Delete Images"},
          Case{32792, "Select All", "Select all the images"}})
    {
        EXPECT_EQ(pFrame->GetAction(c.nId)->toolTip(), QString::fromLatin1(c.szTip));
        EXPECT_EQ(pFrame->GetAction(c.nId)->statusTip(), QString::fromLatin1(c.szStatus));
    }

    auto enabled = [pFrame](int nId)
    {
        QApplication::processEvents(); // the rules run on idle
        return pFrame->GetAction(nId)->isEnabled();
    };
    EXPECT_TRUE(enabled(CChildFrame::ID_ADD_FOLDER));
    EXPECT_FALSE(enabled(CChildFrame::ID_DELETE_FOLDER)) << "the root is selected";
    EXPECT_FALSE(enabled(CChildFrame::ID_PREVIEW_IMAGE));
    EXPECT_FALSE(enabled(CChildFrame::ID_DELETE_IMAGES));
    EXPECT_TRUE(enabled(CChildFrame::ID_SELECT_ALL));

    // QAction::trigger does nothing on a disabled action, so this step also depends on Select All
    // having been enabled just before.
    pFrame->GetAction(CChildFrame::ID_SELECT_ALL)->trigger();
    EXPECT_EQ(pFrame->GetView()->GetSelectedCount(), 7);
    // Select All puts the focus on the last entry, which is index 6 of 7.
    EXPECT_EQ(pFrame->GetView()->GetFocus(), 6);
    EXPECT_FALSE(enabled(CChildFrame::ID_SELECT_ALL)) << "everything is selected";
    EXPECT_TRUE(enabled(CChildFrame::ID_PREVIEW_IMAGE));
    EXPECT_TRUE(enabled(CChildFrame::ID_DELETE_IMAGES));

    // Moving to the empty folder turns the rules round: a folder below the root may be deleted,
    // while with no entries there is nothing to select or preview.
    pFrame->GetTree()->setCurrentItem(pFrame->GetTree()->GetRootItem()->child(0));
    EXPECT_TRUE(enabled(CChildFrame::ID_DELETE_FOLDER));
    EXPECT_FALSE(enabled(CChildFrame::ID_SELECT_ALL)) << "an empty folder";
    EXPECT_FALSE(enabled(CChildFrame::ID_PREVIEW_IMAGE));
}

TEST_F(BrowserTest, RenameRules)
{
    CNodeObj* pFolder = MakeFolder(g_SetObj.m_pRootNode, QStringLiteral("Holiday"));
    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    CNodeTreeView* pTree = pFrame->GetTree();
    QTreeWidgetItem* pItem = pTree->GetRootItem()->child(0);

    // The root opens no editor.
    pTree->setFocus();
    pTree->setCurrentItem(pTree->GetRootItem());
    QTest::keyClick(pTree, Qt::Key_F2);
    EXPECT_EQ(OpenEditor(pTree), nullptr);

    struct Case
    {
        QString strTyped, strName, strShown;
    };
    // The folder gets the trimmed text, while the item in this window keeps what was typed. Empty
    // or blank text is refused, and both stay as the case before left them. The second and third
    // rows thus expect the result of the first, and the order of the cases matters.
    for (const Case& c : {Case{"  Trips  ", "Trips", "  Trips  "}, Case{"", "Trips", "  Trips  "},
                          Case{"   ", "Trips", "  Trips  "}, Case{"Summer", "Summer", "Summer"}})
    {
        pTree->setCurrentItem(pItem);
        QTest::keyClick(pTree, Qt::Key_F2);
        TypeIntoEditor(pTree, c.strTyped);
        EXPECT_EQ(pFolder->GetName(), c.strName) << c.strTyped.toStdString();
        EXPECT_EQ(pItem->text(0), c.strShown) << c.strTyped.toStdString();
    }

    // Escape cancels: the name stays.
    QTest::keyClick(pTree, Qt::Key_F2);
    QLineEdit* pEdit = OpenEditor(pTree);
    ASSERT_NE(pEdit, nullptr);
    // Text is typed before Escape, so the check shows that a changed editor is thrown away, not
    // just one that was left alone.
    QTest::keyClicks(pEdit, QStringLiteral("Gone"));
    QTest::keyClick(pEdit, Qt::Key_Escape);
    EXPECT_EQ(pFolder->GetName(), QStringLiteral("Summer"));
}

TEST_F(BrowserTest, AddFolderExpandsItsParentAndEditsUnkown)
{
    CNodeObj* pLeaf = MakeFolder(g_SetObj.m_pRootNode, QStringLiteral("Leaf"));
    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    CNodeTreeView* pTree = pFrame->GetTree();
    // The folder starts without children, so the command has to create the first child item and
    // also open a parent that could not be expanded before.
    QTreeWidgetItem* pLeafItem = pTree->GetRootItem()->child(0);
    pTree->setCurrentItem(pLeafItem);
    EXPECT_EQ(pLeafItem->childCount(), 0);

    pFrame->GetAction(CChildFrame::ID_ADD_FOLDER)->trigger();
    ASSERT_EQ(pLeaf->m_lstNodes.GetCount(), 1);
    CNodeObj* pNew = pLeaf->m_lstNodes.GetAtIndex<CNodeObj>(0);
    // The name is compared letter for letter with the one the command gives, so a change of that
    // text has to be made here as well.
    EXPECT_EQ(pNew->GetName(), QStringLiteral("Unkown"));
    EXPECT_EQ(pNew->m_pParent, pLeaf);
    EXPECT_TRUE(pLeafItem->isExpanded());
    ASSERT_EQ(pLeafItem->childCount(), 1);
    EXPECT_EQ(pTree->currentItem(), pLeafItem->child(0));
    // The new folder becomes the current item and the view moves to it, so the view no longer
    // shows the parent that was selected when the command ran.
    EXPECT_EQ(pFrame->GetView()->GetFolder(), pNew);
    QLineEdit* pEdit = OpenEditor(pTree);
    ASSERT_NE(pEdit, nullptr) << "the new name is open for editing";
    // Escape ends the editing and does not undo the command: the folder stays under its first
    // name.
    QTest::keyClick(pEdit, Qt::Key_Escape);
    EXPECT_EQ(pNew->GetName(), QStringLiteral("Unkown"));
}

// The files of the subtree go, but not one that an entry of a sibling folder also names.
TEST_F(BrowserTest, DeleteFolderDeletesTheFilesOfItsSubtree)
{
    CNodeObj* pRoot = g_SetObj.m_pRootNode;
    CNodeObj* pTrips = MakeFolder(pRoot, QStringLiteral("Trips"));
    CNodeObj* pRome = MakeFolder(pTrips, QStringLiteral("Rome"));
    CNodeObj* pKeep = MakeFolder(pRoot, QStringLiteral("Keep"));
    FillFolder(pTrips, 2, QStringLiteral("trip"));
    FillFolder(pRome, 2, QStringLiteral("rome"));
    // One file with two entries, one inside the subtree to be deleted and one outside it. The
    // entry in Keep is what must hold the file on disk.
    const QString strShared = MakeFile(QStringLiteral("shared"));
    pRome->m_lstClips.AddTail(MakeClip(QStringLiteral("shared in Rome"), strShared));
    pKeep->m_lstClips.AddTail(MakeClip(QStringLiteral("shared in Keep"), strShared));
    // The paths are copied out beforehand, because the entries go with their folders and cannot be
    // asked afterwards. With the shared file left out, the list holds 2 + 2 = 4 paths.
    QStringList lstFiles;
    for (CNodeObj* pFolder : {pTrips, pRome})
        for (POSITION pos = pFolder->m_lstClips.GetHeadPosition(); pos;)
            if (const QString strPath = pFolder->m_lstClips.GetNextAs<CClipObj>(pos)->m_strPath;
                strPath != strShared)
                lstFiles << strPath;

    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    CNodeTreeView* pTree = pFrame->GetTree();

    // Disabled on the root; run anyway it asks and does nothing.
    pFrame->UpdateCommands();
    EXPECT_FALSE(pFrame->GetAction(CChildFrame::ID_DELETE_FOLDER)->isEnabled());
    // Calling the handler directly goes round the enable rule of the action, so the handler's own
    // refusal to delete the root is what gets tested.
    pFrame->OnDeleteFolder();
    EXPECT_EQ(m_lstAsked.size(), 1);
    EXPECT_EQ(pRoot->m_lstNodes.GetCount(), 2);

    pTree->setFocus();
    QTest::keyClick(pTree, Qt::Key_Delete);
    EXPECT_EQ(m_lstAsked.size(), 1) << "the Delete key keeps to the enable rule";

    // FindItem leads from a library folder to its item in this tree, so the test does not depend
    // on row numbers.
    pTree->setCurrentItem(pTree->FindItem(pRome));
    m_bAnswerYes = false;
    QTest::keyClick(pTree, Qt::Key_Delete);
    EXPECT_EQ(m_lstAsked.size(), 2);
    EXPECT_EQ(pTrips->m_lstNodes.GetCount(), 1) << "No keeps it";

    m_bAnswerYes = true;
    pTree->setCurrentItem(pTree->FindItem(pTrips));
    // Trips takes Rome with it, so one command has to clear the files of both folders. Their
    // pointers are not used again after this.
    pFrame->OnDeleteFolder();
    EXPECT_EQ(pRoot->m_lstNodes.GetCount(), 1);
    EXPECT_EQ(ChildTexts(pTree->GetRootItem()), QStringList({"Keep"}));
    for (const QString& strPath : lstFiles)
        EXPECT_FALSE(QFileInfo::exists(strPath)) << strPath.toStdString();
    // The next sibling took the selection, and the view shows it with its entry.
    EXPECT_EQ(pTree->currentItem()->text(0), QStringLiteral("Keep"));
    EXPECT_EQ(pFrame->GetView()->GetFolder(), pTree->GetSelectedFolder());
    EXPECT_TRUE(QFileInfo(strShared).isFile());
    EXPECT_EQ(pKeep->m_lstClips.GetCount(), 1);
}

// Both deletes act on what was listed when their box opened. Meanwhile a camera grab is filed
// (and becomes the selection), or the user's selection moves on.
TEST_F(BrowserTest, DeletesActOnWhatTheBoxWasOpenedFor)
{
    CNodeObj* pRoot = g_SetObj.m_pRootNode;
    CNodeObj* pTrips = MakeFolder(pRoot, QStringLiteral("Trips"));
    CNodeObj* pOther = MakeFolder(pRoot, QStringLiteral("Other"));
    FillFolder(pTrips, 3, QStringLiteral("trip"));
    FillFolder(pOther, 1, QStringLiteral("other"));
    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    CNodeTreeView* pTree = pFrame->GetTree();
    CPictavoView* pView = pFrame->GetView();
    pTree->setCurrentItem(pTree->FindItem(pTrips));
    const QString strFirst = pView->GetClip(0)->m_strPath;
    const QString strSecond = pView->GetClip(1)->m_strPath;

    // Holds what happens while the box is open, and is replaced for each step. It must be set
    // before any command that asks, because calling an empty std::function throws.
    std::function<void()> fnWhileAsked;
    // Takes the place of the user at the box. It first makes the change of the current step and
    // then answers Yes, so the change falls exactly between the question and the deletion.
    CMessagePrompt::SetAnswerer(
        [&](const QString&, CMessagePrompt::EButtons)
        {
            fnWhileAsked();
            return CMessagePrompt::EAnswer::Yes;
        });

    // Delete Images of entry 0; a grab arrives, is selected, and entry 1 is selected too.
    CClipObj* pGrab = MakeClip(QStringLiteral("grab"));
    pView->SelectItem(0, true);
    fnWhileAsked = [&]
    {
        pFrame->AddClip(pGrab);
        pView->SelectItem(1, true);
    };
    pFrame->OnDeleteImages();
    // 3 entries plus the grab, less the one the box was opened for, make 3. Had the command looked
    // at the selection after the answer, the grab and trip_1 would have gone too.
    ASSERT_EQ(pTrips->m_lstClips.GetCount(), 3);
    EXPECT_EQ(pView->GetClip(0)->GetName(), QStringLiteral("trip_1"));
    EXPECT_EQ(pView->GetClip(2), pGrab);
    EXPECT_FALSE(QFileInfo::exists(strFirst));
    EXPECT_TRUE(QFileInfo::exists(strSecond));
    EXPECT_TRUE(QFileInfo::exists(pGrab->m_strPath));

    // Delete Folder of "Trips"; a grab arrives and the user selects "Other" meanwhile.
    pGrab = MakeClip(QStringLiteral("grab 2"));
    fnWhileAsked = [&]
    {
        pFrame->AddClip(pGrab);
        pTree->setCurrentItem(pTree->FindItem(pOther));
    };
    pFrame->OnDeleteFolder();
    // Trips was selected when the box opened and is the one to go. Other, selected at the time of
    // the answer, stays with its single entry.
    ASSERT_EQ(pRoot->m_lstNodes.GetCount(), 1);
    EXPECT_EQ(pRoot->m_lstNodes.GetAtIndex<CNodeObj>(0), pOther);
    EXPECT_EQ(pOther->m_lstClips.GetCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(strSecond));

    // The folder went while its box was open (another window): nothing more happens.
    pTree->setCurrentItem(pTree->FindItem(pOther));
    // The folder is removed through the notifier, as another window would do it, so on return the
    // command must notice that its target has gone before it touches it.
    fnWhileAsked = [&] { CLibraryNotifier::Instance().RemoveFolder(pOther); };
    pFrame->OnDeleteFolder();
    EXPECT_EQ(pRoot->m_lstNodes.GetCount(), 0);
    // No folder is left beside or below, so the selection falls back to the root and the view goes
    // with it.
    EXPECT_EQ(pView->GetFolder(), pRoot);
}

TEST_F(BrowserTest, ContextMenuOverTheTreeSelectsFirst)
{
    MakeFolder(g_SetObj.m_pRootNode, QStringLiteral("Sub"));
    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    CNodeTreeView* pTree = pFrame->GetTree();
    QTreeWidgetItem* pSub = pTree->GetRootItem()->child(0);
    const QPoint pt = pTree->visualItemRect(pSub).center();
    QContextMenuEvent ev(QContextMenuEvent::Mouse, pt, pTree->viewport()->mapToGlobal(pt));
    // sendEvent returns once the event is handled, so the checks below need a menu that opens
    // without blocking; one run modally would hold the test here.
    QApplication::sendEvent(pTree->viewport(), &ev);
    EXPECT_EQ(pTree->currentItem(), pSub);
    EXPECT_TRUE(pFrame->GetFolderMenu()->isVisible());
    EXPECT_EQ(pFrame->GetFolderMenu()->title(), QStringLiteral("Folder"));
    // No events are processed between the click and this check, so the enable rules must be run as
    // part of opening the menu and cannot wait for idle time.
    EXPECT_TRUE(pFrame->GetAction(CChildFrame::ID_DELETE_FOLDER)->isEnabled());
    // Hidden again so that the next visibility check proves a new opening and not a menu left over
    // from this one.
    pFrame->GetFolderMenu()->hide();

    // The menu key opens it over the selected item without changing the selection.
    pTree->setCurrentItem(pTree->GetRootItem());
    // The event carries the same point over Sub, but its reason is Keyboard, so the position must
    // be ignored and the root stay selected.
    QContextMenuEvent evKey(QContextMenuEvent::Keyboard, pt, pTree->viewport()->mapToGlobal(pt));
    QApplication::sendEvent(pTree->viewport(), &evKey);
    EXPECT_EQ(pTree->currentItem(), pTree->GetRootItem());
    EXPECT_TRUE(pFrame->GetFolderMenu()->isVisible());
    EXPECT_FALSE(pFrame->GetAction(CChildFrame::ID_DELETE_FOLDER)->isEnabled());
    pFrame->GetFolderMenu()->hide();

    // None over the thumbnail view.
    QWidget* pPort = pFrame->GetView()->viewport();
    QContextMenuEvent evView(QContextMenuEvent::Mouse, QPoint(20, 20),
                             pPort->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(pPort, &evView);
    EXPECT_FALSE(pFrame->GetFolderMenu()->isVisible());
}

TEST_F(BrowserTest, PreviewSendsTheFocusedEntryOrSaysItIsGone)
{
    FillFolder(g_SetObj.m_pRootNode, 4);
    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    CPictavoView* pView = pFrame->GetView();

    // The whole series of click, double click and release has to end in exactly one preview.
    DoubleClick(pView, pView->GetItemRect(2).center());
    ASSERT_EQ(shell.m_target.m_lstPreviewed.size(), 1);
    EXPECT_EQ(shell.m_target.m_lstPreviewed[0], pView->GetClip(2));

    // The cells begin 10 pixels in from the top left corner, so this point is in the margin.
    DoubleClick(pView, QPoint(3, 3));
    EXPECT_EQ(shell.m_target.m_lstPreviewed.size(), 1) << "nothing outside the cells";

    // The double click in the margin hit no entry, so one is selected again to give the Return key
    // a focused entry to work on.
    pView->SelectItem(1, true);
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_Return);
    ASSERT_EQ(shell.m_target.m_lstPreviewed.size(), 2);
    EXPECT_EQ(shell.m_target.m_lstPreviewed[1], pView->GetClip(1));

    const QString strPath = pView->GetClip(1)->m_strPath;
    // The file goes behind the program's back while its entry stays listed; the preview has to
    // check the disk when it is asked, not rely on the list.
    QFile::remove(strPath);
    pFrame->OnPreview();
    EXPECT_EQ(shell.m_target.m_lstPreviewed.size(), 2);
    EXPECT_EQ(m_lstAsked, QStringList({strPath + QStringLiteral(" don't exist")}));
    EXPECT_EQ(pView->GetClipCount(), 4) << "the entry stays until its folder is shown again";
}

TEST_F(BrowserTest, DeleteKeyDeletesTheSelection)
{
    FillFolder(g_SetObj.m_pRootNode, 4);
    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    CPictavoView* pView = pFrame->GetView();
    pView->setFocus();
    QTest::keyClick(pView, Qt::Key_Delete);
    EXPECT_TRUE(m_lstAsked.isEmpty()) << "nothing selected: the command is disabled";
    // Two entries that are not neighbours, the first and the last, so the deletion must cope with
    // indexes that move as entries go: 4 - 2 = 2 remain.
    pView->SelectItem(0, true);
    pView->SelectItem(3, true);
    // Noted before the deletion, since afterwards there is no entry 3 to ask.
    const QString strPath = pView->GetClip(3)->m_strPath;
    QTest::keyClick(pView, Qt::Key_Delete);
    EXPECT_EQ(m_lstAsked.size(), 1);
    EXPECT_EQ(pView->GetClipCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(strPath));
}

TEST_F(BrowserTest, NewEntryScrollsToThePageOfItsRow)
{
    FillFolder(g_SetObj.m_pRootNode, 23);
    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    CPictavoView* pView = pFrame->GetView();
    shell.m_window.resize(700, 500);
    // A width of 328 gives 3 columns and a height of 240 two whole rows, so the 23 entries fill
    // rows 0 to 7 and the last row has one free cell.
    SetViewportSize(pView, 328, 240);
    ASSERT_EQ(pView->GetColumns(), 3);
    ASSERT_EQ(pView->GetVisibleRows(), 2);
    // An older selection is made so that the checks below show it being replaced, not added to.
    pView->SelectItem(4, true);

    CClipObj* pClip = MakeClip(QStringLiteral("new"));
    pFrame->AddClip(pClip);
    EXPECT_EQ(pView->GetClipCount(), 24);
    EXPECT_EQ(pView->GetClip(23), pClip);
    EXPECT_EQ(SelectedIndexes(*pView), QList<int>({23}));
    EXPECT_EQ(pView->GetFocus(), 23);
    // 23 / 3 = 7 is the row. Pages of two rows start at even rows, so the page holding row 7
    // starts at 7 - 7 % 2 = 6.
    EXPECT_EQ(pView->GetTopRow(), 6) << "entry 23 is in row 7, on the page of rows 6 and 7";
    const QRect rc = pView->GetItemRect(23);
    EXPECT_TRUE(pView->viewport()->rect().contains(rc)) << "the new entry is in sight";
}

TEST_F(BrowserTest, TwoWindowsFollowEveryChange)
{
    CNodeObj* pRoot = g_SetObj.m_pRootNode;
    CNodeObj* pTrips = MakeFolder(pRoot, QStringLiteral("Trips"));
    CNodeObj* pRome = MakeFolder(pTrips, QStringLiteral("Rome"));
    MakeFolder(pRoot, QStringLiteral("Work"));
    FillFolder(pRome, 3, QStringLiteral("rome"));
    CTestShell shell;
    // Both windows are open before anything changes, so whatever B shows later has reached it
    // through a notice and not by being read when it was built.
    CChildFrame* pA = shell.Open();
    CChildFrame* pB = shell.Open();

    // A folder added in A appears in B.
    pA->GetTree()->setCurrentItem(pA->GetTree()->FindItem(pTrips));
    pA->OnAddFolder();
    // Ends the editing that the command started, so the folder keeps its first name and the later
    // F2 opens a new editor.
    QTest::keyClick(OpenEditor(pA->GetTree()), Qt::Key_Escape);
    ASSERT_EQ(pTrips->m_lstNodes.GetCount(), 2);
    CNodeObj* pNew = pTrips->m_lstNodes.GetAtIndex<CNodeObj>(1);
    QTreeWidgetItem* pNewInB = pB->GetTree()->FindItem(pNew);
    ASSERT_NE(pNewInB, nullptr);
    EXPECT_EQ(pNewInB->text(0), QStringLiteral("Unkown"));
    EXPECT_EQ(pNewInB->parent(), pB->GetTree()->FindItem(pTrips));
    EXPECT_TRUE(pNewInB->parent()->isExpanded());

    // A rename in A shows in B.
    pA->GetTree()->setFocus();
    QTest::keyClick(pA->GetTree(), Qt::Key_F2);
    TypeIntoEditor(pA->GetTree(), QStringLiteral(" Paris "));
    // B shows the trimmed name from the library, unlike the window in which it was typed, whose
    // item keeps the blanks.
    EXPECT_EQ(pNewInB->text(0), QStringLiteral("Paris"));

    // Entries added and deleted through A appear and go in B, which shows the same folder.
    pA->GetTree()->setCurrentItem(pA->GetTree()->FindItem(pRome));
    pB->GetTree()->setCurrentItem(pB->GetTree()->FindItem(pRome));
    // Gives B a focus of its own, which the entry added through A must then take away.
    pB->GetView()->SelectItem(2, true);
    pA->AddClip(MakeClip(QStringLiteral("rome_new")));
    EXPECT_EQ(pB->GetView()->GetClipCount(), 4);
    EXPECT_EQ(pB->GetView()->GetFocus(), -1) << "the selection in the shared entries moved";
    // Selection lives in the entries, so both windows see the same selected cells.
    pA->GetView()->DeselectAll();
    pA->GetView()->SelectItem(0, true);
    pA->GetView()->SelectItem(1, true);
    pA->OnDeleteImages();
    EXPECT_EQ(pB->GetView()->GetClipCount(), 2);

    // Deleting the folder B shows leaves B on a valid folder; its items for the subtree go.
    pB->GetView()->SelectItem(1, true);
    ASSERT_EQ(pB->GetView()->GetFocus(), 1);
    // A deletes the parent of the folder B shows, so B has to recognise its own folder as part of
    // a subtree that is going.
    pA->GetTree()->setCurrentItem(pA->GetTree()->FindItem(pTrips));
    pA->OnDeleteFolder();
    ASSERT_EQ(pRoot->m_lstNodes.GetCount(), 1);
    for (CChildFrame* pFrame : {pA, pB})
    {
        CNodeTreeView* pTree = pFrame->GetTree();
        EXPECT_EQ(ChildTexts(pTree->GetRootItem()), QStringList({"Work"}));
        EXPECT_EQ(pTree->GetSelectedFolder(), pRoot->m_lstNodes.GetAtIndex<CNodeObj>(0));
        EXPECT_EQ(pFrame->GetView()->GetFolder(), pTree->GetSelectedFolder());
        EXPECT_EQ(pFrame->GetView()->GetFocus(), -1);
        // The enable rules, a repaint and a preview all work on the focused or listed entries, so
        // each would run into a pointer kept too long.
        pFrame->UpdateCommands();
        pFrame->GetView()->viewport()->repaint();
        pFrame->OnPreview(); // the old focus must not reach a destroyed entry
    }
    EXPECT_TRUE(shell.m_target.m_lstPreviewed.isEmpty());
}

TEST_F(BrowserTest, EntryFiledWithoutAWindowAppearsInTheRoot)
{
    CTestShell shell;
    CChildFrame* pFrame = shell.Open();
    // Files the entry straight through the notifier, without going through any frame's AddClip;
    // the open window has to learn of it from the notice alone.
    CLibraryNotifier::Instance().AddClip(g_SetObj.m_pRootNode, MakeClip(QStringLiteral("cam_1")));
    EXPECT_EQ(g_SetObj.m_pRootNode->m_lstClips.GetCount(), 1);
    EXPECT_EQ(pFrame->GetView()->GetClipCount(), 1);
    EXPECT_EQ(pFrame->GetView()->GetTotalRows(), 1);
    QApplication::processEvents();
    // Select All is enabled when there are entries not yet selected, so this also shows that the
    // arrival did not select the new one.
    EXPECT_TRUE(pFrame->GetAction(CChildFrame::ID_SELECT_ALL)->isEnabled());
}
