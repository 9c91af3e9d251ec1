#pragma once

#include "SFrameRate.h"

#include <QDialog>
#include <QtGlobal>

#include <vector>

class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// Asks which frames Grab Range takes: the first and last frame (by default the current frame
// to the last one) and a step, every N frames or every T seconds. The step is remembered in
// the profile for the next time. User-interface thread only.
class CRangeGrabDlg : public QDialog
{
    Q_OBJECT

public:
    // nFrameCount frames at rate; nCurrent is the player's frame.
    CRangeGrabDlg(quint32 nFrameCount, quint32 nCurrent, const SFrameRate& rate,
                  QWidget* pParent = nullptr);

    // The frames chosen, ascending (see CRangePlan).
    std::vector<quint32> GetFrames() const;

    void accept() override;

    QSpinBox* m_pFirst;
    QSpinBox* m_pLast;
    QRadioButton* m_pByFrames;
    QSpinBox* m_pEveryFrames;
    QRadioButton* m_pBySeconds;
    QDoubleSpinBox* m_pEverySec;

private:
    void UpdateCount();

    SFrameRate m_Rate;
    QLabel* m_pCount;
    QWidget* m_pOk;
};
