/*
 * Drives the main frame through its commands, menus, key presses and drop events and checks what a
 * user would see, plus where a grabbed clip ends up. Cases that need a frame take it from the
 * fixture's CreateFrame(). The helpers turn a menu into a list of strings, so one comparison
 * covers texts, ids and order together. Many cases call Idle() between an action and its checks,
 * because menus, check marks and closed windows are examined only once pending work has run. Clips
 * are filed under the global g_SetObj, or go to the handler of the application's document
 * template.
 */
#include "CClipObj.h"
#include "CCustomizeDlg.h"
#include "CFormatWndMenuButton.h"
#include "CPictavoDoc.h"
#include "CWindowsDlg.h"
#include "Resource.h"
#include "ShellFixture.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace
{
// "text=id" per item, "-" for a separator, "text>" for a sub-menu.
QStringList Items(const QMenu* pMenu)
{
    QStringList items;
    for (const QAction* pAction : pMenu->actions())
    {
        // The order of the tests matters: a separator and a sub-menu are recognised before the id
        // is read. An item whose data holds no number would come out as "text=0", because toInt()
        // then gives 0.
        if (pAction->isSeparator())
            items << QStringLiteral("-");
        else if (pAction->menu())
            items << pAction->text() + QStringLiteral(">");
        else
            items << QStringLiteral("%1=%2").arg(pAction->text()).arg(pAction->data().toInt());
    }
    return items;
}

QMenu* TopMenu(CMainFrame* pFrame, int nIndex)
{
    // The index counts the entries of the menu bar from the left and must be in range, so the menu
    // test checks that there are three before it uses 0 to 2.
    return pFrame->menuBar()->actions().at(nIndex)->menu();
}

// Searches one level only and compares the text with its ampersand, so "Application Look" would
// not find "&Application Look". Returns null when no sub-menu matches.
QMenu* SubMenu(const QMenu* pMenu, const QString& strText)
{
    for (const QAction* pAction : pMenu->actions())
    {
        if (pAction->menu() && pAction->text() == strText)
            return pAction->menu();
    }
    return nullptr;
}

// Leaves an empty file of that name in dir and returns its path. Opening for writing is what
// creates it, and the QFile closes it on return. The name may have any ending, as notes.txt shows,
// and the file lasts only as long as dir.
QString WritePvo(const QTemporaryDir& dir, const QString& strName)
{
    const QString strPath = dir.filePath(strName);
    QFile file(strPath);
    file.open(QIODevice::WriteOnly);
    return strPath;
}

// Plays a whole drag onto the frame. The enter event has to come first, because QApplication
// passes a drop to the widget that accepted the enter. sendEvent() returns after delivery, so the
// mime data can live on the stack.
void Drop(CMainFrame* pFrame, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pFrame, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pFrame, &drop);
}
} // namespace

