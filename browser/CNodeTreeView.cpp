#include "CNodeTreeView.h"

#include "CLibraryNotifier.h"
#include "CNodeObj.h"
#include "CPictavoView.h"
#include "CSetObj.h"
#include "ColorRef.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

// Hands the edited text to the tree's end-edit rules instead of storing it as typed.
class CNodeTreeView::CLabelDelegate : public QStyledItemDelegate
{
public:
    explicit CLabelDelegate(CNodeTreeView* pTree) : QStyledItemDelegate(pTree), m_pTree(pTree) {}

    void setModelData(QWidget* pEditor, QAbstractItemModel*,
                      const QModelIndex& index) const override
    {
        const auto* pEdit = qobject_cast<QLineEdit*>(pEditor);
        if (pEdit)
            m_pTree->EndLabelEdit(m_pTree->itemFromIndex(index), pEdit->text());
    }

private:
    CNodeTreeView* m_pTree;
};

CNodeTreeView::CNodeTreeView(QWidget* pParent)
    : QTreeWidget(pParent), m_icon(QStringLiteral(":/browser/folder.svg"))
{
    setObjectName(QStringLiteral("FolderTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    // Long names scroll sideways in the narrow pane rather than being cut short.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No expand button on the root; the root is never collapsed away.
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setIconSize(QSize(16, 16));
    setItemDelegate(new CLabelDelegate(this));
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* pCurrent) { OnCurrentItemChanged(pCurrent); });
    auto& notifier = CLibraryNotifier::Instance();
    connect(&notifier, &CLibraryNotifier::folderAdded, this, &CNodeTreeView::OnFolderAdded);
    connect(&notifier, &CLibraryNotifier::folderRemoving, this, &CNodeTreeView::OnFolderRemoving);
    connect(&notifier, &CLibraryNotifier::folderRenamed, this, &CNodeTreeView::OnFolderRenamed);
}

void CNodeTreeView::InitialUpdate(CPictavoView* pThumbView)
{
    m_pThumbView = pThumbView;
    SetBackColor(g_SetObj.m_clrBack);
    QTreeWidgetItem* pRoot = InsertNode(nullptr, g_SetObj.m_pRootNode);
    setCurrentItem(pRoot);
}

QTreeWidgetItem* CNodeTreeView::InsertNode(QTreeWidgetItem* pParent, CNodeObj* pFolder)
{
    auto* pItem = new QTreeWidgetItem;
    pItem->setText(0, pFolder->GetName());
    pItem->setIcon(0, m_icon);
    pItem->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(pFolder)));
    if (pParent)
    {
        pItem->setFlags(pItem->flags() | Qt::ItemIsEditable);
        pParent->addChild(pItem);
    }
    else
    {
        QFont font = pItem->font(0);
        font.setBold(true);
        pItem->setFont(0, font);
        addTopLevelItem(pItem);
    }
    for (POSITION pos = pFolder->m_lstNodes.GetHeadPosition(); pos;)
        InsertNode(pItem, pFolder->m_lstNodes.GetNextAs<CNodeObj>(pos));
    if (pParent)
        pParent->setExpanded(true);
    return pItem;
}

CNodeObj* CNodeTreeView::GetFolder(const QTreeWidgetItem* pItem)
{
    return pItem ? static_cast<CNodeObj*>(pItem->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

CNodeObj* CNodeTreeView::GetSelectedFolder() const
{
    return GetFolder(currentItem());
}

QTreeWidgetItem* CNodeTreeView::FindItem(const CNodeObj* pFolder) const
{
    // Follow the folder's parent chain from the root item down.
    if (!pFolder || !GetRootItem())
        return nullptr;
    if (!pFolder->m_pParent)
        return GetFolder(GetRootItem()) == pFolder ? GetRootItem() : nullptr;
    QTreeWidgetItem* pParentItem = FindItem(pFolder->m_pParent);
    if (!pParentItem)
        return nullptr;
    for (int i = 0; i < pParentItem->childCount(); ++i)
        if (GetFolder(pParentItem->child(i)) == pFolder)
            return pParentItem->child(i);
    return nullptr;
}

void CNodeTreeView::SetBackColor(quint32 clr)
{
    QPalette pal = palette();
    const QColor color = ColorFromRef(clr);
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
    // Under a style sheet (the main window's looks) the viewport holds a palette of its own
    // and no longer follows the tree's.
    QPalette palViewport = viewport()->palette();
    palViewport.setColor(QPalette::Base, color);
    viewport()->setPalette(palViewport);
}

bool CNodeTreeView::EndLabelEdit(QTreeWidgetItem* pItem, const QString& strText)
{
    CNodeObj* pFolder = GetFolder(pItem);
    const QString strName = strText.trimmed();
    if (!pFolder || !pFolder->m_pParent || strName.isEmpty())
        return false;
    // The item keeps the text as typed; the stored name is the trimmed one.
    pItem->setText(0, strText);
    CLibraryNotifier::Instance().RenameFolder(pFolder, strName);
    return true;
}

void CNodeTreeView::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState)
    {
        emit deleteRequested();
        return;
    }
    QTreeWidget::keyPressEvent(pEvent);
}

