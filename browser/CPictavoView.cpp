/*
 * Draws the entries of one folder as a grid of thumbnails and handles their selection, scrolling
 * and deletion. Selection flags live in the entries and are shared by the views showing that
 * folder, while the focus index, grid measures and top row belong to each view. RecalcLayout
 * derives the grid from the viewport size and entry count; painting, hit testing and scrolling
 * rely on its numbers, so it must run after either changes. CLibraryNotifier carries changes to
 * other views, and stateChanged lets the owner refresh its commands.
 */
#include "CPictavoView.h"

#include "CClipObj.h"
#include "CLibraryNotifier.h"
#include "CNodeObj.h"
#include "CSetObj.h"
#include "CSystemInfo.h"
#include "CWaitCursor.h"
#include "ColorRef.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>

namespace
{
// Rectangles with exclusive right and bottom edges, as the cells and the band are measured.
bool Intersects(const QRect& a, const QRect& b)
{
    // Edges that only touch do not count: one rectangle ending at 10 and another starting there
    // give 10 < 10, false. A band without width or height therefore hits nothing.
    return std::max(a.left(), b.left()) < std::min(a.left() + a.width(), b.left() + b.width()) &&
           std::max(a.top(), b.top()) < std::min(a.top() + a.height(), b.top() + b.height());
}
} // namespace