TEST_F(ShellTest, MenusFollowWhetherALibraryWindowIsOpen)
{
    CMainFrame* pFrame = CreateFrame();
    const QStringList viewItems = {QStringLiteral("&Toolbars and Docking Windows>"),
                                   QStringLiteral("&Status Bar=59393"),
                                   QStringLiteral("&Application Look>"), QStringLiteral("-"),
                                   QStringLiteral("&Windows...=131")};
    const QStringList helpItems = {QStringLiteral("&Help Topics=57667"), QStringLiteral("-"),
                                   QStringLiteral("&About Pictavo...=57664")};

    EXPECT_EQ(pFrame->GetShownMenu(), MenuId::NoDocument);
    ASSERT_EQ(pFrame->menuBar()->actions().size(), 3);
    EXPECT_EQ(Items(TopMenu(pFrame, 0)),
              QStringList({QStringLiteral("&New=57600"), QStringLiteral("&Open...=57601"),
                           QStringLiteral("&Close=57602"), QStringLiteral("-"),
                           QStringLiteral("E&xit=57665")}));
    EXPECT_EQ(Items(TopMenu(pFrame, 1)), viewItems);
    EXPECT_EQ(Items(TopMenu(pFrame, 2)), helpItems);
    EXPECT_FALSE(pFrame->GetCommand(Cmd::FileClose)->isEnabled());
    EXPECT_EQ(pFrame->windowTitle(), QStringLiteral("Pictavo"));

    pFrame->OnFileNew();
    Idle();
    EXPECT_EQ(pFrame->GetShownMenu(), MenuId::Document);
    EXPECT_EQ(Items(TopMenu(pFrame, 0)),
              QStringList({QStringLiteral("Options=32794"), QStringLiteral("-"),
                           QStringLiteral("E&xit=57665")}));
    EXPECT_EQ(Items(TopMenu(pFrame, 1)), viewItems);
    EXPECT_EQ(Items(TopMenu(pFrame, 2)), helpItems);
    // The exact title needs the first new document to get number 1. NewDocumentsAreNumbered
    // compares two numbers with each other and does not depend on where the count starts.
    EXPECT_EQ(pFrame->windowTitle(), QStringLiteral("Pictavo - Pictavo1"));

    // The File menu shown with a document has no Close item, but the action still exists and is
    // reached through GetCommand().
    pFrame->GetCommand(Cmd::FileClose)->trigger();
    Idle();
    EXPECT_TRUE(pFrame->GetMDIArea()->subWindowList().isEmpty());
    EXPECT_EQ(pFrame->GetShownMenu(), MenuId::NoDocument);
    EXPECT_EQ(pFrame->windowTitle(), QStringLiteral("Pictavo"));
}

TEST_F(ShellTest, LookMenuHoldsTheNineLooksAndOffice2007Group)
{
    CMainFrame* pFrame = CreateFrame();
    const QMenu* pLook = SubMenu(TopMenu(pFrame, 1), QStringLiteral("&Application Look"));
    ASSERT_NE(pLook, nullptr);
    // Five looks, 210 to 214, stand in the menu itself and four more, 215 to 218, in the sub-menu,
    // which appears here only as its text and ">". Its items are compared separately below.
    EXPECT_EQ(Items(pLook),
              QStringList({QStringLiteral("Windows &2000=210"), QStringLiteral("Office &XP=211"),
                           QStringLiteral("&Windows XP=212"), QStringLiteral("Office 200&3=213"),
                           QStringLiteral("Visual Studio.NET 200&5=214"),
                           QStringLiteral("Office 200&7>")}));
    EXPECT_EQ(
        Items(SubMenu(pLook, QStringLiteral("Office 200&7"))),
        QStringList({QStringLiteral("&Blue Style=215"), QStringLiteral("B&lack Style=216"),
                     QStringLiteral("&Silver Style=217"), QStringLiteral("&Aqua Style=218")}));
}

