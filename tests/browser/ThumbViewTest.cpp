// The thumbnail view on its own: layout, mouse selection, scrolling, deletion and the purge.
#include "BrowserFixture.h"

#include <QFileInfo>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>

namespace
{
// Gives a point in viewport coordinates for the present scroll position, so it has to be worked
// out again after the view has scrolled.
QPoint CellCentre(const CPictavoView& view, int nIndex)
{
    return view.GetItemRect(nIndex).center();
}

// Sends one wheel event of nDelta eighths of a degree; a whole notch is 120, and a positive value
// scrolls towards the top. The pixel delta is left null, so the view has just the angle to go by.
void Wheel(CPictavoView& view, int nDelta)
{
    const QPointF pt(50, 50);
    QWheelEvent ev(pt, view.viewport()->mapToGlobal(pt), QPoint(), QPoint(0, nDelta), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &ev);
}
} // namespace

TEST_F(BrowserTest, LayoutColumnsFollowTheWidth)
{
    FillFolder(g_SetObj.m_pRootNode, 5);
    CPictavoView view;
    view.show();
    view.ShowFolder(g_SetObj.m_pRootNode);
    struct Case
    {
        int nWidth, nHeight, nColumns, nVisibleRows, nTotalRows;
    };
    // Cells are 96 pixels wide and 106 apart, after a margin of 10. Three need 10 + 3 * 106 = 328,
    // so 327 drops to 2 columns. A view too small for one cell still counts 1 column and 1 row.
    // Total rows round up: 5 entries in 2 columns make 3 rows.
    for (const Case& c : {Case{327, 240, 2, 2, 3}, Case{328, 240, 3, 2, 2}, Case{50, 50, 1, 1, 5},
                          Case{700, 119, 6, 1, 1}})
    {
        SetViewportSize(&view, c.nWidth, c.nHeight);
        EXPECT_EQ(view.GetColumns(), c.nColumns) << c.nWidth;
        EXPECT_EQ(view.GetVisibleRows(), c.nVisibleRows) << c.nHeight;
        EXPECT_EQ(view.GetTotalRows(), c.nTotalRows) << c.nWidth;
    }
    SetViewportSize(&view, 328, 240);
    // Entry 4 in 3 columns is row 1, column 1: x = 10 + 106 = 116 and y = 10 + 110 = 120.
    EXPECT_EQ(view.GetItemRect(4), QRect(116, 120, 96, 100));
    // Right and bottom edges belong to the gap, not the cell.
    EXPECT_EQ(view.HitTest(QPoint(116, 120)), 4);
    // The last pixel inside: 116 + 96 - 1 = 211 and 120 + 100 - 1 = 219. The next two checks step
    // over each edge.
    EXPECT_EQ(view.HitTest(QPoint(211, 219)), 4);
    EXPECT_EQ(view.HitTest(QPoint(212, 150)), -1);
    EXPECT_EQ(view.HitTest(QPoint(150, 220)), -1);
    // With 5 entries the last index is 4. The point is on the left edge of where entry 5 would be,
    // at 10 + 2 * 106 = 222, so the hit test must also look at the entry count.
    EXPECT_EQ(view.HitTest(QPoint(222, 130)), -1) << "cell 5 does not exist";
    EXPECT_EQ(view.HitTest(QPoint(5, 5)), -1);
}

