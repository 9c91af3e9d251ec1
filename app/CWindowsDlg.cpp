/*
 * Lists the visible sub-windows of an MDI area and acts on the selected rows. Each row carries its
 * window as a QObject pointer, which WindowOf turns back into a QMdiSubWindow. FillList rebuilds
 * the rows at construction and after closing, and each selection change goes through
 * UpdateButtons.
 */
#include "CWindowsDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int WindowRole = Qt::UserRole;

QMdiSubWindow* WindowOf(const QListWidgetItem* pItem)
{
    return qobject_cast<QMdiSubWindow*>(pItem->data(WindowRole).value<QObject*>());
}
} // namespace

CWindowsDlg::CWindowsDlg(QMdiArea* pArea, QWidget* pParent) : QDialog(pParent), m_pArea(pArea)
{
    setObjectName(QStringLiteral("CWindowsDlg"));
    setWindowTitle(tr("Windows"));
    m_pList = new QListWidget(this);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pActivate = new QPushButton(tr("&Activate"), this);
    m_pClose = new QPushButton(tr("&Close Window(s)"), this);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* pSide = new QVBoxLayout;
    pSide->addWidget(m_pActivate);
    pSide->addWidget(m_pClose);
    pSide->addStretch();
    pSide->addWidget(pButtons);
    auto* pLayout = new QHBoxLayout(this);
    pLayout->addWidget(m_pList, 1);
    pLayout->addLayout(pSide);

    connect(m_pActivate, &QPushButton::clicked, this, &CWindowsDlg::OnActivate);
    connect(m_pClose, &QPushButton::clicked, this, &CWindowsDlg::OnCloseWindows);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CWindowsDlg::OnActivate);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CWindowsDlg::UpdateButtons);
    FillList();
}

void CWindowsDlg::FillList()
{
    m_pList->clear();
    for (QMdiSubWindow* pWindow : m_pArea->subWindowList(QMdiArea::CreationOrder))
    {
        if (pWindow->isHidden())
            continue;
        auto* pItem = new QListWidgetItem(pWindow->windowTitle(), m_pList);
        pItem->setData(WindowRole, QVariant::fromValue<QObject*>(pWindow));
        // Making the row current also selects it, so the dialog opens with Activate enabled.
        if (pWindow == m_pArea->currentSubWindow())
            m_pList->setCurrentItem(pItem);
    }
    UpdateButtons();
}

void CWindowsDlg::UpdateButtons()
{
    const int nSelected = m_pList->selectedItems().size();
    m_pActivate->setEnabled(nSelected == 1);
    m_pClose->setEnabled(nSelected > 0);
}

void CWindowsDlg::OnActivate()
{
    const QList<QListWidgetItem*> items = m_pList->selectedItems();
    // A double-click also leads here, whatever the state of the Activate button, so the count is
    // checked again.
    if (items.size() != 1)
        return;
    if (QMdiSubWindow* pWindow = WindowOf(items.front()))
        m_pArea->setActiveSubWindow(pWindow);
    accept();
}

void CWindowsDlg::OnCloseWindows()
{
    // Guarded pointers are collected before anything closes: if closing one window destroys
    // another in the list, its entry turns null and is skipped.
    QList<QPointer<QMdiSubWindow>> windows;
    for (const QListWidgetItem* pItem : m_pList->selectedItems())
        windows.append(WindowOf(pItem));
    for (const QPointer<QMdiSubWindow>& pWindow : windows)
    {
        if (pWindow)
        {
            pWindow->close();
        }
    }
    // A window that refused to close is listed again; one closed but not yet deleted is hidden,
    // and FillList leaves it out.
    FillList();
}