TEST_F(ShellTest, ToolbarStatusBarAndAccelerators)
{
    CMainFrame* pFrame = CreateFrame();
    QStringList buttons;
    for (QAction* pAction : pFrame->GetToolBar()->actions())
    {
        // The layout button is recognised by the type of its widget, since it sits on the bar as a
        // widget of its own. The remaining buttons are listed by the id in their action's data.
        if (pAction->isSeparator())
            buttons << QStringLiteral("-");
        else if (qobject_cast<CFormatWndMenuButton*>(
                     pFrame->GetToolBar()->widgetForAction(pAction)))
            buttons << QStringLiteral("layout");
        else
            buttons << pAction->data().toString();
    }
    // The layout button took the place of the placeholder 32793.
    EXPECT_EQ(buttons,
              QStringList({QStringLiteral("layout"), QStringLiteral("32794"), QStringLiteral("-"),
                           QStringLiteral("57664"), QStringLiteral("57667")}));
    EXPECT_EQ(pFrame->GetCommand(Cmd::LayoutPlaceholder), nullptr);
    EXPECT_EQ(pFrame->GetToolBar()->windowTitle(), QStringLiteral("Standard"));
    EXPECT_EQ(pFrame->GetCommand(Cmd::Options)->toolTip(), QStringLiteral("Options"));

    const struct
    {
        int nId;
        QList<QKeySequence> keys;
    } accels[] = {
        {Cmd::FileNew, {QKeySequence(QStringLiteral("Ctrl+N"))}},
        {Cmd::FileOpen, {QKeySequence(QStringLiteral("Ctrl+O"))}},
        {Cmd::Help, {QKeySequence(QStringLiteral("F1"))}},
        {Cmd::ContextHelp, {QKeySequence(QStringLiteral("Shift+F1"))}},
        {Cmd::NextPane, {QKeySequence(QStringLiteral("F6"))}},
        {Cmd::PrevPane, {QKeySequence(QStringLiteral("Shift+F6"))}},
    };
    // The full list of shortcuts is compared, so an extra key on a command fails as well as a
    // missing one.
    for (const auto& accel : accels)
        EXPECT_EQ(pFrame->GetCommand(accel.nId)->shortcuts(), accel.keys) << accel.nId;

    QAction* pStatus = pFrame->GetCommand(Cmd::ViewStatusBar);
    EXPECT_TRUE(pStatus->isChecked());
    // The bar starts visible and checked, so one trigger hides it. The bar and its check mark are
    // tested separately, as either could change without the other.
    pStatus->trigger();
    Idle();
    EXPECT_TRUE(pFrame->statusBar()->isHidden());
    EXPECT_FALSE(pStatus->isChecked());

    // The status bar is still hidden from the step above. currentMessage() returns the text all
    // the same, so this checks that the message was set, not that it can be seen.
    pFrame->OnGrabFailed(QStringLiteral("Could not write /x/y.bmp"));
    EXPECT_EQ(pFrame->statusBar()->currentMessage(), QStringLiteral("Could not write /x/y.bmp"));
}

TEST_F(ShellTest, CtrlNAndCtrlOWorkWhicheverMenuIsShown)
{
    theApp.RegisterDocTemplate();
    CMainFrame* pFrame = CreateFrame();
    pFrame->show();
    pFrame->activateWindow();
    // Window shortcuts are matched only in the active window, so no key may be sent before the
    // frame has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pFrame));
    // Each Ctrl+N goes to whatever has the focus: the frame at first, then the folder tree of
    // the library window it opened, while menu 130 is shown.
    for (int i = 1; i <= 3; ++i)
    {
        // focusWidget() is null when nothing has the focus, and a key click needs a widget, so the
        // frame stands in. It is asked again on each pass because the new window may have taken
        // the focus.
        QWidget* pFocus = QApplication::focusWidget() ? QApplication::focusWidget() : pFrame;
        QTest::keyClick(pFocus, Qt::Key_N, Qt::ControlModifier);
        Idle();
        EXPECT_EQ(pFrame->GetMDIArea()->subWindowList().size(), i);
        EXPECT_EQ(pFrame->GetShownMenu(), MenuId::Document);
    }
    // And from a floating pane, a window of its own.
    QDockWidget* pPreview = pFrame->GetPane(PaneId::Preview);
    // Floating turns the pane into a top-level window, so the key no longer arrives in the frame's
    // own window and the shortcut has to work from there too.
    pPreview->setFloating(true);
    pPreview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pPreview));
    QTest::keyClick(pPreview, Qt::Key_N, Qt::ControlModifier);
    Idle();
    // Three windows from the loop and one from the floating pane.
    EXPECT_EQ(pFrame->GetMDIArea()->subWindowList().size(), 4);
    pPreview->setFloating(false);
    pFrame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pFrame));

    // Ctrl+O asks for a file in both menu states.
    int nDialogs = 0;
    // The file dialog blocks inside the key press, so the function that dismisses it must be
    // queued before the key is sent. The timer then fires in the dialog's event loop, counts the
    // dialog and rejects it, which lets keyClick() return. If no file dialog is open at that
    // moment, nDialogs stays as it was.
    const auto pressCtrlO = [&]
    {
        QTimer::singleShot(
            0, pFrame,
            [&]
            {
                if (auto* pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                {
                    ++nDialogs;
                    pDialog->reject();
                }
            });
        QWidget* pFocus = QApplication::focusWidget() ? QApplication::focusWidget() : pFrame;
        QTest::keyClick(pFocus, Qt::Key_O, Qt::ControlModifier);
        Idle();
    };
    pressCtrlO();
    EXPECT_EQ(nDialogs, 1);
    // The list is read afresh on each pass, since every closed window drops out of it. Idle()
    // gives the closing time to finish; otherwise the same window could still be first.
    while (!pFrame->GetMDIArea()->subWindowList().isEmpty())
    {
        pFrame->GetMDIArea()->subWindowList().first()->close();
        Idle();
    }
    ASSERT_EQ(pFrame->GetShownMenu(), MenuId::NoDocument);
    // The offscreen platform gives the focus back to no window once a dialog has closed.
    pFrame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pFrame));
    pressCtrlO();
    // The count runs on from the first press, so 2 means one dialog in each menu state.
    EXPECT_EQ(nDialogs, 2);
}

