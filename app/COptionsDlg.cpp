/*
 * Edits the image folder, the image type and the deinterlace mode, and commits them when OK is
 * pressed. Folder and type travel from g_SetObj into members, from there into the controls through
 * UpdateData, and back the same way in accept. The deinterlace mode bypasses those members: its
 * combo box is set from CDeinterlacer and written both there and to the stored profile.
 * ApplyStoredDeinterlace brings the stored mode into CDeinterlacer, so it has to run before the
 * dialog is built for the box to show that mode.
 */
#include "COptionsDlg.h"

#include "CDeinterlacer.h"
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
#include <QSettings>

#include <algorithm>

namespace
{
const char* const KeyDeinterlace = "Deinterlace";

// QSettings cannot be copied; the returned object is built directly in the caller's expression. It
// lives for that one statement, and its destructor writes out pending changes.
QSettings Profile()
{
    return QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"));
}

COptionsDlg::FolderBrowser& CurrentBrowser()
{
    static COptionsDlg::FolderBrowser browser;
    return browser;
}

// An empty result means that no folder was chosen.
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
    // Adding 37 before dividing by 38 rounds up, giving the smallest unit at which 38 units hold
    // the label. A label 60 pixels wide gives (240 + 37) / 38 = 7, and 38 * 7 / 4 = 66 pixels; a
    // unit of 6 would give only 57.
    explicit CDialogUnits(const QFontMetrics& fm)
        : m_nBaseX(std::max(fm.averageCharWidth(),
                            (fm.horizontalAdvance(QStringLiteral("Image Type")) * 4 + 37) / 38)),
          m_nBaseY(fm.height())
    {
    }
    QRect Rect(int x, int y, int cx, int cy) const
    {
        // Multiplies before dividing, so that the fraction is lost only once. With bases 7 and 14,
        // Rect(49, 14, 183, 14) becomes x 85, y 24, width 320 and height 24.
        return QRect(x * m_nBaseX / 4, y * m_nBaseY / 8, cx * m_nBaseX / 4, cy * m_nBaseY / 8);
    }

private:
    int m_nBaseX;
    int m_nBaseY;
};

// The position in this list is the image type code kept in g_SetObj.m_nImageType, so reordering
// the entries would change the meaning of stored codes.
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
    // Measured from the 8-point font set just above; the fixed positions below all depend on it,
    // as no layout manager moves the controls.
    const CDialogUnits du{QFontMetrics(font)};
    setFixedSize(du.Rect(0, 0, 298, 101).size());

    auto* pPathLabel = new QLabel(tr("Image Path"), this);
    pPathLabel->setGeometry(du.Rect(7, 16, 38, 8));
    m_pPathEdit = new QLineEdit(this);
    m_pPathEdit->setObjectName(QString::number(IdcImagePath));
    m_pPathEdit->setReadOnly(true);
    m_pPathEdit->setGeometry(du.Rect(49, 14, 183, 14));
    auto* pBrowse = new QPushButton(tr("Browse.."), this);
    pBrowse->setObjectName(QString::number(IdcBrowse));
    // A push button in a dialog is otherwise auto-default and would take the Enter key from OK
    // while it has the focus.
    pBrowse->setAutoDefault(false);
    pBrowse->setGeometry(du.Rect(241, 15, 50, 14));
    auto* pTypeLabel = new QLabel(tr("Image Type"), this);
    pTypeLabel->setGeometry(du.Rect(7, 38, 39, 8));
    m_cbImageType = new QComboBox(this);
    m_cbImageType->setObjectName(QString::number(IdcImageType));
    m_cbImageType->setGeometry(du.Rect(49, 35, 183, 14));
    auto* pDeinterlaceLabel = new QLabel(tr("Deinterlace interlaced frames"), this);
    pDeinterlaceLabel->setGeometry(du.Rect(7, 60, 112, 8));
    m_cbDeinterlace = new QComboBox(this);
    m_cbDeinterlace->setObjectName(QString::number(IdcDeinterlace));
    m_cbDeinterlace->setGeometry(du.Rect(121, 57, 111, 14));
    m_cbDeinterlace->addItem(tr("Auto"));
    m_cbDeinterlace->addItem(tr("Off"));
    pDeinterlaceLabel->setBuddy(m_cbDeinterlace);
    auto* pOk = new QPushButton(tr("OK"), this);
    pOk->setObjectName(QStringLiteral("IDOK"));
    pOk->setDefault(true);
    pOk->setGeometry(du.Rect(187, 80, 50, 14));
    auto* pCancel = new QPushButton(tr("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("IDCANCEL"));
    pCancel->setAutoDefault(false);
    pCancel->setGeometry(du.Rect(241, 80, 50, 14));
    setTabOrder(m_pPathEdit, pBrowse);
    setTabOrder(pBrowse, m_cbImageType);
    setTabOrder(m_cbImageType, m_cbDeinterlace);
    setTabOrder(m_cbDeinterlace, pOk);
    setTabOrder(pOk, pCancel);

    connect(pBrowse, &QPushButton::clicked, this, &COptionsDlg::OnBrowse);
    connect(pOk, &QPushButton::clicked, this, &COptionsDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &COptionsDlg::reject);
    // Comes last because it fills the controls created above.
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

// An empty function brings back the system's folder dialog.
void COptionsDlg::SetFolderBrowser(FolderBrowser browser)
{
    CurrentBrowser() = std::move(browser);
}

void COptionsDlg::ApplyStoredDeinterlace()
{
    // Anything but "Off" (a missing or unknown value too) is the default, Auto.
    const bool bOff =
        Profile().value(QLatin1String(KeyDeinterlace)).toString() == QLatin1String("Off");
    CDeinterlacer::SetMode(bOff ? EDeinterlace::Off : EDeinterlace::Auto);
}

// The type list must be filled before UpdateData, which checks the type code against the number of
// entries. In the deinterlace box, index 0 is Auto and 1 is Off, the order in which the
// constructor added them.
void COptionsDlg::OnInitDialog()
{
    for (const char* pszText : TypeTexts)
        m_cbImageType->addItem(tr(pszText));
    m_strImagePath = g_SetObj.m_strImageDir;
    m_nTypeIndex = g_SetObj.m_nImageType;
    m_cbDeinterlace->setCurrentIndex(CDeinterlacer::GetMode() == EDeinterlace::Off ? 1 : 0);
    UpdateData(false);
}

// True copies from the controls to the members, false from the members to the controls. The
// deinterlace box is not part of it.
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
    // Changes the current directory of the whole process at once, whereas the image path stays in
    // the dialog until OK.
    QDir::setCurrent(strFolder);
    m_strImagePath = QDir::cleanPath(strFolder);
    UpdateData(false);
}

// The controls are read first and g_SetObj is filled before OptionsChanged is called, so the new
// folder and type are in place by then. Cancel goes to reject and writes none of this.
void COptionsDlg::accept()
{
    UpdateData(true);
    g_SetObj.m_strImageDir = m_strImagePath;
    g_SetObj.m_nImageType = m_nTypeIndex;
    CLibraryNotifier::Instance().OptionsChanged();
    const bool bOff = m_cbDeinterlace->currentIndex() == 1;
    Profile().setValue(QLatin1String(KeyDeinterlace),
                       bOff ? QStringLiteral("Off") : QStringLiteral("Auto"));
    // The profile entry serves later runs through ApplyStoredDeinterlace; this call switches the
    // running program.
    CDeinterlacer::SetMode(bOff ? EDeinterlace::Off : EDeinterlace::Auto);
    QDialog::accept();
}
