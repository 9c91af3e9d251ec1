/*
 * Builds one library window and turns its toolbar, menu, tree and view events into library
 * commands. The folder selected in the tree decides what the thumbnail view shows, and the view's
 * focus and selection decide what the image commands act on. Folder changes and new entries go
 * through CLibraryNotifier, whose signals have already updated tree and view when its calls
 * return. State changes in either pane start a zero-delay timer that evaluates again which
 * commands are enabled.
 */
#include "CChildFrame.h"

#include "CClipObj.h"
#include "CLibraryNotifier.h"
#include "CMessagePrompt.h"
#include "CNodeObj.h"
#include "CNodeTreeView.h"
#include "CPictavoView.h"
#include "CPreviewTarget.h"
#include "CSystemInfo.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

CChildFrame::CChildFrame(CPreviewTarget* pPreviewTarget, QWidget* pParent)
    : QWidget(pParent), m_pPreviewTarget(pPreviewTarget)
{
    setObjectName(QStringLiteral("LibraryWindow"));

    m_pToolBar = new QToolBar(QStringLiteral("List View"), this);
    m_pToolBar->setObjectName(QStringLiteral("ListViewBar"));
    m_pToolBar->setMovable(false);
    m_pToolBar->setIconSize(QSize(16, 16));
    // The toolbar and the Folder menu share these action objects, so one setEnabled call covers
    // both.
    m_pAddFolder =
        MakeAction(ID_ADD_FOLDER, QStringLiteral("add_folder"), QStringLiteral("Add Folder"),
                   QStringLiteral("New Folder"), QStringLiteral("New"), &CChildFrame::OnAddFolder);
    m_pDeleteFolder = MakeAction(ID_DELETE_FOLDER, QStringLiteral("delete_folder"),
                                 QStringLiteral("Delete Folder"), QStringLiteral("Delete Folder"),
                                 QStringLiteral("Delete"), &CChildFrame::OnDeleteFolder);
    m_pPreview = MakeAction(ID_PREVIEW_IMAGE, QStringLiteral("preview"),
                            QStringLiteral("Preview Image"), QStringLiteral("Preview Image"),
                            QStringLiteral("Preview"), &CChildFrame::OnPreview);
    m_pDeleteImages = MakeAction(ID_DELETE_IMAGES, QStringLiteral("delete_images"),
                                 QStringLiteral("Delete Images"), QStringLiteral("Delete Images"),
                                 QStringLiteral("Delete"), &CChildFrame::OnDeleteImages);
    m_pSelectAll = MakeAction(ID_SELECT_ALL, QStringLiteral("select_all"),
                              QStringLiteral("Select All"), QStringLiteral("Select all the images"),
                              QStringLiteral("Select All"), &CChildFrame::OnSelectAll);
    m_pToolBar->addAction(m_pAddFolder);
    m_pToolBar->addAction(m_pDeleteFolder);
    m_pToolBar->addSeparator();
    m_pToolBar->addAction(m_pPreview);
    m_pToolBar->addAction(m_pDeleteImages);
    m_pToolBar->addAction(m_pSelectAll);

    m_pFolderMenu = new QMenu(QStringLiteral("Folder"), this);
    m_pFolderMenu->addAction(m_pAddFolder);
    m_pFolderMenu->addAction(m_pDeleteFolder);
    m_pFolderMenu->addSeparator();

    // The tree is made first so that it leaves a folder being removed before the view's own
    // fallback would.
    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pSplitter->setChildrenCollapsible(false);
    m_pTree = new CNodeTreeView(m_pSplitter);
    m_pView = new CPictavoView(m_pSplitter);
    // Both panes are already children of the splitter; adding them again fixes the order, tree
    // left and view right, on which the indexes 0 and 1 below rely.
    m_pSplitter->addWidget(m_pTree);
    m_pSplitter->addWidget(m_pView);
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    m_pSplitter->setSizes({150, 10000});

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_pToolBar);
    pLayout->addWidget(m_pSplitter, 1);

    connect(m_pTree, &CNodeTreeView::folderMenuRequested, this, &CChildFrame::OnTreeContextMenu);
    // A key press arrives even when the command is disabled, hence RunIfEnabled. Preview is
    // connected directly because OnPreview tests the focus itself.
    connect(m_pTree, &CNodeTreeView::deleteRequested, this,
            [this] { RunIfEnabled(ID_DELETE_FOLDER); });
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CChildFrame::ScheduleUpdate);
    connect(m_pView, &CPictavoView::previewRequested, this, &CChildFrame::OnPreview);
    connect(m_pView, &CPictavoView::deleteRequested, this,
            [this] { RunIfEnabled(ID_DELETE_IMAGES); });
    connect(m_pView, &CPictavoView::stateChanged, this, &CChildFrame::ScheduleUpdate);
    connect(m_pFolderMenu, &QMenu::aboutToShow, this, &CChildFrame::UpdateCommands);
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(0);
    connect(&m_updateTimer, &QTimer::timeout, this, &CChildFrame::UpdateCommands);

    // Selecting the root makes the view show it and emits signals wired above, so the panes and
    // the timer must be ready by now. UpdateCommands then sets the buttons without waiting for the
    // event loop.
    m_pTree->InitialUpdate(m_pView);
    setFocusProxy(m_pView);
    UpdateCommands();
}