TEST_F(ShellTest, WorkspaceIsRestoredAtTheNextStart)
{
    CMainFrame* pFrame = CreateFrame();
    pFrame->GetToolBar()->hide();
    pFrame->GetCommand(Cmd::ViewStatusBar)->trigger();
    // The next frame is created straight after this, without Idle(), so the workspace has to be
    // stored by the time close() returns.
    pFrame->close();
    CMainFrame* pNext = CreateFrame();
    EXPECT_TRUE(pNext->GetToolBar()->isHidden());
    EXPECT_TRUE(pNext->statusBar()->isHidden());
}

TEST_F(ShellTest, OpenDocumentsDropsAndReopening)
{
    CMainFrame* pFrame = CreateFrame();
    QTemporaryDir dir;
    const QString strA = WritePvo(dir, QStringLiteral("a.pvo"));
    const QString strB = WritePvo(dir, QStringLiteral("b.pvo"));
    const QString strText = WritePvo(dir, QStringLiteral("notes.txt"));

    // The file is empty, and opening it is still expected to succeed. OpenDocumentFile() reports
    // the outcome, true here and false for the missing file at the end.
    ASSERT_TRUE(pFrame->OpenDocumentFile(strA));
    EXPECT_EQ(pFrame->GetActiveLibraryWindow()->windowTitle(), QStringLiteral("a.pvo"));
    // The same file again brings its window forward instead of opening a second one.
    ASSERT_TRUE(pFrame->OpenDocumentFile(strA));
    EXPECT_EQ(pFrame->GetMDIArea()->subWindowList().size(), 1);

    // Of the two dropped files only b.pvo gets a window, taking the count from 1 to 2. The text
    // file beside it is passed over and does not spoil the drop.
    Drop(pFrame, {QUrl::fromLocalFile(strB), QUrl::fromLocalFile(strText)});
    EXPECT_EQ(pFrame->GetMDIArea()->subWindowList().size(), 2);
    EXPECT_EQ(pFrame->GetActiveLibraryWindow()->windowTitle(), QStringLiteral("b.pvo"));
    Drop(pFrame, {QUrl::fromLocalFile(strText)});
    EXPECT_EQ(pFrame->GetMDIArea()->subWindowList().size(), 2);

    EXPECT_FALSE(pFrame->OpenDocumentFile(dir.filePath(QStringLiteral("gone.pvo"))));
    // Exactly one message, and it names gone.pvo, so the two drops of notes.txt raised none.
    ASSERT_EQ(m_lstMessages.size(), 1);
    EXPECT_TRUE(m_lstMessages[0].contains(QStringLiteral("gone.pvo")));
    EXPECT_EQ(pFrame->GetMDIArea()->subWindowList().size(), 2);
}

