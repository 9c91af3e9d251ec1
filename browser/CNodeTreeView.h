#pragma once

#include <QIcon>
#include <QTreeWidget>

class CNodeObj;
class CPictavoView;

// The folder tree of a library window. Each item's data is its CNodeObj (not owning); the
// items follow every change announced by CLibraryNotifier, so they never outlive their
// folders. Selecting an item shows its folder in the thumbnail view. User-interface thread.
class CNodeTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CNodeTreeView(QWidget* pParent = nullptr);

    // Fills the tree from g_SetObj and selects the root, which pThumbView then shows.
    void InitialUpdate(CPictavoView* pThumbView);
    // Inserts pFolder with its subtree as the last child of pParent (top level when null)
    // and expands pParent.
    QTreeWidgetItem* InsertNode(QTreeWidgetItem* pParent, CNodeObj* pFolder);
    static CNodeObj* GetFolder(const QTreeWidgetItem* pItem);
    CNodeObj* GetSelectedFolder() const;
    QTreeWidgetItem* GetRootItem() const { return topLevelItem(0); }
    QTreeWidgetItem* FindItem(const CNodeObj* pFolder) const;
    void SetBackColor(quint32 clr);

    // The end-edit rules: trimmed, an empty text refused. Returns whether it was accepted.
    bool EndLabelEdit(QTreeWidgetItem* pItem, const QString& strText);

signals:
    // Delete key on a folder: the library window runs Delete Folder.
    void deleteRequested();
    // The "Folder" menu is asked for at ptViewport; from the keyboard it opens over the
    // selected item.
    void folderMenuRequested(const QPoint& ptViewport, bool bFromKeyboard);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    // Dotted connecting lines and +/- buttons in every look; none for the root item.
    void drawBranches(QPainter* pPainter, const QRect& rect,
                      const QModelIndex& index) const override;
    // A folder is always selected: nothing deselects the selected one.
    QItemSelectionModel::SelectionFlags
    selectionCommand(const QModelIndex& index, const QEvent* pEvent = nullptr) const override;

private:
    class CLabelDelegate;

    void OnCurrentItemChanged(QTreeWidgetItem* pCurrent);
    void OnFolderAdded(CNodeObj* pParent, CNodeObj* pFolder);
    void OnFolderRemoving(CNodeObj* pFolder);
    void OnFolderRenamed(CNodeObj* pFolder);

    CPictavoView* m_pThumbView = nullptr; // not owning; the other pane of the window
    QIcon m_icon;
};