CPictavoView::CPictavoView(QWidget* pParent)
    : QAbstractScrollArea(pParent), m_pFolder(g_SetObj.m_pRootNode),
      m_pClipList(&g_SetObj.m_pRootNode->m_lstClips)
{
    setObjectName(QStringLiteral("ThumbView"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the column count never flips with the bar appearing.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CPictavoView::OnScrollValueChanged);
    auto& notifier = CLibraryNotifier::Instance();
    connect(&notifier, &CLibraryNotifier::clipsChanged, this, &CPictavoView::OnClipsChanged);
    connect(&notifier, &CLibraryNotifier::selectionChanged, this,
            &CPictavoView::OnSelectionChanged);
    connect(&notifier, &CLibraryNotifier::folderRemoving, this, &CPictavoView::OnFolderRemoving);
    RecalcLayout();
}

int CPictavoView::GetClipCount() const
{
    return m_pClipList->GetCount();
}

CClipObj* CPictavoView::GetClip(int nIndex) const
{
    return m_pClipList->GetAtIndex<CClipObj>(nIndex);
}

int CPictavoView::GetScrollPos() const
{
    return verticalScrollBar()->value();
}

void CPictavoView::ShowFolder(CNodeObj* pFolder)
{
    CWaitCursor wait;
    // Runs while m_pClipList still points at the old folder, whose entries would otherwise keep
    // their selected flags.
    DeselectAll();
    m_pFolder = pFolder;
    m_pClipList = &pFolder->m_lstClips;

    // Only a file that is gone from a folder that is there is gone for good; a missing folder
    // is a drive or share that is not mounted now, and its entries wait for it.
    bool bPurged = false;
    POSITION pos = m_pClipList->GetHeadPosition();
    while (pos)
    {
        POSITION cur = pos;
        auto* pClip = m_pClipList->GetNextAs<CClipObj>(pos);
        pClip->m_bUnavailable = false;
        if (g_ExtSysInfo.IsExistFile(pClip->m_strPath))
            continue;
        if (QFileInfo(pClip->m_strPath).absoluteDir().exists())
        {
            m_pClipList->DeleteAt(cur);
            bPurged = true;
        }
        else
            pClip->m_bUnavailable = true;
    }

    m_nTopRow = 0;
    RecalcLayout();
    viewport()->update();
    // Announced only after the walk, because the handlers measure the same list.
    if (bPurged)
        CLibraryNotifier::Instance().ClipsChanged(pFolder);
    emit stateChanged();
}

void CPictavoView::SetSelected(CClipObj* pClip, int nIndex, bool bSelect)
{
    // Without this test, deselecting a folder with nothing selected would send a notification for
    // each entry.
    if ((pClip->m_bSelected != 0) == bSelect)
        return;
    pClip->m_bSelected = bSelect ? 1 : 0;
    viewport()->update(GetItemRect(nIndex));
    // Passing this lets OnSelectionChanged skip the sender, which has already marked the one
    // changed cell for repainting.
    CLibraryNotifier::Instance().SelectionChanged(m_pFolder, this);
    emit stateChanged();
}

// An index of -1 means every entry and, when selecting, leaves the focus on the first. Any other
// index outside the list changes no entry but still clears the focus, as does deselecting.
void CPictavoView::SelectItem(int nIndex, bool bSelect)
{
    m_nFocus = -1;
    const int nCount = GetClipCount();
    if (nIndex == -1)
    {
        int j = 0;
        for (POSITION pos = m_pClipList->GetHeadPosition(); pos; ++j)
            SetSelected(m_pClipList->GetNextAs<CClipObj>(pos), j, bSelect);
        if (bSelect && nCount > 0)
            m_nFocus = 0;
    }
    else if (nIndex >= 0 && nIndex < nCount)
    {
        SetSelected(GetClip(nIndex), nIndex, bSelect);
        if (bSelect)
            m_nFocus = nIndex;
    }
    emit stateChanged();
}

void CPictavoView::DeselectAll()
{
    // SelectItem(j, false) for every j in order, walked once.
    int j = 0;
    for (POSITION pos = m_pClipList->GetHeadPosition(); pos; ++j)
    {
        m_nFocus = -1;
        SetSelected(m_pClipList->GetNextAs<CClipObj>(pos), j, false);
    }
    emit stateChanged();
}

void CPictavoView::SelectAll()
{
    // SelectItem(j, true) for every j in order, walked once.
    int j = 0;
    // The focus follows the walk and ends on the last entry, index 2 of 3, whereas SelectItem(-1,
    // true) leaves it at 0.
    for (POSITION pos = m_pClipList->GetHeadPosition(); pos; ++j)
    {
        SetSelected(m_pClipList->GetNextAs<CClipObj>(pos), j, true);
        m_nFocus = j;
    }
    emit stateChanged();
}

int CPictavoView::GetSelectedCount() const
{
    int nSelected = 0;
    for (POSITION pos = m_pClipList->GetHeadPosition(); pos;)
        if (m_pClipList->GetNextAs<CClipObj>(pos)->m_bSelected)
            ++nSelected;
    return nSelected;
}

void CPictavoView::DeleteSelected()
{
    // What the user confirms is what is selected now: entries filed or selected while the box
    // is open are not part of it. Serials tell a listed entry from a new one at its address.
    CNodeObj* pFolder = m_pFolder;
    QSet<quint64> setListed;
    for (POSITION pos = m_pClipList->GetHeadPosition(); pos;)
        if (const auto* pClip = m_pClipList->GetNextAs<CClipObj>(pos); pClip->m_bSelected)
            setListed.insert(pClip->GetSerial());
    // True also means that pFolder still exists, though the view may show another folder by now;
    // hence the local pointer instead of m_pFolder below.
    if (!CLibraryNotifier::ConfirmDelete(this, pFolder))
        return;
    CMyList& lstClips = pFolder->m_lstClips;
    POSITION pos = lstClips.GetHeadPosition();
    while (pos)
    {
        POSITION cur = pos;
        auto* pClip = lstClips.GetNextAs<CClipObj>(pos);
        if (!setListed.contains(pClip->GetSerial()))
            continue;
        // The entry leaves the list before HasFile looks for the path, or the search would find
        // this very entry. If two selected entries name one file, the first pass keeps the file
        // and the second removes it.
        lstClips.RemoveAt(cur);
        const QString strPath = pClip->GetPath();
        // Another entry may name the same file; it goes with the last one.
        if (!g_SetObj.m_pRootNode->HasFile(strPath))
            QFile::remove(strPath);
        delete pClip;
    }
    if (pFolder == m_pFolder)
    {
        m_nFocus = -1;
        RecalcLayout();
        viewport()->update();
    }
    CLibraryNotifier::Instance().ClipsChanged(pFolder);
    emit stateChanged();
}

void CPictavoView::SetScrollPosQuietly(int nPos)
{
    // While the counter is above 0, OnScrollValueChanged leaves m_nTopRow alone; a counter rather
    // than a flag lets such stretches nest.
    ++m_nQuietScroll;
    verticalScrollBar()->setValue(nPos);
    --m_nQuietScroll;
}

void CPictavoView::RecalcLayout()
{
    const int nWidth = viewport()->width();
    const int nHeight = viewport()->height();
    // One gap stands at the left and each cell brings one more: with a gap of 10, a cell of 100
    // and a width of 450, say, 440 / 110 gives 4 columns. The minimum of 1 matters because the
    // count is used as a divisor.
    m_nColumns = std::max(1, (nWidth - m_nGapX) / (m_nGapX + m_nCellWidth));
    m_nVisibleRows = std::max(1, (nHeight - m_nGapY) / RowHeight);
    // Rounds up: 9 entries in 4 columns give (9 + 3) / 4 = 3 rows.
    m_nTotalRows = std::max(1, (GetClipCount() + m_nColumns - 1) / m_nColumns);
    // With 3 rows of which 2 are visible, a top row of 5 becomes 1; when the rows all fit with
    // room to spare, the negative difference becomes 0.
    m_nTopRow = std::max(0, std::min(m_nTotalRows - m_nVisibleRows, m_nTopRow));

    // The visible row count is added as pixels, not rows: it keeps a little room below.
    m_nTotalHeightPx = m_nTotalRows * RowHeight + m_nVisibleRows;
    QScrollBar* pBar = verticalScrollBar();
    // setRange can itself change the bar's value, which would overwrite m_nTopRow before it is
    // used below.
    ++m_nQuietScroll;
    pBar->setRange(0, std::max(0, m_nTotalHeightPx - nHeight));
    pBar->setPageStep(m_nVisibleRows * RowHeight);
    pBar->setSingleStep(RowHeight);
    pBar->setValue(m_nTopRow * RowHeight);
    --m_nQuietScroll;
}

void CPictavoView::ScrollToItem(int nIndex)
{
    if (m_nColumns < 1)
        RecalcLayout();
    // Scrolls by whole pages: with 4 columns and 3 visible rows, index 17 lies in row 4, and 4 / 3
    // * 3 puts row 3 at the top.
    const int nRow = ((nIndex / m_nColumns) / m_nVisibleRows) * m_nVisibleRows;
    m_nTopRow = nRow;
    SetScrollPosQuietly(nRow * RowHeight);
    viewport()->update();
}

QRect CPictavoView::GetItemRect(int nIndex) const
{
    const int nColumns = std::max(1, m_nColumns);
    const int nCol = nIndex % nColumns;
    const int nRow = nIndex / nColumns;
    // Viewport coordinates, so the top is negative for rows scrolled out above. Index 6 in 4
    // columns is column 2 of row 1; with a gap of 10 and a cell of 100, its left edge is 110 * 2 +
    // 10 = 230.
    const int nLeft = (m_nGapX + m_nCellWidth) * nCol + m_nGapX;
    const int nTop = nRow * RowHeight + m_nGapY - GetScrollPos();
    return QRect(nLeft, nTop, m_nCellWidth, m_nCellHeight);
}

int CPictavoView::HitTest(const QPoint& pt) const
{
    // Cells do not overlap, so the first cell holding the point is found by arithmetic.
    const int x = pt.x() - m_nGapX;
    const int y = pt.y() + GetScrollPos() - m_nGapY;
    // Tested before dividing because integer division rounds toward zero: -5 / 110 is 0, so a
    // point in the margin would count as the first column.
    if (x < 0 || y < 0)
        return -1;
    const int nCol = x / (m_nGapX + m_nCellWidth);
    const int nRow = y / RowHeight;
    // The remainders reject points in the gaps: with cells of 100 and gaps of 10, x = 105 leaves
    // 105. The column test rejects the strip right of the last column, which would otherwise yield
    // an entry of the next row.
    if (nCol >= m_nColumns || x % (m_nGapX + m_nCellWidth) >= m_nCellWidth ||
        y % RowHeight >= m_nCellHeight)
        return -1;
    const int nIndex = nRow * m_nColumns + nCol;
    return nIndex < GetClipCount() ? nIndex : -1;
}

void CPictavoView::paintEvent(QPaintEvent* pEvent)
{
    QPainter dc(viewport());
    const QRect rcPaint = pEvent->rect();
    dc.fillRect(rcPaint, ColorFromRef(g_SetObj.m_clrBack));

    // Only the rows crossing the repaint area are walked, so the cost follows the area shown,
    // not the folder's size. The cells draw over the background filled above.
    const int nPos = GetScrollPos();
    const int nFirstRow = std::max(0, (rcPaint.top() + nPos - m_nGapY) / RowHeight);
    const int nLastRow = std::max(0, (rcPaint.bottom() + nPos - m_nGapY) / RowHeight);
    int nIndex = nFirstRow * m_nColumns;
    // The last row is included, hence the + 1: rows 2 to 3 of 4 columns with 14 entries start at
    // index 8 and stop before min(14, 16) = 14.
    const int nEnd = std::min(GetClipCount(), (nLastRow + 1) * m_nColumns);
    POSITION pos = nIndex < nEnd ? m_pClipList->FindIndex(nIndex) : nullptr;
    for (; pos && nIndex < nEnd; ++nIndex)
    {
        const auto* pClip = m_pClipList->GetNextAs<CClipObj>(pos);
        const QRect rc = GetItemRect(nIndex);
        if (Intersects(rc, rcPaint))
            pClip->Draw(&dc, rc);
    }

    if (m_bBanding)
    {
        QPen pen(Qt::black, 1, Qt::DotLine);
        pen.setCosmetic(true);
        dc.setPen(pen);
        dc.setBrush(Qt::NoBrush);
        dc.drawLine(m_ptBandStart, QPoint(m_ptBandStart.x(), m_ptBandEnd.y()));
        dc.drawLine(QPoint(m_ptBandStart.x(), m_ptBandEnd.y()), m_ptBandEnd);
        dc.drawLine(m_ptBandEnd, QPoint(m_ptBandEnd.x(), m_ptBandStart.y()));
        dc.drawLine(QPoint(m_ptBandEnd.x(), m_ptBandStart.y()), m_ptBandStart);
    }
}

void CPictavoView::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    RecalcLayout();
    viewport()->update();
}