TEST_F(ShellTest, NewDocumentsAreNumbered)
{
    CMainFrame* pFrame = CreateFrame();
    pFrame->OnFileNew();
    const QString strFirst = pFrame->GetActiveLibraryWindow()->windowTitle();
    pFrame->OnFileNew();
    const QString strSecond = pFrame->GetActiveLibraryWindow()->windowTitle();
    EXPECT_TRUE(strFirst.startsWith(QStringLiteral("Pictavo")));
    EXPECT_NE(strFirst, strSecond);
    // mid(7) skips the seven letters of "Pictavo": titles "Pictavo1" and "Pictavo2" give 1 and 2.
    // Only the step between them is fixed, not the first number.
    EXPECT_EQ(strSecond.mid(7).toInt(), strFirst.mid(7).toInt() + 1);
    EXPECT_TRUE(pFrame->GetActiveLibraryWindow()->isMaximized());
}

TEST_F(ShellTest, GrabWithoutLibraryWindowGoesToTheRootFolder)
{
    CMainFrame* pFrame = CreateFrame();
    // The clip is handed over with OnAddClip(). The list is expected to hold this very object, not
    // a copy, so the test must not delete it.
    auto* pClip = new CClipObj;
    pFrame->OnAddClip(pClip);
    ASSERT_EQ(g_SetObj.m_pRootNode->m_lstClips.GetCount(), 1);
    EXPECT_EQ(g_SetObj.m_pRootNode->m_lstClips.GetAtIndex<CClipObj>(0), pClip);
}

TEST_F(ShellTest, GrabGoesToTheActiveLibraryWindow)
{
    CMainFrame* pFrame = CreateFrame();
    QList<QPair<QMdiSubWindow*, CClipObj*>> received;
    // Replaces the template's clip handler with one that notes which window was given which clip.
    // The handler owns the clip it gets, so it deletes it, and returns true to report it as taken.
    theApp.GetDocTemplate().m_fnAddClip = [&received](QMdiSubWindow* pWindow, CClipObj* pClip)
    {
        received.append({pWindow, pClip});
        delete pClip;
        return true;
    };
    pFrame->OnFileNew();
    pFrame->OnFileNew();
    QMdiSubWindow* pSecond = pFrame->GetActiveLibraryWindow();
    // Also while another application has the focus: the current window still counts.
    pFrame->GetMDIArea()->setActiveSubWindow(nullptr);
    pFrame->GetMDIArea()->setActiveSubWindow(pSecond);
    auto* pClip = new CClipObj;
    pFrame->OnAddClip(pClip);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].first, pSecond);
    // Compares the address only. The handler has already deleted the clip, so received[0].second
    // must not be dereferenced.
    EXPECT_EQ(received[0].second, pClip);
    // The root folder is the fallback for a grab that no library window takes, so it stays empty
    // here.
    EXPECT_EQ(g_SetObj.m_pRootNode->m_lstClips.GetCount(), 0);
}

TEST_F(ShellTest, RealLibraryWindowFilesTheGrabInItsSelectedFolder)
{
    theApp.RegisterDocTemplate();
    CMainFrame* pFrame = CreateFrame();
    pFrame->OnFileNew();
    ASSERT_NE(pFrame->GetActiveLibraryWindow(), nullptr);
    auto* pClip = new CClipObj;
    pFrame->OnAddClip(pClip);
    // m_fnAddClip is not replaced in this case, so the registered template does the filing.
    // Nothing here picks a folder, and the grab is expected in the root folder and marked as
    // selected.
    ASSERT_EQ(g_SetObj.m_pRootNode->m_lstClips.GetCount(), 1);
    EXPECT_EQ(g_SetObj.m_pRootNode->m_lstClips.GetAtIndex<CClipObj>(0), pClip);
    EXPECT_TRUE(pClip->m_bSelected);
}

