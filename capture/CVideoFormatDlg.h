#pragma once

#include "CV4l2Rows.h"

#include <QDialog>

class QListWidget;

// "Video Source": the device's formats, one row each (list "formatList"); the row in use is
// marked "(in use)", bold, and selected.
class CVideoFormatDlg : public QDialog
{
    Q_OBJECT
public:
    CVideoFormatDlg(const std::vector<SFormatRow>& lstRows, int nCurrent, QWidget* pParent);
    // Index of the selected row, -1 for none.
    int SelectedRow() const;

private:
    QListWidget* m_pList;
};
