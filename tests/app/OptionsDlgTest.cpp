/*
 * Checks what the options dialog shows when it is built and what OK, Cancel and Browse leave
 * behind. The fixture swaps the folder browser for a function that returns a prepared answer, so
 * no real dialog opens, and puts the changed settings back afterwards. Buttons and fields are
 * found by object name, which is a control number as text, or IDOK and IDCANCEL. Picture folder
 * and type live in g_SetObj, while the deinterlace choice lives in the user's profile.
 */
#include "CDeinterlacer.h"
#include "COptionsDlg.h"
#include "ShellFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

namespace
{
// Options over known settings; the folder browser answers with m_strAnswer.
class OptionsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so the values saved next are the ones it leaves; TearDown()
        // restores them before the base cleans up.
        ShellTest::SetUp();
        m_strSavedImageDir = g_SetObj.m_strImageDir;
        m_nSavedType = g_SetObj.m_nImageType;
        m_strSavedCwd = QDir::currentPath();
        // Only a path: the test makes no folder of that name.
        g_SetObj.m_strImageDir = m_home.filePath(QStringLiteral("ImageDir"));
        COptionsDlg::SetFolderBrowser(
            [this](QWidget*, const QString& strTitle)
            {
                m_lstTitles << strTitle;
                return m_strAnswer;
            });
    }
    void TearDown() override
    {
        // The browser function holds this fixture's address, so it has to be removed before the
        // fixture is destroyed.
        COptionsDlg::SetFolderBrowser(nullptr);
        // The current folder belongs to the whole process, and Browse may have moved it into a
        // temporary folder that is deleted after the case.
        QDir::setCurrent(m_strSavedCwd);
        g_SetObj.m_strImageDir = m_strSavedImageDir;
        g_SetObj.m_nImageType = m_nSavedType;
        ShellTest::TearDown();
    }

    static QLineEdit* PathEdit(COptionsDlg& dlg)
    {
        return dlg.findChild<QLineEdit*>(QString::number(COptionsDlg::IdcImagePath));
    }
    static void Click(COptionsDlg& dlg, const QString& strName)
    {
        // The button must exist under that name. click() does nothing on a disabled button.
        dlg.findChild<QPushButton*>(strName)->click();
    }

    QTemporaryDir m_home;
    QString m_strAnswer;
    QStringList m_lstTitles;
    QString m_strSavedImageDir;
    qint32 m_nSavedType = 0;
    QString m_strSavedCwd;
};
} // namespace

TEST_F(OptionsTest, ShowsTheSettingsWithTheFiveTypes)
{
    g_SetObj.m_nImageType = 3;
    COptionsDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(PathEdit(dlg)->text(), g_SetObj.m_strImageDir);
    EXPECT_TRUE(PathEdit(dlg)->isReadOnly());
    QStringList texts;
    for (int i = 0; i < dlg.m_cbImageType->count(); ++i)
        texts << dlg.m_cbImageType->itemText(i);
    EXPECT_EQ(texts, QStringList({QStringLiteral("Microsoft Windows Bitmap(BMP)"),
                                  QStringLiteral("JPEG Format(JPG)"),
                                  QStringLiteral("Portable Network Graphics(PNG)"),
                                  QStringLiteral("Graphics Interchanged Format(GIF)"),
                                  QStringLiteral("Tagged Imaged File Format(TIFF)")}));
    // The stored code is the row number, counted from 0: code 3 selects the fourth entry, GIF.
    EXPECT_EQ(dlg.m_cbImageType->currentIndex(), 3);
    EXPECT_EQ(dlg.findChild<QPushButton*>(QStringLiteral("1003"))->text(),
              QStringLiteral("Browse.."));
}