void CNodeTreeView::drawBranches(QPainter* pPainter, const QRect& rect,
                                 const QModelIndex& index) const
{
    // The styles draw arrows or nothing; the folder tree keeps the lines of the platform's
    // tree control. The root is not decorated, so only items below it have columns here,
    // one per level, the item's own on the right.
    const int nIndent = indentation();
    const int nMidY = rect.top() + rect.height() / 2;
    QPen penDots(palette().color(QPalette::Dark), 1, Qt::CustomDashLine);
    penDots.setDashPattern({1, 1});
    pPainter->save();
    pPainter->setRenderHint(QPainter::Antialiasing, false);
    pPainter->setPen(penDots);
    int nRight = rect.right() + 1;
    const int nOwnX = nRight - nIndent + nIndent / 2;
    for (QModelIndex item = index; item.parent().isValid() && nRight - nIndent >= rect.left();
         item = item.parent(), nRight -= nIndent)
    {
        const int nX = nRight - nIndent + nIndent / 2;
        const bool bHasNext = item.sibling(item.row() + 1, 0).isValid();
        if (item == index)
        {
            pPainter->drawLine(nX, rect.top(), nX, bHasNext ? rect.bottom() : nMidY);
            pPainter->drawLine(nX, nMidY, nRight - 1, nMidY);
        }
        else if (bHasNext)
            pPainter->drawLine(nX, rect.top(), nX, rect.bottom());
    }
    if (index.parent().isValid() && model()->hasChildren(index))
    {
        const QRect rcBox(nOwnX - 4, nMidY - 4, 8, 8);
        pPainter->setPen(palette().color(QPalette::Dark));
        pPainter->setBrush(palette().color(QPalette::Base));
        pPainter->drawRect(rcBox);
        pPainter->setPen(palette().color(QPalette::Text));
        pPainter->drawLine(nOwnX - 2, nMidY, nOwnX + 2, nMidY);
        if (!isExpanded(index))
            pPainter->drawLine(nOwnX, nMidY - 2, nOwnX, nMidY + 2);
    }
    pPainter->restore();
}

QItemSelectionModel::SelectionFlags CNodeTreeView::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* pEvent) const
{
    // Ctrl+click or Ctrl+Space on the selected folder, or a click beside the items, would
    // leave none selected while the view and Delete Folder still act on the current one.
    const QItemSelectionModel::SelectionFlags flags = QTreeWidget::selectionCommand(index, pEvent);
    if (!index.isValid() && flags.testAnyFlags(QItemSelectionModel::Clear))
        return QItemSelectionModel::NoUpdate;
    if (index.isValid() && selectionModel()->isSelected(index) &&
        flags.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::NoUpdate;
    return flags;
}

void CNodeTreeView::contextMenuEvent(QContextMenuEvent* pEvent)
{
    emit folderMenuRequested(pEvent->pos(), pEvent->reason() == QContextMenuEvent::Keyboard);
}

void CNodeTreeView::OnCurrentItemChanged(QTreeWidgetItem* pCurrent)
{
    if (CNodeObj* pFolder = GetFolder(pCurrent); pFolder && m_pThumbView)
        m_pThumbView->ShowFolder(pFolder);
}

void CNodeTreeView::OnFolderAdded(CNodeObj* pParent, CNodeObj* pFolder)
{
    if (QTreeWidgetItem* pParentItem = FindItem(pParent))
        InsertNode(pParentItem, pFolder);
}

void CNodeTreeView::OnFolderRemoving(CNodeObj* pFolder)
{
    QTreeWidgetItem* pItem = FindItem(pFolder);
    if (!pItem || !pItem->parent())
        return;
    // Leave the subtree first, as the tree control does when its selected item goes: the next
    // sibling, else the previous one, else the parent.
    if (CLibraryNotifier::IsInSubtree(GetSelectedFolder(), pFolder))
    {
        QTreeWidgetItem* pParent = pItem->parent();
        const int nIndex = pParent->indexOfChild(pItem);
        QTreeWidgetItem* pNext = pParent->child(nIndex + 1);
        if (!pNext)
            pNext = nIndex > 0 ? pParent->child(nIndex - 1) : pParent;
        setCurrentItem(pNext);
    }
    delete pItem;
}

void CNodeTreeView::OnFolderRenamed(CNodeObj* pFolder)
{
    // The window where the name was typed keeps the untrimmed text.
    QTreeWidgetItem* pItem = FindItem(pFolder);
    if (pItem && pItem->text(0).trimmed() != pFolder->GetName())
        pItem->setText(0, pFolder->GetName());
}
