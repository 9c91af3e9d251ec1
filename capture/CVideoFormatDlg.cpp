/*
 * Lists the formats as text and reports the choice as an index. Items are added in the order of
 * lstRows, so a list row is also an index into the caller's vector, which the dialog does not
 * keep.
 */
#include "CVideoFormatDlg.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QListWidget>
#include <QVBoxLayout>

CVideoFormatDlg::CVideoFormatDlg(const std::vector<SFormatRow>& lstRows, int nCurrent,
                                 QWidget* pParent)
    : QDialog(pParent), m_pList(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Video Source"));
    setModal(true);
    m_pList->setObjectName(QStringLiteral("formatList"));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const SFormatRow& row : lstRows)
        m_pList->addItem(row.strText);
    // An index outside the list, such as -1, marks nothing, and the dialog opens without a
    // selection.
    if (nCurrent >= 0 && nCurrent < m_pList->count())
    {
        QListWidgetItem* pItem = m_pList->item(nCurrent);
        pItem->setText(pItem->text() + QStringLiteral("  (in use)"));
        QFont font = pItem->font();
        font.setBold(true);
        pItem->setFont(font);
        // In single selection mode this also selects the row, so OK pressed at once returns
        // nCurrent.
        m_pList->setCurrentRow(nCurrent);
    }
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
    pLayout->addWidget(pButtons);
}

// Can be -1 even after OK, since the button does not depend on a selection.
int CVideoFormatDlg::SelectedRow() const
{
    // The selection, not the current row: focus alone makes a row current without a choice.
    const QList<QListWidgetItem*> lstSelected = m_pList->selectedItems();
    return lstSelected.isEmpty() ? -1 : m_pList->row(lstSelected.front());
}
