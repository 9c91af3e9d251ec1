#pragma once

#include "CV4l2Rows.h"

#include <QDialog>
#include <functional>

// "Video Source": one editor per device control (slider, check box, list or button), named
// "control_<id>"; every change is applied at once through apply. After each change, and every
// second for what the device changes by itself, the controls are queried again and the editors
// follow their values and whether they can be changed (a manual setting that its automatic
// partner releases).
class CVideoControlsDlg : public QDialog
{
    Q_OBJECT
public:
    using Apply = std::function<void(quint32 nId, int nValue)>;
    // The device's controls now; null for none to follow.
    using Query = std::function<std::vector<SControlRow>()>;
    static constexpr int kRefreshMs = 1000;

    CVideoControlsDlg(const std::vector<SControlRow>& lstRows, Apply apply, Query query,
                      QWidget* pParent);

    // Queries the controls and updates the editors (not one the user is dragging).
    void Refresh();

private:
    QWidget* Editor(const SControlRow& row);
    void Applied(quint32 nId, int nValue);

    Apply m_apply;
    Query m_query;
};
