#include "CVideoFormatDlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

CVideoFormatDlg::CVideoFormatDlg(const std::vector<SFormatRow>& lstRows, int nCurrent,
                                 QWidget* pParent)
    : QDialog(pParent), m_pList(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Video Source"));
    setModal(true);
    m_pList->setObjectName(QStringLiteral("formatList"));
    for (const SFormatRow& row : lstRows)
        m_pList->addItem(row.strText);
    if (nCurrent >= 0 && nCurrent < m_pList->count())
        m_pList->setCurrentRow(nCurrent);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
    pLayout->addWidget(pButtons);
}

int CVideoFormatDlg::SelectedRow() const
{
    return m_pList->currentRow();
}