QRect CPictavoView::BandRect() const
{
    // A drag may run in any direction: from (50, 80) to (20, 30) it gives the corner (20, 30) and
    // a size of 30 by 50. That covers x from 20 to 49, while a dotted line is drawn at 50, which
    // is why UpdateBand widens the area.
    return QRect(QPoint(std::min(m_ptBandStart.x(), m_ptBandEnd.x()),
                        std::min(m_ptBandStart.y(), m_ptBandEnd.y())),
                 QSize(std::abs(m_ptBandEnd.x() - m_ptBandStart.x()),
                       std::abs(m_ptBandEnd.y() - m_ptBandStart.y())));
}

void CPictavoView::UpdateBand()
{
    // The dotted lines sit on the band's edges, the right and bottom ones included.
    viewport()->update(BandRect().adjusted(-1, -1, 2, 2));
}

void CPictavoView::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    if (GetClipCount() == 0)
    {
        m_nFocus = -1;
        emit stateChanged();
        return;
    }
    const QPoint pt = pEvent->position().toPoint();
    const int nIndex = HitTest(pt);
    m_bBanding = false;
    // HitTest's -1 for a miss is SelectItem's value for all entries, so a Shift-click on empty
    // space selects the whole folder.
    if (pEvent->modifiers() & Qt::ShiftModifier)
        SelectItem(nIndex, true);
    else
    {
        DeselectAll();
        if (nIndex != -1)
            SelectItem(nIndex, true);
        else
        {
            m_ptBandStart = m_ptBandEnd = pt;
            m_bBanding = true;
        }
    }
}

