#pragma once

#include <QDialog>

class QListWidget;
class QMdiArea;
class QPushButton;

// "Windows...": lists the library windows of the MDI area; activates one or closes the selected
// ones. User-interface thread only.
class CWindowsDlg : public QDialog
{
    Q_OBJECT

public:
    CWindowsDlg(QMdiArea* pArea, QWidget* pParent = nullptr);

    QListWidget* GetList() const { return m_pList; }
    // Activates the current row's window and closes the dialog.
    void OnActivate();
    // Closes every selected window; the list then shows the rest.
    void OnCloseWindows();

private:
    void FillList();
    void UpdateButtons();

    QMdiArea* m_pArea; // not owning
    QListWidget* m_pList = nullptr;
    QPushButton* m_pActivate = nullptr;
    QPushButton* m_pClose = nullptr;
};
