/*
 * Turns a span of frames and a step into the list of frames to grab. The constructor fills the
 * controls from the file's frame count and the stored step, then connects them; a change leads to
 * UpdateCount, which calls GetFrames to show the number of images and to enable the Grab button.
 * The caller uses the same GetFrames once the dialog is accepted, so the number shown and the list
 * agree. accept stores the step, while a rejected dialog leaves the profile as it was.
 */
#include "CRangeGrabDlg.h"

#include "CRangePlan.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
const char* const KeyBySeconds = "GrabRange/BySeconds";
const char* const KeyEveryFrames = "GrabRange/EveryFrames";
const char* const KeyEverySec = "GrabRange/EverySeconds";

QSettings Profile()
{
    return QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"));
}
} // namespace

CRangeGrabDlg::CRangeGrabDlg(quint32 nFrameCount, quint32 nCurrent, const SFrameRate& rate,
                             QWidget* pParent)
    : QDialog(pParent), m_pFirst(new QSpinBox(this)), m_pLast(new QSpinBox(this)),
      m_pByFrames(new QRadioButton(tr("Every"), this)), m_pEveryFrames(new QSpinBox(this)),
      m_pBySeconds(new QRadioButton(tr("Every"), this)), m_pEverySec(new QDoubleSpinBox(this)),
      m_Rate(rate), m_pCount(new QLabel(this))
{
    setObjectName(QStringLiteral("CRangeGrabDlg"));
    setWindowTitle(tr("Grab Range"));
    // Spin boxes hold int: a file of more frames offers the first 2^31.
    const int nLast = int(std::min<quint32>(std::max<quint32>(nFrameCount, 1) - 1, 0x7fffffff));
    m_pFirst->setObjectName(QStringLiteral("RangeFirst"));
    m_pLast->setObjectName(QStringLiteral("RangeLast"));
    // The ranges are set before the values because a spin box clamps to its range, which is 0 to
    // 99 by default.
    m_pFirst->setRange(0, nLast);
    m_pLast->setRange(0, nLast);
    m_pFirst->setValue(int(std::min<quint32>(nCurrent, quint32(nLast))));
    m_pLast->setValue(nLast);

    m_pByFrames->setObjectName(QStringLiteral("RangeByFrames"));
    m_pEveryFrames->setObjectName(QStringLiteral("RangeEveryFrames"));
    m_pEveryFrames->setRange(1, std::max(nLast, 1));
    m_pEveryFrames->setSuffix(tr(" frames"));
    m_pBySeconds->setObjectName(QStringLiteral("RangeBySeconds"));
    m_pEverySec->setObjectName(QStringLiteral("RangeEverySeconds"));
    m_pEverySec->setDecimals(2);
    m_pEverySec->setRange(0.01, 24 * 3600);
    m_pEverySec->setSuffix(tr(" seconds"));
    auto* pGroup = new QButtonGroup(this);
    pGroup->addButton(m_pByFrames);
    pGroup->addButton(m_pBySeconds);

    const QSettings profile = Profile();
    // The spin boxes clamp what was stored: a step of 500 frames becomes 249 in a file of 250
    // frames, and text that is no number reads as 0 and becomes 1.
    m_pEveryFrames->setValue(profile.value(QLatin1String(KeyEveryFrames), 1).toInt());
    m_pEverySec->setValue(profile.value(QLatin1String(KeyEverySec), 1.0).toDouble());
    (profile.value(QLatin1String(KeyBySeconds), false).toBool() ? m_pBySeconds : m_pByFrames)
        ->setChecked(true);

    // Has no parent yet; pLayout takes ownership when the form is added to it below.
    auto* pForm = new QFormLayout;
    pForm->addRow(tr("&First frame:"), m_pFirst);
    pForm->addRow(tr("&Last frame:"), m_pLast);
    auto* pStep = new QGridLayout;
    pStep->addWidget(m_pByFrames, 0, 0);
    pStep->addWidget(m_pEveryFrames, 0, 1);
    pStep->addWidget(m_pBySeconds, 1, 0);
    pStep->addWidget(m_pEverySec, 1, 1);
    pForm->addRow(tr("Step:"), pStep);
    m_pCount->setObjectName(QStringLiteral("RangeCount"));
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setText(tr("&Grab"));
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(m_pCount);
    pLayout->addWidget(pButtons);

    // The signals are connected after m_pOk is set, since UpdateCount uses it. The setValue calls
    // above therefore trigger nothing, and the UpdateCount call at the end fills in the first
    // state.
    connect(pButtons, &QDialogButtonBox::accepted, this, &CRangeGrabDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CRangeGrabDlg::reject);
    // The last frame never comes before the first.
    connect(m_pFirst, &QSpinBox::valueChanged, this,
            [this](int nFirst)
            {
                // With first at 120 and last at 100, last becomes 120. That runs the handler
                // below, which finds the two equal and changes neither, so the calls end there.
                if (m_pLast->value() < nFirst)
                    m_pLast->setValue(nFirst);
                UpdateCount();
            });
    connect(m_pLast, &QSpinBox::valueChanged, this,
            [this](int nLast)
            {
                if (m_pFirst->value() > nLast)
                    m_pFirst->setValue(nLast);
                UpdateCount();
            });
    connect(m_pEveryFrames, &QSpinBox::valueChanged, this, &CRangeGrabDlg::UpdateCount);
    connect(m_pEverySec, &QDoubleSpinBox::valueChanged, this, &CRangeGrabDlg::UpdateCount);
    connect(pGroup, &QButtonGroup::buttonToggled, this, &CRangeGrabDlg::UpdateCount);
    UpdateCount();
}

std::vector<quint32> CRangeGrabDlg::GetFrames() const
{
    const quint32 nFirst = quint32(m_pFirst->value());
    const quint32 nLast = quint32(m_pLast->value());
    if (m_pBySeconds->isChecked())
        return CRangePlan::EverySeconds(nFirst, nLast, m_pEverySec->value(), m_Rate);
    return CRangePlan::EveryFrames(nFirst, nLast, quint32(m_pEveryFrames->value()));
}

void CRangeGrabDlg::UpdateCount()
{
    m_pEveryFrames->setEnabled(m_pByFrames->isChecked());
    m_pEverySec->setEnabled(m_pBySeconds->isChecked());
    // The list is built in full just for its size, at each change of a control.
    const size_t nFrames = GetFrames().size();
    m_pCount->setText(nFrames == 1 ? tr("1 image will be grabbed.")
                                   : tr("%1 images will be grabbed.").arg(nFrames));
    m_pOk->setEnabled(nFrames > 0);
}

void CRangeGrabDlg::accept()
{
    QSettings profile = Profile();
    // The first and last frame are not stored, as they depend on the file.
    profile.setValue(QLatin1String(KeyBySeconds), m_pBySeconds->isChecked());
    profile.setValue(QLatin1String(KeyEveryFrames), m_pEveryFrames->value());
    profile.setValue(QLatin1String(KeyEverySec), m_pEverySec->value());
    QDialog::accept();
}
