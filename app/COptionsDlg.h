#pragma once

#include <QDialog>
#include <QString>
#include <QtGlobal>

#include <functional>

class QComboBox;
class QLineEdit;

// The Options dialog: image folder and image type of later grabs. Changes g_SetObj only on OK.
// User-interface thread only.
class COptionsDlg : public QDialog
{
    Q_OBJECT

public:
    // Control ids of the dialog resource, also the controls' object names.
    static constexpr int IdcImagePath = 1001;
    static constexpr int IdcBrowse = 1003;
    static constexpr int IdcImageType = 1005;

    explicit COptionsDlg(QWidget* pParent = nullptr);

    // 0x00BBGGRR; repaints.
    void SetBackgroundColor(quint32 clrBack);

    // The folder browser: returns the chosen folder, or an empty string when cancelled.
    // Tests replace it; an empty function restores the real one.
    using FolderBrowser = std::function<QString(QWidget* pParent, const QString& strTitle)>;
    static void SetFolderBrowser(FolderBrowser browser);

    void OnBrowse();
    void accept() override;

    QString m_strImagePath;
    QComboBox* m_cbImageType = nullptr;
    int m_nTypeIndex = 0;

private:
    void OnInitDialog();
    // Moves the fields into the controls (false) or the controls into the fields (true).
    void UpdateData(bool bSaveAndValidate);

    QLineEdit* m_pPathEdit = nullptr;
};
