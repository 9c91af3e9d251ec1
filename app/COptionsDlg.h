#pragma once

#include <QDialog>
#include <QString>
#include <QtGlobal>

#include <functional>

class QComboBox;
class QLineEdit;

// The Options dialog: image folder and image type of later grabs, changed in g_SetObj only on
// OK; and whether interlaced frames are deinterlaced, kept in the QSettings profile (not in the
// library file) and applied at once. User-interface thread only.
class COptionsDlg : public QDialog
{
    Q_OBJECT

public:
    // Control ids of the dialog resource, also the controls' object names.
    static constexpr int IdcImagePath = 1001;
    static constexpr int IdcBrowse = 1003;
    static constexpr int IdcImageType = 1005;
    static constexpr int IdcDeinterlace = 1007;

    explicit COptionsDlg(QWidget* pParent = nullptr);

    // 0x00BBGGRR; repaints.
    void SetBackgroundColor(quint32 clrBack);

    // The folder browser: returns the chosen folder, or an empty string when cancelled.
    // Tests replace it; an empty function restores the real one.
    using FolderBrowser = std::function<QString(QWidget* pParent, const QString& strTitle)>;
    static void SetFolderBrowser(FolderBrowser browser);

    // The profile's "Deinterlace" choice given to the video engine; at start-up.
    static void ApplyStoredDeinterlace();

    void OnBrowse();
    void accept() override;

    QString m_strImagePath;
    QComboBox* m_cbImageType = nullptr;
    int m_nTypeIndex = 0;
    QComboBox* m_cbDeinterlace = nullptr; // index 0 Auto, 1 Off

private:
    void OnInitDialog();
    // Moves the fields into the controls (false) or the controls into the fields (true).
    void UpdateData(bool bSaveAndValidate);

    QLineEdit* m_pPathEdit = nullptr;
};