void CPictavoView::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_bBanding)
        return;
    // The band is marked for repainting in its old place here and in its new place after the loop,
    // so that no dotted lines stay behind.
    UpdateBand();
    m_ptBandEnd = pEvent->position().toPoint();
    const QRect rcBand = BandRect();
    int i = 0;
    for (POSITION pos = m_pClipList->GetHeadPosition(); pos; ++i)
    {
        const auto* pClip = m_pClipList->GetNextAs<CClipObj>(pos);
        const bool bHit = Intersects(GetItemRect(i), rcBand);
        // SelectItem also moves the focus and emits stateChanged, so it is called just for entries
        // whose state has to change.
        if (bHit && !pClip->m_bSelected)
            SelectItem(i, true);
        else if (!bHit && pClip->m_bSelected)
            SelectItem(i, false);
    }
    UpdateBand();
}

void CPictavoView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    if (m_bBanding)
    {
        // The update is only queued; by the time it is painted the flag is false and the band is
        // no longer drawn.
        UpdateBand();
        m_bBanding = false;
    }
}

void CPictavoView::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    if (m_bBanding)
        UpdateBand();
    m_bBanding = false;
    CWaitCursor wait;
    emit previewRequested();
}

void CPictavoView::wheelEvent(QWheelEvent* pEvent)
{
    // An own step of 10 pixels per whole notch, then the standard scrolling on top of it.
    // Neither records the top row, so the next layout returns to the row last recorded.
    const int nDelta = qint16(pEvent->angleDelta().y());
    // A delta of 120 gives 10 pixels up, -240 gives 20 down, and a partial notch such as 60 gives
    // 0.
    const int nStep = (nDelta / 120) * 10;
    const int nNewPos = GetScrollPos() - nStep;
    const int nMin = 0;
    const int nMax = m_nTotalHeightPx - 1;
    // The own step is dropped, not shortened, when it would reach either end.
    if (viewport()->height() + nNewPos < nMax && nNewPos > nMin)
    {
        SetScrollPosQuietly(nNewPos);
        viewport()->update();
    }
    ++m_nQuietScroll;
    QAbstractScrollArea::wheelEvent(pEvent);
    --m_nQuietScroll;
}

