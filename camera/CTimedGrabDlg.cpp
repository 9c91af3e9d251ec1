/*
 * Asks for the interval and optional limit of a timed grab. The constructor fills the fields from
 * the stored profile, accept writes them back, and the caller reads the getters after exec returns
 * Accepted.
 */
#include "CTimedGrabDlg.h"

#include "CTimedGrab.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
const char* const KeyEverySec = "TimedGrab/EverySeconds";
const char* const KeyStop = "TimedGrab/Stop";
const char* const KeyStopAfter = "TimedGrab/StopAfter";

// QSettings cannot be copied; the unnamed return value is built directly in the caller.
QSettings Profile()
{
    return QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"));
}
} // namespace

CTimedGrabDlg::CTimedGrabDlg(QWidget* pParent)
    : QDialog(pParent), m_pEverySec(new QDoubleSpinBox(this)),
      m_pStop(new QCheckBox(tr("&Stop after"), this)), m_pStopAfter(new QSpinBox(this))
{
    setObjectName(QStringLiteral("CTimedGrabDlg"));
    setWindowTitle(tr("Timed Grab"));
    m_pEverySec->setObjectName(QStringLiteral("TimedEverySeconds"));
    m_pEverySec->setDecimals(1);
    // The ranges are set before the values, because setValue cuts to the current range: the
    // default upper limit is about 100, so a remembered 3600 would be lost.
    m_pEverySec->setRange(CTimedGrab::kMinIntervalSec, 24 * 3600);
    m_pEverySec->setSuffix(tr(" seconds"));
    m_pStop->setObjectName(QStringLiteral("TimedStop"));
    m_pStopAfter->setObjectName(QStringLiteral("TimedStopAfter"));
    m_pStopAfter->setRange(1, 1000000);
    m_pStopAfter->setSuffix(tr(" grabs"));

    const QSettings profile = Profile();
    m_pEverySec->setValue(profile.value(QLatin1String(KeyEverySec), 5.0).toDouble());
    m_pStop->setChecked(profile.value(QLatin1String(KeyStop), false).toBool());
    m_pStopAfter->setValue(profile.value(QLatin1String(KeyStopAfter), 10).toInt());
    // toggled fires only on a change and is connected below, so the starting state is set by hand.
    m_pStopAfter->setEnabled(m_pStop->isChecked());
    connect(m_pStop, &QCheckBox::toggled, m_pStopAfter, &QWidget::setEnabled);

    auto* pForm = new QFormLayout;
    pForm->addRow(tr("Grab &every:"), m_pEverySec);
    pForm->addRow(m_pStop, m_pStopAfter);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setText(tr("&Start"));
    connect(pButtons, &QDialogButtonBox::accepted, this, &CTimedGrabDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CTimedGrabDlg::reject);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);
}

double CTimedGrabDlg::GetIntervalSec() const
{
    return m_pEverySec->value();
}

int CTimedGrabDlg::GetStopAfter() const
{
    // Unticked gives 0, which CTimedGrab::Start takes as no limit, whatever count the disabled
    // field holds.
    return m_pStop->isChecked() ? m_pStopAfter->value() : 0;
}

// Runs for the Start button; Cancel goes to reject and leaves the profile as it was.
void CTimedGrabDlg::accept()
{
    QSettings profile = Profile();
    profile.setValue(QLatin1String(KeyEverySec), m_pEverySec->value());
    profile.setValue(QLatin1String(KeyStop), m_pStop->isChecked());
    // Stored even when the box is unticked, so the count comes back next time.
    profile.setValue(QLatin1String(KeyStopAfter), m_pStopAfter->value());
    QDialog::accept();
}
