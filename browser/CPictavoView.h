#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>

class CClipObj;
class CMyList;
class CNodeObj;

// The thumbnail view: the shown folder's entries as a grid of 96 x 100 cells, scrolled
// vertically. Holds no entries of its own; selection lives in each entry's m_bSelected.
// User-interface thread only.
class CPictavoView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CPictavoView(QWidget* pParent = nullptr);

    // Deselects the old folder, purges entries whose files are gone, shows F from row 0.
    void ShowFolder(CNodeObj* pFolder);
    // Index -1 applies to every entry. Every call first drops the focus; selecting sets it.
    void SelectItem(int nIndex, bool bSelect);
    void DeselectAll();
    // SelectItem(i, true) for every index in order: the focus ends on the last entry.
    void SelectAll();
    int GetSelectedCount() const;
    // Asks first; a file that another entry of the library still names is kept.
    void DeleteSelected();

    void RecalcLayout();
    void ScrollToItem(int nIndex);
    // The cell of entry nIndex in viewport coordinates at the current scroll position.
    QRect GetItemRect(int nIndex) const;
    // Index of the cell holding the viewport point, -1 for none.
    int HitTest(const QPoint& pt) const;

    CNodeObj* GetFolder() const { return m_pFolder; }
    const CMyList* GetClipList() const { return m_pClipList; }
    int GetClipCount() const;
    CClipObj* GetClip(int nIndex) const;
    int GetFocus() const { return m_nFocus; }
    int GetColumns() const { return m_nColumns; }
    int GetVisibleRows() const { return m_nVisibleRows; }
    int GetTotalRows() const { return m_nTotalRows; }
    int GetTopRow() const { return m_nTopRow; }
    int GetScrollPos() const;
    bool IsBanding() const { return m_bBanding; }

    static constexpr int RowHeight = 110;

signals:
    // A double click or Enter asks the library window to preview the focused entry.
    void previewRequested();
    // Delete key: the library window runs Delete Images.
    void deleteRequested();
    // Selection or list changed; the window re-evaluates its command states.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void scrollContentsBy(int nDx, int nDy) override;

private:
    void OnScrollValueChanged(int nValue);
    void OnClipsChanged(CNodeObj* pFolder);
    void OnSelectionChanged(CNodeObj* pFolder, const QObject* pSource);
    void OnFolderRemoving(CNodeObj* pFolder);
    void SetScrollPosQuietly(int nPos);
    // Sets one entry's selection and repaints its cell when it changes.
    void SetSelected(CClipObj* pClip, int nIndex, bool bSelect);
    void MoveFocus(int nIndex, bool bExtend);
    // The band spanned by start and end, right and bottom exclusive.
    QRect BandRect() const;
    void UpdateBand();

    int m_nCellWidth = 96;
    int m_nCellHeight = 100;
    int m_nGapX = 10;
    int m_nGapY = 10;
    int m_nVisibleRows = 0;
    int m_nColumns = 0;
    int m_nTotalRows = 0;
    int m_nTopRow = 0;        // the top row as last recorded by the scroll bar or ScrollToItem
    int m_nTotalHeightPx = 0; // scroll size: m_nTotalRows * 110 + m_nVisibleRows
    CNodeObj* m_pFolder;      // not owning; the shown folder
    CMyList* m_pClipList;     // not owning; m_pFolder's m_lstClips
    int m_nFocus = -1;        // the entry most recently selected, -1 for none
    bool m_bBanding = false;
    QPoint m_ptBandStart;
    QPoint m_ptBandEnd;
    int m_nQuietScroll = 0; // > 0 while the program itself moves the scroll bar
};