void CPictavoView::scrollContentsBy(int, int)
{
    // Cells are placed from the bar's value when painted, so a repaint is all that a scroll needs,
    // quiet ones included.
    viewport()->update();
}

void CPictavoView::OnScrollValueChanged(int nValue)
{
    // Rounds down to a whole row, so the next layout moves back to the start of that row.
    if (m_nQuietScroll == 0)
        m_nTopRow = nValue / RowHeight;
}

void CPictavoView::MoveFocus(int nIndex, bool bExtend)
{
    const int nCount = GetClipCount();
    if (nCount == 0)
        return;
    // Clamping also keeps -1 away from SelectItem, where it would select everything. Left from
    // index 0 stays at 0, and Down from 8 among 10 entries in 4 columns gives 12, cut to 9.
    nIndex = std::clamp(nIndex, 0, nCount - 1);
    if (!bExtend)
        DeselectAll();
    SelectItem(nIndex, true);
    const QRect rc = GetItemRect(nIndex);
    if (rc.top() < 0 || rc.top() + rc.height() > viewport()->height())
        ScrollToItem(nIndex);
}

void CPictavoView::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->matches(QKeySequence::SelectAll))
    {
        SelectAll();
        return;
    }
    // Shift keeps the existing selection and adds just the target entry, not those jumped over.
    const bool bExtend = pEvent->modifiers() & Qt::ShiftModifier;
    const int nFocus = m_nFocus;
    const int nPage = m_nColumns * m_nVisibleRows;
    switch (pEvent->key())
    {
    case Qt::Key_Delete:
        emit deleteRequested();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit previewRequested();
        return;
    case Qt::Key_Left:
        MoveFocus(nFocus < 0 ? 0 : nFocus - 1, bExtend);
        return;
    case Qt::Key_Right:
        MoveFocus(nFocus + 1, bExtend);
        return;
    case Qt::Key_Up:
        MoveFocus(nFocus < 0 ? 0 : nFocus - m_nColumns, bExtend);
        return;
    case Qt::Key_Down:
        MoveFocus(nFocus < 0 ? 0 : nFocus + m_nColumns, bExtend);
        return;
    case Qt::Key_PageUp:
        MoveFocus(nFocus < 0 ? 0 : nFocus - nPage, bExtend);
        return;
    case Qt::Key_PageDown:
        MoveFocus(nFocus < 0 ? 0 : nFocus + nPage, bExtend);
        return;
    case Qt::Key_Home:
        MoveFocus(0, bExtend);
        return;
    case Qt::Key_End:
        MoveFocus(GetClipCount() - 1, bExtend);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(pEvent);
    }
}

void CPictavoView::OnClipsChanged(CNodeObj* pFolder)
{
    if (pFolder != m_pFolder)
        return;
    // Another window may have removed the focused entry or put another in its place.
    if (m_nFocus >= GetClipCount() || (m_nFocus >= 0 && !GetClip(m_nFocus)->m_bSelected))
        m_nFocus = -1;
    RecalcLayout();
    viewport()->update();
    emit stateChanged();
}

void CPictavoView::OnSelectionChanged(CNodeObj* pFolder, const QObject* pSource)
{
    // The signal names the folder but not the entry, so the whole viewport is repainted.
    if (pFolder == m_pFolder && pSource != this)
        viewport()->update();
}

// Relies on folderRemoving arriving before the deletion, as ShowFolder first deselects the old
// folder's entries. The parent is not null because RemoveFolder ignores the root.
void CPictavoView::OnFolderRemoving(CNodeObj* pFolder)
{
    // A view inside a library window has already left with its tree; a view on its own
    // moves to the parent so it never shows a destroyed folder.
    if (CLibraryNotifier::IsInSubtree(m_pFolder, pFolder))
        ShowFolder(pFolder->m_pParent);
}
