/*
 * Shows a form of live device controls and keeps it in step with the device. The constructor has
 * Editor build one widget per row; a user's change goes through Applied, which hands it to the
 * apply callback and then calls Refresh. Refresh, also run by a timer, finds editors by object
 * name and writes the reported values into them with signals blocked, so that they do not come
 * back as user changes. The set of editors is fixed at construction.
 */
#include "CVideoControlsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

// apply must hold a callable, since Applied invokes it untested; query may be empty, and then no
// timer runs. Both are kept as long as the dialog, so what they refer to must live that long.
CVideoControlsDlg::CVideoControlsDlg(const std::vector<SControlRow>& lstRows, Apply apply,
                                     Query query, QWidget* pParent)
    : QDialog(pParent), m_apply(std::move(apply)), m_query(std::move(query))
{
    setWindowTitle(QStringLiteral("Video Source"));
    setModal(true);
    auto* pForm = new QFormLayout;
    for (const SControlRow& row : lstRows)
    {
        QWidget* pEditor = Editor(row);
        // This name is the only link between a control and its editor; Refresh builds the same
        // string to find it.
        pEditor->setObjectName(QStringLiteral("control_%1").arg(row.nId));
        pEditor->setEnabled(row.bEnabled);
        // Check boxes and buttons carry their name themselves, so their label stays empty.
        pForm->addRow(row.eKind == SControlRow::EKind::CheckBox ||
                              row.eKind == SControlRow::EKind::Button
                          ? QString()
                          : row.strName,
                      pEditor);
    }
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role. Closing undoes nothing, as changes have already been
    // applied.
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);
    if (m_query)
    {
        auto* pTimer = new QTimer(this);
        connect(pTimer, &QTimer::timeout, this, &CVideoControlsDlg::Refresh);
        pTimer->start(kRefreshMs);
    }
}

// Reading back at once shows a value the device adjusted, and other controls that this change
// enabled or disabled.
void CVideoControlsDlg::Applied(quint32 nId, int nValue)
{
    m_apply(nId, nValue);
    Refresh();
}

void CVideoControlsDlg::Refresh()
{
    if (!m_query)
        return;
    for (const SControlRow& row : m_query())
    {
        auto* pEditor = findChild<QWidget*>(QStringLiteral("control_%1").arg(row.nId));
        if (!pEditor)
            continue;
        // Done before the kind is tested, so it also reaches buttons and a slider that is being
        // dragged.
        pEditor->setEnabled(row.bEnabled);
        if (auto* pCheck = qobject_cast<QCheckBox*>(pEditor))
        {
            // Without the blocker, toggled would call Applied, which would write to the device and
            // refresh again.
            const QSignalBlocker block(pCheck);
            pCheck->setChecked(row.nValue != 0);
        }
        else if (auto* pCombo = qobject_cast<QComboBox*>(pEditor))
        {
            const QSignalBlocker block(pCombo);
            // The search is by stored menu value, not position. A value the list lacks gives -1,
            // which leaves the combo box without a selection.
            pCombo->setCurrentIndex(pCombo->findData(row.nValue));
        }
        else if (auto* pSlider = pEditor->findChild<QSlider*>();
                 pSlider && !pSlider->isSliderDown())
        {
            // Blocking valueChanged also stops the label's update, so the label is set by hand
            // below.
            const QSignalBlocker block(pSlider);
            pSlider->setValue(row.nValue);
            if (auto* pValue = pEditor->findChild<QLabel*>())
                pValue->setNum(row.nValue);
        }
    }
}

// Each editor gets its initial value before its signal is connected, so building the dialog sends
// nothing to the device.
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
                [this, nId](bool bOn) { Applied(nId, bOn ? 1 : 0); });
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
        // activated comes only from the user's choice, not from setCurrentIndex. The position is
        // turned back into the menu value through the item data.
        connect(pCombo, &QComboBox::activated, this,
                [this, nId, pCombo](int nIndex)
                { Applied(nId, pCombo->itemData(nIndex).toInt()); });
        return pCombo;
    }
    case SControlRow::EKind::Button:
    {
        auto* pButton = new QPushButton(row.strName, this);
        connect(pButton, &QPushButton::clicked, this, [this, nId] { Applied(nId, 1); });
        return pButton;
    }
    case SControlRow::EKind::Slider:
        break;
    }
    // The box is what gets the control's name; Refresh finds the slider and the label inside it by
    // type, so a second label here would make that search ambiguous.
    auto* pBox = new QWidget(this);
    auto* pSlider = new QSlider(Qt::Horizontal, pBox);
    pSlider->setRange(row.nMin, row.nMax);
    pSlider->setSingleStep(row.nStep);
    pSlider->setPageStep(row.nStep);
    pSlider->setValue(row.nValue);
    auto* pValue = new QLabel(QString::number(row.nValue), pBox);
    // A fixed minimum keeps the slider from changing width as the number gains or loses digits.
    pValue->setMinimumWidth(pValue->fontMetrics().horizontalAdvance(QStringLiteral("-00000")));
    // Copied because the lambda outlives row. Snapping goes down to the grid counted from the
    // minimum: with minimum -10 and step 4, the value -1 becomes -10 + 9 / 4 * 4 = -2.
    const int nMin = row.nMin;
    const int nStep = row.nStep;
    connect(pSlider, &QSlider::valueChanged, this,
            [this, nId, nMin, nStep, pValue](int nValue)
            {
                // Drivers take only values on the control's step grid.
                const int nSnapped = nMin + (nValue - nMin) / nStep * nStep;
                // Set here because Refresh skips this editor during a drag.
                pValue->setNum(nSnapped);
                Applied(nId, nSnapped);
            });
    auto* pRow = new QHBoxLayout(pBox);
    pRow->setContentsMargins(0, 0, 0, 0);
    pRow->addWidget(pSlider);
    pRow->addWidget(pValue);
    return pBox;
}
