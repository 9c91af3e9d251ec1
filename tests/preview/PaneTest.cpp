/*
 * Drives the preview pane through its toolbar and checks the buttons, their states, the layout,
 * the focus and the two commands that leave the program. Each test shows an image file in the
 * pane, triggers actions by their ids and reads the outcome from the pane's viewer or from the
 * recording shell. The pane has a viewer of its own, separate from the m_dlg that the base fixture
 * shows. The recording shell therefore has to be set on the pane's viewer before a command that
 * opens something is triggered.
 */
#include "PreviewFixture.h"

#include "CEditPane.h"
#include "CEditPaneToolBar.h"
#include "CSetObj.h"

#include <QAction>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

namespace
{
// One expected button: pszPrompt is compared with the action's status tip, pszTip with its tool
// tip.
struct SCommand
{
    int nId;
    const char* pszPrompt;
    const char* pszTip;
    bool bCheckable;
};

// The two texts differ for the last two commands, so a mix-up of status tip and tool tip shows
// there.
constexpr SCommand kCommands[] = {
    {ID_ZOOM_IN, "Zoom In", "Zoom In", true},
    {ID_ZOOM_OUT, "Zoom Out", "Zoom Out", true},
    {ID_ORIGINAL_SIZE, "Original Size", "Original Size", false},
    {ID_FIT_SIZE, "Fit Size", "Fit Size", false},
    {ID_JUMP_EXPLORER, "Jump to explorer", "Jump", false},
    {ID_JUMP_MSPAINT, "Jump to mspaint", "Edit", false},
};
} // namespace

class PaneTest : public PreviewTest
{
protected:
    QAction* Action(int nId) const { return m_pane.GetToolBar()->GetAction(nId); }

    // The entry lives only during this call, while later commands still need its path, so the pane
    // must not rely on the pointer afterwards.
    void ShowInPane(const QString& strPath)
    {
        CClipObj clip;
        clip.SetPath(strPath);
        m_pane.ShowClip(&clip);
        Pump();
    }

    // As a member of the derived class it is destroyed before the base's m_shell, which its viewer
    // may still point to.
    CEditPane m_pane;
};

TEST_F(PaneTest, ToolbarButtonsTextsAndOrder)
{
    // Writes the toolbar as one string with "|" for a separator, so a single comparison covers
    // order and grouping.
    QStringList lstOrder;
    for (QAction* pAction : m_pane.GetToolBar()->actions())
        lstOrder << (pAction->isSeparator() ? QStringLiteral("|") : pAction->statusTip());
    EXPECT_EQ(lstOrder.join(','), QStringLiteral("Zoom In,Zoom Out,|,Original Size,Fit Size,|,"
                                                 "Jump to explorer,Jump to mspaint"));
    for (const SCommand& command : kCommands)
    {
        QAction* pAction = Action(command.nId);
        ASSERT_NE(pAction, nullptr) << command.nId;
        EXPECT_EQ(pAction->statusTip(), QString::fromLatin1(command.pszPrompt));
        EXPECT_EQ(pAction->toolTip(), QString::fromLatin1(command.pszTip));
        EXPECT_EQ(pAction->isCheckable(), command.bCheckable) << command.nId;
        EXPECT_FALSE(pAction->icon().isNull()) << command.nId;
        // An icon made from a missing file is not null by itself; only drawing a pixmap shows that
        // there is an image behind it.
        EXPECT_FALSE(pAction->icon().pixmap(16, 16).isNull()) << command.nId;
    }
}

TEST_F(PaneTest, CommandsEnabledOnlyOnceAnImageIsShownAndZoomButtonsChecked)
{
    for (const SCommand& command : kCommands)
        EXPECT_FALSE(Action(command.nId)->isEnabled()) << command.nId;

    // A file that cannot be decoded is still a shown entry.
    ShowInPane(QDir(m_strDir).filePath(QStringLiteral("missing.png")));
    for (const SCommand& command : kCommands)
        EXPECT_TRUE(Action(command.nId)->isEnabled()) << command.nId;

    ShowInPane(MakeImage(1600, 1200));
    CEditDlg* pDlg = m_pane.GetEditDlg();
    // Each row is a command and the check states expected after it. Original and fit size keep the
    // states of the last zoom, as rows three and six show.
    const struct
    {
        int nId;
        bool bZoomIn;
        bool bZoomOut;
    } steps[] = {
        {ID_ZOOM_IN, true, false},  {ID_ZOOM_IN, true, false},  {ID_ORIGINAL_SIZE, true, false},
        {ID_ZOOM_OUT, false, true}, {ID_ZOOM_OUT, false, true}, {ID_FIT_SIZE, false, true},
        {ID_ZOOM_IN, true, false},
    };
    for (const auto& step : steps)
    {
        // trigger() toggles a checkable action by itself, so a second zoom in would uncheck the
        // button unless the pane sets the state again. The repeated rows catch that.
        Action(step.nId)->trigger();
        Pump();
        EXPECT_EQ(Action(ID_ZOOM_IN)->isChecked(), step.bZoomIn) << step.nId;
        EXPECT_EQ(Action(ID_ZOOM_OUT)->isChecked(), step.bZoomOut) << step.nId;
        EXPECT_EQ(pDlg->IsZoomIn(), step.bZoomIn);
        EXPECT_FALSE(Action(ID_ORIGINAL_SIZE)->isChecked());
        EXPECT_FALSE(Action(ID_FIT_SIZE)->isChecked());
    }
    Action(ID_FIT_SIZE)->trigger();
    EXPECT_TRUE(pDlg->IsFit());
}