TEST_F(BrowserTest, EmptyFolderHasOneRowAndAClickOnlyClearsTheFocus)
{
    CPictavoView view;
    view.show();
    SetViewportSize(&view, 400, 300);
    view.ShowFolder(g_SetObj.m_pRootNode);
    // The row count does not fall to 0 for an empty folder.
    EXPECT_EQ(view.GetTotalRows(), 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(view.GetFocus(), -1);
    // The press is sent alone because a release ends any band, and a full click could not show
    // whether one had begun.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(view.IsBanding()) << "no band over an empty folder";
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

TEST_F(BrowserTest, ClicksSelectAndSetTheFocus)
{
    FillFolder(g_SetObj.m_pRootNode, 7);
    CPictavoView view;
    view.show();
    // Three columns and room for all three rows: the last cell ends at 10 + 2 * 110 + 100 = 330,
    // within the 400 pixels, so no click needs scrolling.
    SetViewportSize(&view, 328, 400);
    view.ShowFolder(g_SetObj.m_pRootNode);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(view, 2));
    EXPECT_EQ(SelectedIndexes(view), QList<int>({2}));
    EXPECT_EQ(view.GetFocus(), 2);
    // Shift adds the one clicked entry and does not select the range between: 3 and 4 stay out.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(view, 5));
    EXPECT_EQ(SelectedIndexes(view), QList<int>({2, 5}));
    EXPECT_EQ(view.GetFocus(), 5);
    // Entry 5 is already selected along with 2, so the click has to drop the others and not merely
    // leave a selected entry alone.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(view, 5));
    EXPECT_EQ(SelectedIndexes(view), QList<int>({5})) << "a plain click keeps one";

    // Shift on the background selects everything, the first entry becoming the focus.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
    EXPECT_EQ(view.GetSelectedCount(), 7);
    EXPECT_EQ(view.GetFocus(), 0);
    EXPECT_FALSE(view.IsBanding());

    // A plain click on the background deselects all and starts a band.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(view.GetSelectedCount(), 0);
    EXPECT_EQ(view.GetFocus(), -1);
    EXPECT_TRUE(view.IsBanding());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(view.IsBanding());
}

TEST_F(BrowserTest, BandSelectsWhatItCrossesAndKeepsTheLastDeselection)
{
    FillFolder(g_SetObj.m_pRootNode, 10);
    CPictavoView view;
    view.show();
    SetViewportSize(&view, 700, 400); // 6 columns: cells 0-5 form row 0
    view.ShowFolder(g_SetObj.m_pRootNode);
    ASSERT_EQ(view.GetColumns(), 6);

    QWidget* pPort = view.viewport();
    // The point is in the margin before the first cell, since a band starts on the background and
    // not on an entry.
    QTest::mousePress(pPort, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The band now reaches the middle of row 0. Row 1 begins at y = 120, so entries 6 to 9 are not
    // touched.
    QTest::mouseMove(pPort, CellCentre(view, 5));
    EXPECT_EQ(SelectedIndexes(view), QList<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(view.GetFocus(), 5);
    // Pulling the band back deselects 4 and 5. As with any deselection, that drops the focus,
    // although four entries are still selected.
    QTest::mouseMove(pPort, CellCentre(view, 3));
    EXPECT_EQ(SelectedIndexes(view), QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(view.GetFocus(), -1) << "the last change was a deselection";

    // The band is painted by the view: a black dotted line along its top edge.
    QImage shot = pPort->grab().toImage();
    // The band was started at y = 5 and drawn downwards, so its top edge lies on this line, above
    // the first row of cells.
    const int y = 5;
    int nBlack = 0;
    for (int x = 6; x < CellCentre(view, 3).x(); ++x)
        nBlack += shot.pixelColor(x, y) == Qt::black;
    // The centre of cell 3 is at x = 375, so 369 pixels are looked at. More than 10 black ones
    // show there is a line, and fewer than all of them that it has gaps.
    EXPECT_GT(nBlack, 10);
    EXPECT_LT(nBlack, CellCentre(view, 3).x() - 6) << "dotted, not solid";

    QTest::mouseRelease(pPort, Qt::LeftButton, Qt::NoModifier, CellCentre(view, 3));
    EXPECT_FALSE(view.IsBanding());
    EXPECT_EQ(SelectedIndexes(view), QList<int>({0, 1, 2, 3})) << "release keeps the selection";
    shot = pPort->grab().toImage();
    EXPECT_NE(shot.pixelColor(20, y), QColor(Qt::black)) << "band erased";
}

TEST_F(BrowserTest, SelectItemFocusRules)
{
    FillFolder(g_SetObj.m_pRootNode, 7);
    CPictavoView view;
    view.show();
    view.ShowFolder(g_SetObj.m_pRootNode);
    view.SelectAll();
    EXPECT_EQ(view.GetSelectedCount(), 7);
    EXPECT_EQ(view.GetFocus(), 6);
    // Entry 3 is not the one with the focus, yet the focus on 6 is lost all the same.
    view.SelectItem(3, false);
    EXPECT_EQ(view.GetFocus(), -1) << "any deselecting call drops the focus";
    view.SelectItem(2, true);
    EXPECT_EQ(view.GetFocus(), 2);
    // The indexes run from 0 to 6, so 7 is one past the end; the call clears the focus and does
    // not keep the old one.
    view.SelectItem(7, true);
    EXPECT_EQ(view.GetFocus(), -1) << "out of range";
    // -1 does not count as out of range. It puts the focus on the first entry, as Shift on the
    // background does, while SelectAll puts it on the last.
    view.SelectItem(-1, true);
    EXPECT_EQ(view.GetFocus(), 0);
    view.DeselectAll();
    EXPECT_EQ(view.GetSelectedCount(), 0);
    EXPECT_EQ(view.GetFocus(), -1);
}

TEST_F(BrowserTest, WheelTakesItsOwnStepOnlyForWholeNotches)
{
    FillFolder(g_SetObj.m_pRootNode, 30); // 3 columns: 10 rows
    // The expected positions below are worked out for 3 lines a notch, so another system setting
    // must stop the test here.
    ASSERT_EQ(QApplication::wheelScrollLines(), 3);
    struct Case
    {
        int nDelta, nOwnStep;
    };
    // The view adds 10 pixels of its own to the standard step for a whole notch in either
    // direction, and nothing for half a notch.
    for (const Case& c : {Case{120, 10}, Case{60, 0}, Case{-120, -10}})
    {
        // Each case gets a new view, so that all of them start from the same position and no wheel
        // movement carries over.
        CPictavoView view;
        view.show();
        SetViewportSize(&view, 328, 240);
        view.ShowFolder(g_SetObj.m_pRootNode);
        const int nPage = view.GetVisibleRows() * CPictavoView::RowHeight;
        view.verticalScrollBar()->setValue(330);
        ASSERT_EQ(view.GetTopRow(), 3);
        // The standard step: the wheel lines of 110 pixels, at most a page.
        const int nStandard = std::min(3 * 110 * std::abs(c.nDelta) / 120, nPage);
        // The three cases come to 330 - 10 - 220 = 100, 330 - 165 = 165 and 330 + 10 + 220 = 560.
        const int nExpected = 330 - c.nOwnStep - (c.nDelta > 0 ? nStandard : -nStandard);
        Wheel(view, c.nDelta);
        EXPECT_EQ(view.GetScrollPos(), nExpected) << c.nDelta;
        EXPECT_EQ(view.GetTopRow(), 3) << "the wheel records no row";
    }
}

TEST_F(BrowserTest, ResizeReturnsToTheRowOfTheScrollBar)
{
    FillFolder(g_SetObj.m_pRootNode, 30);
    CPictavoView view;
    view.show();
    SetViewportSize(&view, 328, 240);
    view.ShowFolder(g_SetObj.m_pRootNode);
    // 440 is 4 * 110, the top of row 4. Moving the scroll bar records that row; the wheel step
    // after it moves the picture but not the record.
    view.verticalScrollBar()->setValue(440);
    EXPECT_EQ(view.GetTopRow(), 4);
    Wheel(view, -120);
    EXPECT_NE(view.GetScrollPos(), 440);
    // 10 more pixels of height do not make room for another row, so the return to 440 comes from
    // the recorded row alone.
    SetViewportSize(&view, 328, 250);
    EXPECT_EQ(view.GetScrollPos(), 440);
    EXPECT_EQ(view.GetTopRow(), 4);

    view.ScrollToItem(20); // row 6, page of rows 6-7
    EXPECT_EQ(view.GetTopRow(), 6);
    Wheel(view, 120);
    SetViewportSize(&view, 328, 240);
    // The recorded row is now 6, set by ScrollToItem, and 6 * 110 = 660.
    EXPECT_EQ(view.GetScrollPos(), 660);

    // Another folder starts at its first row.
    CNodeObj* pOther = MakeFolder(g_SetObj.m_pRootNode, QStringLiteral("Other"));
    FillFolder(pOther, 30, QStringLiteral("other"));
    view.ShowFolder(pOther);
    EXPECT_EQ(view.GetTopRow(), 0);
    EXPECT_EQ(view.GetScrollPos(), 0);
}

TEST_F(BrowserTest, SharedFileGoesWithTheLastEntry)
{
    CNodeObj* pRoot = g_SetObj.m_pRootNode;
    const QString strA = MakeFile(QStringLiteral("a"));
    const QString strB = MakeFile(QStringLiteral("b"));
    const QString strC = MakeFile(QStringLiteral("c"));
    // The order gives the indexes used below: a1 is 0, a2 is 1, b1 is 2 and c1 is 3. The file of
    // b1 has its second entry in another folder.
    pRoot->m_lstClips.AddTail(MakeClip(QStringLiteral("a1"), strA));
    pRoot->m_lstClips.AddTail(MakeClip(QStringLiteral("a2"), strA));
    pRoot->m_lstClips.AddTail(MakeClip(QStringLiteral("b1"), strB));
    pRoot->m_lstClips.AddTail(MakeClip(QStringLiteral("c1"), strC));
    CNodeObj* pOther = MakeFolder(pRoot, QStringLiteral("Other"));
    pOther->m_lstClips.AddTail(MakeClip(QStringLiteral("b2"), strB));

    CPictavoView view;
    view.show();
    view.ShowFolder(pRoot);
    view.SelectItem(0, true);
    m_bAnswerYes = false;
    view.DeleteSelected();
    EXPECT_EQ(view.GetClipCount(), 4) << "No changes nothing";

    m_bAnswerYes = true;
    // Nothing is selected anew: the answer No must have left the selection as it was, or this call
    // would find nothing to delete.
    view.DeleteSelected();
    EXPECT_EQ(view.GetClipCount(), 3);
    EXPECT_TRUE(QFileInfo::exists(strA)) << "a2 still names the file";
    EXPECT_EQ(view.GetFocus(), -1);

    // With a1 gone the rest moved up one place, so a2 is now 0 and b1 is 1.
    view.SelectItem(0, true); // a2
    view.SelectItem(1, true); // b1
    view.DeleteSelected();
    EXPECT_FALSE(QFileInfo::exists(strA)) << "deleted with its last entry";
    EXPECT_TRUE(QFileInfo::exists(strB)) << "b2 in another folder still names it";
    EXPECT_TRUE(QFileInfo::exists(strC));
    ASSERT_EQ(view.GetClipCount(), 1);
    EXPECT_EQ(view.GetClip(0)->GetName(), QStringLiteral("c1"));
    EXPECT_EQ(m_lstAsked.value(0),
              QStringLiteral("The image files will be deleted.\nAre you sure?"));
}

// Entries whose file is gone from a folder that is there are dropped; those whose folder is
// missing too (a drive not mounted) are kept and drawn unavailable until it is back.
TEST_F(BrowserTest, ShowFolderPurgesEntriesWhoseFilesAreGone)
{
    CNodeObj* pFolder = MakeFolder(g_SetObj.m_pRootNode, QStringLiteral("Trips"));
    FillFolder(pFolder, 4);
    QFile::remove(pFolder->m_lstClips.GetAtIndex<CClipObj>(1)->m_strPath);
    QFile::remove(pFolder->m_lstClips.GetAtIndex<CClipObj>(3)->m_strPath);
    const QString strDrive = QDir(m_strDir).filePath(QStringLiteral("drive"));
    ASSERT_TRUE(QDir().mkpath(strDrive));
    const QString strOnDrive = strDrive + QStringLiteral("/away.png");
    // The copy gives the entry a real file to begin with, so what goes missing later is the whole
    // folder and not just the file.
    ASSERT_TRUE(QFile::copy(pFolder->m_lstClips.GetAtIndex<CClipObj>(0)->m_strPath, strOnDrive));
    pFolder->m_lstClips.AddTail(MakeClip(QStringLiteral("away"), strOnDrive));
    // Renaming the directory plays the part of unmounting: the file and its folder are both gone
    // from the path that the entry names.
    ASSERT_TRUE(QFile::rename(strDrive, strDrive + QStringLiteral(".unmounted")));

    CPictavoView view;
    view.show();
    SetViewportSize(&view, 328, 240);
    view.ShowFolder(pFolder);
    // 4 entries less the two whose files were removed, plus the one on the drive, make 3.
    ASSERT_EQ(pFolder->m_lstClips.GetCount(), 3);
    EXPECT_EQ(view.GetClip(0)->GetName(), QStringLiteral("clip_0"));
    EXPECT_EQ(view.GetClip(1)->GetName(), QStringLiteral("clip_2"));
    EXPECT_EQ(view.GetClip(2)->GetName(), QStringLiteral("away"));
    EXPECT_FALSE(view.GetClip(0)->m_bUnavailable);
    EXPECT_TRUE(view.GetClip(2)->m_bUnavailable);
    EXPECT_TRUE(m_lstAsked.isEmpty()) << "silently";
    // The unavailable cell's picture is veiled; the others show their thumbnail as it is.
    const QImage shown = view.viewport()->grab().toImage();
    // Reads one pixel inside the thumbnail at a fixed offset from the cell's corner. The mask
    // takes off the alpha byte so that just the colours are compared.
    const auto PictureAt = [&](int nIndex)
    { return shown.pixel(view.GetItemRect(nIndex).topLeft() + QPoint(16, 61)) & 0xFFFFFF; };
    // Works out the plain colour expected of a thumbnail from the entry's name. It has to follow
    // the formula used to make the test pictures, and the check on clip_2 shows that it does.
    const auto ThumbColour = [](const char* pszName)
    {
        return QColor::fromHsv(int(qHash(QString::fromUtf8(pszName)) % 360), 200, 200).rgb() &
               0xFFFFFF;
    };
    EXPECT_EQ(PictureAt(1), ThumbColour("clip_2"));
    EXPECT_NE(PictureAt(2), ThumbColour("away"));

    ASSERT_TRUE(QFile::rename(strDrive + QStringLiteral(".unmounted"), strDrive));
    // The folder has to be shown again, because that is when the entries are checked against the
    // disk and the mark is taken off.
    view.ShowFolder(pFolder);
    ASSERT_EQ(pFolder->m_lstClips.GetCount(), 3);
    EXPECT_FALSE(view.GetClip(2)->m_bUnavailable) << "the drive is back";
}

TEST_F(BrowserTest, KeyboardMovesTheFocusAndSelectsAll)
{
    FillFolder(g_SetObj.m_pRootNode, 20);
    CPictavoView view;
    view.show();
    SetViewportSize(&view, 328, 240);
    view.ShowFolder(g_SetObj.m_pRootNode);
    view.setFocus();
    // Without a focus the first arrow key goes to entry 0 and does not step on from it.
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.GetFocus(), 0);
    QTest::keyClick(&view, Qt::Key_Right);
    // Right leads from 0 to 1, and Down adds the 3 columns: 1 + 3 = 4.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.GetFocus(), 4);
    EXPECT_EQ(SelectedIndexes(view), QList<int>({4}));
    // Shift keeps entry 4 selected and adds 4 + 3 = 7. That is in row 2, below the two visible
    // rows 0 and 1, so the view must scroll.
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIndexes(view), QList<int>({4, 7}));
    EXPECT_EQ(view.GetTopRow(), 2) << "row 2 scrolled into view";
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.GetFocus(), 19);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.GetSelectedCount(), 20);
    EXPECT_EQ(view.GetFocus(), 19);
}
