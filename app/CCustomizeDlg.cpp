/*
 * Lists the toolbars that are direct children of the frame and keeps each item's check box and its
 * bar's visibility in step, both ways. The bar's toggle action updates the item, and a changed
 * item shows or hides the bar. This does not go round in circles, because setting a state that
 * already holds emits no signal.
 */
#include "CCustomizeDlg.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QToolBar>
#include <QVBoxLayout>

CCustomizeDlg::CCustomizeDlg(QMainWindow* pFrame) : QDialog(pFrame)
{
    setObjectName(QStringLiteral("CCustomizeDlg"));
    setWindowTitle(tr("Customize"));
    m_pList = new QListWidget(this);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(tr("Toolbars:"), this));
    pLayout->addWidget(m_pList);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::close);

    for (QToolBar* pBar : pFrame->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    {
        auto* pItem = new QListWidgetItem(pBar->windowTitle(), m_pList);
        pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // isHidden, unlike !isVisible, stays false for a bar whose frame is merely not shown.
        pItem->setCheckState(pBar->isHidden() ? Qt::Unchecked : Qt::Checked);
        // The check box follows the bar also when it is hidden another way (its context menu).
        connect(pBar->toggleViewAction(), &QAction::toggled, this,
                [pItem](bool bShown)
                { pItem->setCheckState(bShown ? Qt::Checked : Qt::Unchecked); });
        // itemChanged reports every item to each bar's handler, so the handler compares before
        // acting.
        connect(m_pList, &QListWidget::itemChanged, pBar,
                [pBar, pItem](QListWidgetItem* pChanged)
                {
                    if (pChanged == pItem)
                        pBar->setVisible(pItem->checkState() == Qt::Checked);
                });
    }
}