TEST_F(PaneTest, LayoutColourAndFocus)
{
    EXPECT_EQ(m_pane.objectName(), QStringLiteral("editPane"));
    EXPECT_EQ(m_pane.GetEditDlg()->GetBackgroundColor(), g_SetObj.m_clrBack);
    // The three colour bytes are equal, so this check does not depend on their order.
    m_pane.SetBackColor(0x008D8D8D);
    EXPECT_EQ(m_pane.GetEditDlg()->GetBackgroundColor(), 0x008D8D8Du);

    // A second pane in a real window with a line edit that can hold the focus. The window has to
    // be active, or no widget would report having it.
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pEdit = new QLineEdit(&window);
    pLayout->addWidget(pEdit);
    auto* pPane = new CEditPane(&window);
    pLayout->addWidget(pPane);
    window.resize(500, 450);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Toolbar over the full width at its own height, the viewer below filling the rest.
    const int nBar = pPane->GetToolBar()->sizeHint().height();
    EXPECT_EQ(pPane->GetToolBar()->geometry(), QRect(0, 0, pPane->width(), nBar));
    EXPECT_EQ(pPane->GetEditDlg()->geometry(),
              QRect(0, nBar, pPane->width(), pPane->height() - nBar));
    // Resizes the pane directly, past the window's layout. The toolbar keeps its height and the
    // viewer gets the remaining 200 - nBar pixels.
    pPane->resize(300, 200);
    EXPECT_EQ(pPane->GetEditDlg()->geometry(), QRect(0, nBar, 300, 200 - nBar));

    // The focus is first put elsewhere, so the check proves that the pane hands it on to its
    // viewer.
    pEdit->setFocus();
    pPane->setFocus();
    EXPECT_TRUE(pPane->GetEditDlg()->hasFocus());

    pEdit->setFocus();
    QTest::mouseClick(pPane->GetEditDlg()->viewport(), Qt::RightButton);
    EXPECT_TRUE(pEdit->hasFocus()) << "only the left button takes the focus";
    QTest::mouseClick(pPane->GetEditDlg()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(pPane->GetEditDlg()->hasFocus());
}

TEST_F(PaneTest, ExploreAndEditOpenTheFolderAndTheFile)
{
    // A name a shell would misread: the path must reach the desktop untouched.
    const QString strPath = MakeImage(200, 100, QStringLiteral("grab 1; $(touch x) 'q'.png"));
    m_pane.GetEditDlg()->SetDesktopShell(&m_shell);
    ShowInPane(strPath);
    Action(ID_JUMP_EXPLORER)->trigger();
    Action(ID_JUMP_MSPAINT)->trigger();
    // Fatal because the next lines index the list. The entries stand in the order of the triggers:
    // folder, then file.
    ASSERT_EQ(m_shell.m_lstUrls.size(), 2);
    EXPECT_EQ(m_shell.m_lstUrls[0], QUrl::fromLocalFile(m_strDir));
    EXPECT_EQ(m_shell.m_lstUrls[1], QUrl::fromLocalFile(strPath));
    // The URL percent-encodes special characters; turning it back has to give exactly the same
    // path.
    EXPECT_EQ(m_shell.m_lstUrls[1].toLocalFile(), strPath);
    EXPECT_TRUE(m_shell.m_lstMessages.isEmpty());

    // An editor the user configured is run directly with the file as its one argument.
    QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"))
        .setValue(QStringLiteral("ImageEditor"), QStringLiteral("/usr/bin/my editor"));
    // The pane existed before the setting was written and has already run this command without it,
    // so the value has to be looked up anew.
    Action(ID_JUMP_MSPAINT)->trigger();
    // Removed before the assertions, since a failing ASSERT would return and leave the editor set
    // for later tests.
    QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"))
        .remove(QStringLiteral("ImageEditor"));
    ASSERT_EQ(m_shell.m_lstPrograms.size(), 1);
    EXPECT_EQ(m_shell.m_lstPrograms[0],
              (QStringList{QStringLiteral("/usr/bin/my editor"), strPath}));
    // Still the two earlier URLs: a configured editor replaces the desktop's handler and does not
    // run in addition to it.
    EXPECT_EQ(m_shell.m_lstUrls.size(), 2);
}

TEST_F(PaneTest, ExploreAndEditOnADeletedFileTellTheFullPath)
{
    const QString strPath = MakeImage(200, 100, QStringLiteral("deleted later.png"));
    m_pane.GetEditDlg()->SetDesktopShell(&m_shell);
    ShowInPane(strPath);
    // Deleted only after the preview, so the commands have to check the file when they are
    // triggered.
    ASSERT_TRUE(QFile::remove(strPath));
    Action(ID_JUMP_EXPLORER)->trigger();
    Action(ID_JUMP_MSPAINT)->trigger();
    const QString strMessage = strPath + QStringLiteral(" don't exist");
    // One message for each command, with the same text for both.
    EXPECT_EQ(m_shell.m_lstMessages, (QStringList{strMessage, strMessage}));
    EXPECT_TRUE(m_shell.m_lstUrls.isEmpty());
    EXPECT_TRUE(m_shell.m_lstPrograms.isEmpty());
    // The preview itself still shows the image read when it was previewed.
    EXPECT_FALSE(m_pane.GetEditDlg()->GetImageRect().isEmpty());
}
