#include "COptionsDlg.h"

#include "CLibraryNotifier.h"
#include "CSetObj.h"
#include "ColorRef.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

namespace
{
COptionsDlg::FolderBrowser& CurrentBrowser()
{
    static COptionsDlg::FolderBrowser browser;
    return browser;
}

QString BrowseForFolder(QWidget* pParent, const QString& strTitle)
{
    if (CurrentBrowser())
        return CurrentBrowser()(pParent, strTitle);
    return QFileDialog::getExistingDirectory(pParent, strTitle, QString(),
                                             QFileDialog::ShowDirsOnly);
}

// The dialog's layout is kept in dialog units of its 8-point font: x / 4 and y / 8 of the
// average character size. Fonts here run wider than the one the layout was drawn for, so the
// horizontal unit grows until the widest label fits its 38 units.
class CDialogUnits
{
public:
    explicit CDialogUnits(const QFontMetrics& fm)
        : m_nBaseX(std::max(fm.averageCharWidth(),
                            (fm.horizontalAdvance(QStringLiteral("Image Type")) * 4 + 37) / 38)),
          m_nBaseY(fm.height())
    {
    }
    QRect Rect(int x, int y, int cx, int cy) const
    {
        return QRect(x * m_nBaseX / 4, y * m_nBaseY / 8, cx * m_nBaseX / 4, cy * m_nBaseY / 8);
    }

private:
    int m_nBaseX;
    int m_nBaseY;
};

const char* const TypeTexts[] = {
    "Microsoft Windows Bitmap(BMP)",   "JPEG Format(JPG)",
    "Portable Network Graphics(PNG)",  "Graphics Interchanged Format(GIF)",
    "Tagged Imaged File Format(TIFF)",
};
} // namespace

COptionsDlg::COptionsDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("COptionsDlg"));
    setWindowTitle(tr("Options"));
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    const CDialogUnits du{QFontMetrics(font)};
    setFixedSize(du.Rect(0, 0, 298, 81).size());

    auto* pPathLabel = new QLabel(tr("Image Path"), this);
    pPathLabel->setGeometry(du.Rect(7, 16, 38, 8));
    m_pPathEdit = new QLineEdit(this);
    m_pPathEdit->setObjectName(QString::number(IdcImagePath));
    m_pPathEdit->setReadOnly(true);
    m_pPathEdit->setGeometry(du.Rect(49, 14, 183, 14));
    auto* pBrowse = new QPushButton(tr("Browse.."), this);
    pBrowse->setObjectName(QString::number(IdcBrowse));
    pBrowse->setAutoDefault(false);
    pBrowse->setGeometry(du.Rect(241, 15, 50, 14));
    auto* pTypeLabel = new QLabel(tr("Image Type"), this);
    pTypeLabel->setGeometry(du.Rect(7, 38, 39, 8));
    m_cbImageType = new QComboBox(this);
    m_cbImageType->setObjectName(QString::number(IdcImageType));
    m_cbImageType->setGeometry(du.Rect(49, 35, 183, 14));
    auto* pOk = new QPushButton(tr("OK"), this);
    pOk->setObjectName(QStringLiteral("IDOK"));
    pOk->setDefault(true);
    pOk->setGeometry(du.Rect(187, 60, 50, 14));
    auto* pCancel = new QPushButton(tr("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("IDCANCEL"));
    pCancel->setAutoDefault(false);
    pCancel->setGeometry(du.Rect(241, 60, 50, 14));
    setTabOrder(m_pPathEdit, pBrowse);
    setTabOrder(pBrowse, m_cbImageType);
    setTabOrder(m_cbImageType, pOk);
    setTabOrder(pOk, pCancel);

    connect(pBrowse, &QPushButton::clicked, this, &COptionsDlg::OnBrowse);
    connect(pOk, &QPushButton::clicked, this, &COptionsDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &COptionsDlg::reject);
    OnInitDialog();
}

void COptionsDlg::SetBackgroundColor(quint32 clrBack)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromRef(clrBack));
    setPalette(pal);
    setAutoFillBackground(true);
    update();
}

void COptionsDlg::SetFolderBrowser(FolderBrowser browser)
{
    CurrentBrowser() = std::move(browser);
}

void COptionsDlg::OnInitDialog()
{
    for (const char* pszText : TypeTexts)
        m_cbImageType->addItem(tr(pszText));
    m_strImagePath = g_SetObj.m_strImageDir;
    m_nTypeIndex = g_SetObj.m_nImageType;
    UpdateData(false);
}

void COptionsDlg::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate)
    {
        m_strImagePath = m_pPathEdit->text();
        m_nTypeIndex = m_cbImageType->currentIndex();
    }
    else
    {
        m_pPathEdit->setText(m_strImagePath);
        // A code outside the list selects nothing (index -1).
        m_cbImageType->setCurrentIndex(
            m_nTypeIndex >= 0 && m_nTypeIndex < m_cbImageType->count() ? m_nTypeIndex : -1);
    }
}

void COptionsDlg::OnBrowse()
{
    const QString strFolder = BrowseForFolder(this, tr("Please select a directory:"));
    if (strFolder.isEmpty())
        return;
    QDir::setCurrent(strFolder);
    m_strImagePath = QDir::cleanPath(strFolder);
    UpdateData(false);
}

void COptionsDlg::accept()
{
    UpdateData(true);
    g_SetObj.m_strImageDir = m_strImagePath;
    g_SetObj.m_nImageType = m_nTypeIndex;
    CLibraryNotifier::Instance().OptionsChanged();
    QDialog::accept();
}