TEST_F(OptionsTest, OkWithoutChangesKeepsBoth)
{
    g_SetObj.m_nImageType = 2;
    const QString strDir = g_SetObj.m_strImageDir;
    COptionsDlg dlg;
    Click(dlg, QStringLiteral("IDOK"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g_SetObj.m_strImageDir, strDir);
    EXPECT_EQ(g_SetObj.m_nImageType, 2);
}

TEST_F(OptionsTest, StoredCodeOutsideTheListSelectsNothingAndOkStoresMinusOne)
{
    // The list has rows 0 to 4, so 7 selects none. OK then writes the combo box's -1 over the 7,
    // which is lost.
    g_SetObj.m_nImageType = 7;
    COptionsDlg dlg;
    EXPECT_EQ(dlg.m_cbImageType->currentIndex(), -1);
    Click(dlg, QStringLiteral("IDOK"));
    EXPECT_EQ(g_SetObj.m_nImageType, -1);
}

TEST_F(OptionsTest, BrowseThenCancelMovesTheCurrentFolderOnly)
{
    QTemporaryDir chosen;
    m_strAnswer = chosen.path();
    const QString strDir = g_SetObj.m_strImageDir;
    g_SetObj.m_nImageType = 1;
    COptionsDlg dlg;
    Click(dlg, QStringLiteral("1003"));
    EXPECT_EQ(m_lstTitles, QStringList({QStringLiteral("Please select a directory:")}));
    EXPECT_EQ(PathEdit(dlg)->text(), chosen.path());
    // The temporary path may contain a symbolic link, which the current folder reports resolved,
    // so the canonical form is compared.
    EXPECT_EQ(QDir::currentPath(), QDir(chosen.path()).canonicalPath());
    // Differs from the stored 1, so a type that slipped through Cancel would show.
    dlg.m_cbImageType->setCurrentIndex(4);
    Click(dlg, QStringLiteral("IDCANCEL"));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(g_SetObj.m_strImageDir, strDir);
    EXPECT_EQ(g_SetObj.m_nImageType, 1);
    // The current folder is not one of the settings, so Cancel does not move it back.
    EXPECT_EQ(QDir::currentPath(), QDir(chosen.path()).canonicalPath());
}

TEST_F(OptionsTest, BrowseThenOkStoresFolderAndType)
{
    QTemporaryDir chosen;
    m_strAnswer = chosen.path();
    COptionsDlg dlg;
    Click(dlg, QStringLiteral("1003"));
    dlg.m_cbImageType->setCurrentIndex(4);
    Click(dlg, QStringLiteral("IDOK"));
    // The folder is stored as the browser returned it, not in the canonical form.
    EXPECT_EQ(g_SetObj.m_strImageDir, chosen.path());
    EXPECT_EQ(g_SetObj.m_nImageType, 4);
}

TEST_F(OptionsTest, CancelledBrowserChangesNothing)
{
    const QString strCwd = QDir::currentPath();
    const QString strDir = g_SetObj.m_strImageDir;
    // An empty answer stands for a browser that was cancelled. Neither the field nor the current
    // folder may change.
    m_strAnswer.clear();
    COptionsDlg dlg;
    Click(dlg, QStringLiteral("1003"));
    EXPECT_EQ(PathEdit(dlg)->text(), strDir);
    EXPECT_EQ(QDir::currentPath(), strCwd);
}

TEST_F(OptionsTest, DeinterlaceChoiceLivesInTheProfileAndAppliesAtOnce)
{
    QSettings profile(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"));
    // Without the entry, ApplyStoredDeinterlace() has to fall back to Auto, whatever an earlier
    // run stored.
    profile.remove(QStringLiteral("Deinterlace"));
    COptionsDlg::ApplyStoredDeinterlace();
    EXPECT_EQ(CDeinterlacer::GetMode(), EDeinterlace::Auto); // the default
    {
        COptionsDlg dlg;
        auto* pCombo = dlg.findChild<QComboBox*>(QString::number(COptionsDlg::IdcDeinterlace));
        ASSERT_NE(pCombo, nullptr);
        EXPECT_EQ(pCombo->currentText(), QStringLiteral("Auto"));
        // Changed but then cancelled, so the running mode must stay at Auto. The next block makes
        // the same change and confirms it with OK.
        pCombo->setCurrentIndex(1);
        Click(dlg, QStringLiteral("IDCANCEL"));
        EXPECT_EQ(CDeinterlacer::GetMode(), EDeinterlace::Auto);
    }
    {
        COptionsDlg dlg;
        auto* pCombo = dlg.findChild<QComboBox*>(QString::number(COptionsDlg::IdcDeinterlace));
        pCombo->setCurrentIndex(1);
        EXPECT_EQ(pCombo->currentText(), QStringLiteral("Off"));
        Click(dlg, QStringLiteral("IDOK"));
    }
    EXPECT_EQ(CDeinterlacer::GetMode(), EDeinterlace::Off);
    // The dialog may write through a QSettings object of its own; sync() brings this one up to
    // date before it is read.
    profile.sync();
    EXPECT_EQ(profile.value(QStringLiteral("Deinterlace")).toString(), QStringLiteral("Off"));
    // The next start reads it back; the library file knows nothing of it.
    CDeinterlacer::SetMode(EDeinterlace::Auto);
    COptionsDlg::ApplyStoredDeinterlace();
    EXPECT_EQ(CDeinterlacer::GetMode(), EDeinterlace::Off);
    COptionsDlg dlg;
    EXPECT_EQ(
        dlg.findChild<QComboBox*>(QString::number(COptionsDlg::IdcDeinterlace))->currentText(),
        QStringLiteral("Off"));
    // This fixture's TearDown() restores neither the profile entry nor the mode, so the case puts
    // the default back itself.
    profile.remove(QStringLiteral("Deinterlace"));
    CDeinterlacer::SetMode(EDeinterlace::Auto);
}

TEST_F(OptionsTest, FrameOpensOptionsInTheBackgroundColour)
{
    CMainFrame* pFrame = CreateFrame();
    pFrame->OnApplicationLook(216);
    bool bSeen = false;
    // trigger() returns only after the modal dialog has closed, so the checks are queued first and
    // run in the dialog's event loop, where reject() ends it. A failed ASSERT leaves just the
    // lambda; bSeen then stays false and fails the test as well.
    QMetaObject::invokeMethod(
        pFrame,
        [&bSeen]
        {
            auto* pDlg = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(pDlg, nullptr);
            EXPECT_EQ(pDlg->palette().color(QPalette::Window), QColor(0x8D, 0x8D, 0x8D));
            bSeen = true;
            pDlg->reject();
        },
        Qt::QueuedConnection);
    pFrame->GetCommand(32794)->trigger();
    EXPECT_TRUE(bSeen);
}
