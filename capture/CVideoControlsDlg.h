#pragma once

#include "CV4l2Rows.h"

#include <QDialog>
#include <functional>

// "Video Source": one editor per device control (slider, check box, list or button), named
// "control_<id>"; every change is applied at once through apply.
class CVideoControlsDlg : public QDialog
{
    Q_OBJECT
public:
    using Apply = std::function<void(quint32 nId, int nValue)>;
    CVideoControlsDlg(const std::vector<SControlRow>& lstRows, Apply apply, QWidget* pParent);

private:
    QWidget* Editor(const SControlRow& row);

    Apply m_apply;
};
