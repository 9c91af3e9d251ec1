#pragma once

#include <QDialog>

class QListWidget;
class QMainWindow;

// Customize: shows or hides the toolbars of the main window, one check box each. Modeless;
// user-interface thread only.
class CCustomizeDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CCustomizeDlg(QMainWindow* pFrame);

    QListWidget* GetList() const { return m_pList; }

private:
    QListWidget* m_pList = nullptr;
};