TEST_F(ShellTest, WindowsDialogActivatesAndClosesLibraryWindows)
{
    CMainFrame* pFrame = CreateFrame();
    for (int i = 0; i < 3; ++i)
        pFrame->OnFileNew();
    // Creation order makes windows[0] to windows[2] match rows 0 to 2 of the dialog. The list is
    // taken before any closing, so windows[0] and windows[2] must not be used once they are
    // closed.
    QList<QMdiSubWindow*> windows = pFrame->GetMDIArea()->subWindowList(QMdiArea::CreationOrder);
    {
        CWindowsDlg dlg(pFrame->GetMDIArea(), pFrame);
        QListWidget* pList = dlg.GetList();
        ASSERT_EQ(pList->count(), 3);
        // The dialog opens on the current window, the last one created. The selection is cleared
        // next so that only row 0 is acted on.
        EXPECT_EQ(pList->currentRow(), 2);
        pList->clearSelection();
        pList->item(0)->setSelected(true);
        dlg.OnActivate();
        EXPECT_EQ(pFrame->GetActiveLibraryWindow(), windows[0]);
    }
    // A second dialog builds its list anew. Two rows that are not neighbours are selected, which
    // shows that closing the first does not shift the second onto the wrong window.
    CWindowsDlg dlg(pFrame->GetMDIArea(), pFrame);
    QListWidget* pList = dlg.GetList();
    pList->clearSelection();
    pList->item(0)->setSelected(true);
    pList->item(2)->setSelected(true);
    dlg.OnCloseWindows();
    ASSERT_EQ(pList->count(), 1);
    EXPECT_EQ(pList->item(0)->text(), windows[1]->windowTitle());
    // The dialog's own list is already down to one row before this. The MDI area's list is checked
    // only after Idle(), when the closed windows have gone.
    Idle();
    EXPECT_EQ(pFrame->GetMDIArea()->subWindowList(), QList<QMdiSubWindow*>({windows[1]}));
}

TEST_F(ShellTest, CustomizeShowsAndHidesToolbars)
{
    CMainFrame* pFrame = CreateFrame();
    pFrame->show();
    CCustomizeDlg dlg(pFrame);
    QListWidget* pList = dlg.GetList();
    ASSERT_EQ(pList->count(), 1);
    EXPECT_EQ(pList->item(0)->text(), QStringLiteral("Standard"));
    EXPECT_EQ(pList->item(0)->checkState(), Qt::Checked);
    // Unticking acts at once, with no OK to press. The steps after it go the other way: the
    // toolbar is shown by its own action and the open dialog's tick has to follow.
    pList->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(pFrame->GetToolBar()->isHidden());
    pFrame->GetToolBar()->toggleViewAction()->trigger();
    EXPECT_FALSE(pFrame->GetToolBar()->isHidden());
    EXPECT_EQ(pList->item(0)->checkState(), Qt::Checked);
}

TEST_F(ShellTest, IdleRulesRunFromTheEventLoop)
{
    CMainFrame* pFrame = CreateFrame();
    pFrame->OnFileNew();
    QAction* pClose = pFrame->GetCommand(Cmd::FileClose);
    // Puts Close into a state that is wrong while a library window is open, so that only the idle
    // rules can set it right.
    pClose->setEnabled(false);
    QEventLoop loop;
    // A plain event loop of 50 ms takes the place of Idle() here, to show that the rules run
    // without help from the test.
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(pClose->isEnabled());
}

TEST_F(ShellTest, HelpPageShipsBesideTheProgram)
{
    // HelpPagePath() is static, so this case needs no frame. A missing page fails at the open,
    // with its path printed.
    QFile page(CMainFrame::HelpPagePath());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << qPrintable(page.fileName());
    EXPECT_TRUE(page.readAll().contains("<title>Pictavo Help</title>"));
}
