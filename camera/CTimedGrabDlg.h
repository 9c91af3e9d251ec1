#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

// Asks how a timed grab runs: every T seconds, and optionally stop after K grabs. The answers
// are remembered in the profile for the next time. User-interface thread only.
class CTimedGrabDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CTimedGrabDlg(QWidget* pParent = nullptr);

    double GetIntervalSec() const;
    // 0: no limit.
    int GetStopAfter() const;

    void accept() override;

    QDoubleSpinBox* m_pEverySec;
    QCheckBox* m_pStop;
    QSpinBox* m_pStopAfter;
};
