#include "CVideoControlsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

CVideoControlsDlg::CVideoControlsDlg(const std::vector<SControlRow>& lstRows, Apply apply,
                                     QWidget* pParent)
    : QDialog(pParent), m_apply(std::move(apply))
{
    setWindowTitle(QStringLiteral("Video Source"));
    setModal(true);
    auto* pForm = new QFormLayout;
    for (const SControlRow& row : lstRows)
    {
        QWidget* pEditor = Editor(row);
        pEditor->setObjectName(QStringLiteral("control_%1").arg(row.nId));
        pEditor->setEnabled(row.bEnabled);
        pForm->addRow(row.eKind == SControlRow::EKind::CheckBox ||
                              row.eKind == SControlRow::EKind::Button
                          ? QString()
                          : row.strName,
                      pEditor);
    }
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);
}

QWidget* CVideoControlsDlg::Editor(const SControlRow& row)
{
    const quint32 nId = row.nId;
    switch (row.eKind)
    {
    case SControlRow::EKind::CheckBox:
    {
        auto* pCheck = new QCheckBox(row.strName, this);
        pCheck->setChecked(row.nValue != 0);
        connect(pCheck, &QCheckBox::toggled, this,
                [this, nId](bool bOn) { m_apply(nId, bOn ? 1 : 0); });
        return pCheck;
    }
    case SControlRow::EKind::List:
    {
        auto* pCombo = new QComboBox(this);
        for (const auto& [nValue, strText] : row.lstItems)
        {
            pCombo->addItem(strText, nValue);
            if (nValue == row.nValue)
                pCombo->setCurrentIndex(pCombo->count() - 1);
        }
        connect(pCombo, &QComboBox::activated, this,
                [this, nId, pCombo](int nIndex)
                { m_apply(nId, pCombo->itemData(nIndex).toInt()); });
        return pCombo;
    }
    case SControlRow::EKind::Button:
    {
        auto* pButton = new QPushButton(row.strName, this);
        connect(pButton, &QPushButton::clicked, this, [this, nId] { m_apply(nId, 1); });
        return pButton;
    }
    case SControlRow::EKind::Slider:
        break;
    }
    auto* pBox = new QWidget(this);
    auto* pSlider = new QSlider(Qt::Horizontal, pBox);
    pSlider->setRange(row.nMin, row.nMax);
    pSlider->setSingleStep(row.nStep);
    pSlider->setPageStep(row.nStep);
    pSlider->setValue(row.nValue);
    auto* pValue = new QLabel(QString::number(row.nValue), pBox);
    pValue->setMinimumWidth(pValue->fontMetrics().horizontalAdvance(QStringLiteral("-00000")));
    const int nMin = row.nMin;
    const int nStep = row.nStep;
    connect(pSlider, &QSlider::valueChanged, this,
            [this, nId, nMin, nStep, pValue](int nValue)
            {
                // Drivers take only values on the control's step grid.
                const int nSnapped = nMin + (nValue - nMin) / nStep * nStep;
                pValue->setNum(nSnapped);
                m_apply(nId, nSnapped);
            });
    auto* pRow = new QHBoxLayout(pBox);
    pRow->setContentsMargins(0, 0, 0, 0);
    pRow->addWidget(pSlider);
    pRow->addWidget(pValue);
    return pBox;
}