QAction* CChildFrame::MakeAction(int nId, const QString& strIcon, const QString& strText,
                                 const QString& strStatus, const QString& strTip,
                                 void (CChildFrame::*pHandler)())
{
    auto* pAction =
        new QAction(QIcon(QStringLiteral(":/browser/%1.svg").arg(strIcon)), strText, this);
    pAction->setData(nId);
    pAction->setStatusTip(strStatus);
    pAction->setToolTip(strTip);
    connect(pAction, &QAction::triggered, this, pHandler);
    return pAction;
}

// Looks for the id that MakeAction stored as the action's data; an unknown id gives null.
QAction* CChildFrame::GetAction(int nId) const
{
    for (QAction* pAction :
         {m_pAddFolder, m_pDeleteFolder, m_pPreview, m_pDeleteImages, m_pSelectAll})
        if (pAction->data().toInt() == nId)
            return pAction;
    return nullptr;
}

// Selecting 200 images emits stateChanged at least 200 times, but a timer already running is left
// alone, so the rules are evaluated once, when control returns to the event loop.
void CChildFrame::ScheduleUpdate()
{
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

void CChildFrame::UpdateCommands()
{
    const int nSelected = m_pView->GetSelectedCount();
    m_pAddFolder->setEnabled(true);
    // The root is excluded because RemoveFolder ignores a folder without a parent.
    m_pDeleteFolder->setEnabled(m_pTree->currentItem() &&
                                m_pTree->currentItem() != m_pTree->GetRootItem());
    m_pPreview->setEnabled(nSelected > 0);
    m_pDeleteImages->setEnabled(nSelected > 0);
    // In an empty folder both counts are 0, so Select All is disabled there too.
    m_pSelectAll->setEnabled(nSelected != m_pView->GetClipCount());
}

// Evaluates the rules first, since a change made just before the key press may still be waiting
// for the timer.
void CChildFrame::RunIfEnabled(int nId)
{
    UpdateCommands();
    if (QAction* pAction = GetAction(nId); pAction && pAction->isEnabled())
        pAction->trigger();
}

void CChildFrame::OnTreeContextMenu(const QPoint& ptViewport, bool bFromKeyboard)
{
    // Over the tree only: the view has no menu of its own.
    QPoint pt = ptViewport;
    // From the keyboard the menu opens over the middle of the current item. If that item is
    // scrolled out of sight, the point fails the test below and no menu appears.
    if (bFromKeyboard && m_pTree->currentItem())
        pt = m_pTree->visualItemRect(m_pTree->currentItem()).center();
    if (!m_pTree->viewport()->rect().contains(pt))
        return;
    // A right-click first selects the folder under it, so the menu's commands act on that folder;
    // a click beside the items keeps the current one.
    if (QTreeWidgetItem* pItem = m_pTree->itemAt(pt); pItem && !bFromKeyboard)
        m_pTree->setCurrentItem(pItem);
    m_pTree->setFocus(Qt::PopupFocusReason);
    UpdateCommands();
    m_pFolderMenu->popup(m_pTree->viewport()->mapToGlobal(pt));
}

void CChildFrame::OnAddFolder()
{
    CNodeObj* pParent = m_pTree->GetSelectedFolder();
    if (!pParent)
        return;
    // Every window inserts the folder; this one selects it and opens its name for editing.
    CNodeObj* pFolder = CLibraryNotifier::Instance().AddFolder(pParent, QStringLiteral("Unkown"));
    // The tree has handled folderAdded by the time AddFolder returns, so it already holds an item
    // for the new folder.
    QTreeWidgetItem* pItem = m_pTree->FindItem(pFolder);
    m_pTree->setCurrentItem(pItem);
    m_pTree->setFocus(Qt::OtherFocusReason);
    m_pTree->editItem(pItem);
}

void CChildFrame::OnDeleteFolder()
{
    if (!m_pTree->currentItem())
        return;
    // The folder confirmed is the one selected when the box opened, whatever is selected when
    // it closes; if it went meanwhile (another window), there is nothing left to delete.
    CNodeObj* pFolder = m_pTree->GetSelectedFolder();
    // ConfirmDelete has to come first: it returns false if the folder was removed while the box
    // was open, which keeps m_pParent from being read through a dangling pointer.
    if (!CLibraryNotifier::ConfirmDelete(this, pFolder) || !pFolder || !pFolder->m_pParent)
        return;
    CLibraryNotifier::Instance().RemoveFolder(pFolder);
}

void CChildFrame::OnPreview()
{
    // Only the focused image is previewed, even when several are selected; -1 means that none has
    // the focus.
    const int nFocus = m_pView->GetFocus();
    if (nFocus < 0)
        return;
    CClipObj* pClip = m_pView->GetClip(nFocus);
    if (!pClip)
        return;
    if (g_ExtSysInfo.IsExistFile(pClip->m_strPath))
    {
        if (m_pPreviewTarget)
            m_pPreviewTarget->OnPreviewClip(pClip);
    }
    else
        CMessagePrompt::Ask(this, QStringLiteral("%1 don't exist").arg(pClip->m_strPath),
                            CMessagePrompt::EButtons::Ok);
}

void CChildFrame::OnDeleteImages()
{
    m_pView->DeleteSelected();
}

void CChildFrame::OnSelectAll()
{
    m_pView->SelectAll();
}

void CChildFrame::AddClip(CClipObj* pClip)
{
    // The notifier appends at the tail, so the new entry has the last index: a folder that held 4
    // entries now has 5, and index 4 is selected. The old selection is cleared first so that the
    // new entry is the only one selected.
    CNodeObj* pFolder = m_pTree->GetSelectedFolder();
    m_pView->DeselectAll();
    CLibraryNotifier::Instance().AddClip(pFolder, pClip);
    // The view has laid itself out again on the announcement.
    m_pView->SelectItem(m_pView->GetClipCount() - 1, true);
    if (m_pView->GetFocus() != -1)
        m_pView->ScrollToItem(m_pView->GetFocus());
}

void CChildFrame::SetBackColor(quint32 clr)
{
    m_pTree->SetBackColor(clr);
    // paintEvent reads the colour from g_SetObj, not from clr, so the caller must have stored it
    // there for the view to show it.
    m_pView->viewport()->update();
}
