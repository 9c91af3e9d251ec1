/*
 * Checks what a user meets in the camera pane: enabled buttons, their texts, the picture, the
 * layout and the focus. The tests trigger the tool bar's actions and compare the buttons with one
 * of two states, idle (preview on, the running commands off) or running (the reverse). Frame
 * counts from the tap show whether the channel really delivers or pauses. Dialogs are answered by
 * a hook, which has to be set before the command that may open one.
 */
#include "CamFixture.h"

#include <QDialog>
#include <QtTest/QTest>

namespace
{
using CamPaneUiTest = CamPaneTest;

// Property and Format are expected to be enabled in both states, so they take no parameter.
void ExpectEnabled(const CCamPaneToolBar& bar, bool bPreview, bool bRunning)
{
    EXPECT_TRUE(bar.GetAction(ID_CAM_PROPERTY)->isEnabled());
    EXPECT_TRUE(bar.GetAction(ID_CAM_FORMAT)->isEnabled());
    EXPECT_EQ(bar.GetAction(ID_CAM_PREVIEW)->isEnabled(), bPreview);
    EXPECT_EQ(bar.GetAction(ID_CAM_STOP)->isEnabled(), bRunning);
    EXPECT_EQ(bar.GetAction(ID_CAM_GRAB)->isEnabled(), bRunning);
    EXPECT_EQ(bar.GetAction(ID_CAM_TIMEDGRAB)->isEnabled(), bRunning);
}

TEST_F(CamPaneUiTest, CreatedPaneOffersPropertyFormatAndPreview)
{
    ExpectEnabled(*m_pPane->GetToolBar(), true, false);
    // The name carries the channel's number in the library, which is not 0 when real cameras come
    // before the test patterns.
    EXPECT_EQ(m_pPane->objectName(), QStringLiteral("CamPane%1").arg(m_nChan));
    EXPECT_EQ(Dlg().m_bStopped, 1);

    // Buttons, separators, texts and icons in order.
    const struct
    {
        int nId; // 0: separator
        const char* pszStatus;
        const char* pszTip;
    } kButtons[] = {
        {ID_CAM_PROPERTY, "Set the vidoe Property", "Property"},
        {ID_CAM_FORMAT, "Set the video format", "Format"},
        {0, nullptr, nullptr},
        {ID_CAM_PREVIEW, "Preview", "Preview"},
        {ID_CAM_STOP, "Stop", "Stop"},
        {0, nullptr, nullptr},
        {ID_CAM_GRAB, "Grab Image", "Grab Image"},
        {ID_CAM_TIMEDGRAB, "Grab an image every few seconds until pressed again", "Timed Grab"},
    };
    const QList<QAction*> lstActions = m_pPane->GetToolBar()->actions();
    // Stops the test on a different count, since the loop below indexes the actions by table
    // position.
    ASSERT_EQ(lstActions.size(), qsizetype(std::size(kButtons)));
    for (size_t i = 0; i < std::size(kButtons); ++i)
    {
        SCOPED_TRACE(i);
        QAction* pAction = lstActions[qsizetype(i)];
        EXPECT_EQ(pAction->isSeparator(), kButtons[i].nId == 0);
        if (kButtons[i].nId == 0)
            continue;
        EXPECT_EQ(pAction->data().toInt(), kButtons[i].nId);
        EXPECT_EQ(pAction->statusTip(), QString::fromLatin1(kButtons[i].pszStatus));
        EXPECT_EQ(pAction->toolTip(), QString::fromLatin1(kButtons[i].pszTip));
        EXPECT_FALSE(pAction->icon().pixmap(16, 16).isNull());
    }

    // The picture is adopted into control 1006; the dialog has the colour of its creation.
    QWidget* pControl = Dlg().findChild<QWidget*>(QStringLiteral("1006"));
    ASSERT_NE(pControl, nullptr);
    EXPECT_NE(VideoOf(pControl), nullptr);
    EXPECT_EQ(Dlg().GetBackColor(), g_SetObj.m_clrBack);
}

TEST_F(CamPaneUiTest, PreviewThenStopPausesTheChannelAndRestoresTheButtons)
{
    m_pPane->show();
    StartPicture();
    ExpectEnabled(*m_pPane->GetToolBar(), false, true);
    EXPECT_EQ(Dlg().m_bStopped, 0);
    QWidget* pVideo = VideoOf(Dlg().GetVideoControl());
    // A frame counted by the tap need not be painted yet, so this waits with events running until
    // the picture shows.
    ASSERT_TRUE(WaitFor([&] { return !IsBlack(pVideo); }));

    Press(ID_CAM_STOP);
    ExpectEnabled(*m_pPane->GetToolBar(), true, false);
    EXPECT_EQ(Dlg().m_bStopped, 1);
    // Counted after the Stop command has returned: from then on not a single frame may arrive, and
    // 150 ms would be enough for several.
    const size_t nStoppedAt = m_Tap.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    QApplication::processEvents();
    EXPECT_EQ(m_Tap.Count(), nStoppedAt);
    EXPECT_FALSE(IsBlack(pVideo)) << "paused, not stopped: the last frame stays";

    // Also proves that Preview was enabled again, as Press asserts it.
    StartPicture(); // runs again
}

TEST_F(CamPaneUiTest, FormatWhilePreviewingRunsAgainInTheNewSize)
{
    StartPicture();
    CCapBase::SetDialogHook(FormatRowAnswer(QStringLiteral("320 x 240")));
    Press(ID_CAM_FORMAT);
    // Read after the command has returned, so the last width belongs to a frame delivered since
    // the format change.
    const size_t nAfter = m_Tap.Count();
    ASSERT_TRUE(WaitUntil([&] { return m_Tap.Count() >= nAfter + 2; }));
    EXPECT_EQ(m_Tap.LastWidth(), 320);
    ExpectEnabled(*m_pPane->GetToolBar(), false, true);
    EXPECT_EQ(Dlg().m_bStopped, 0);

    // A grab now has the new size.
    Press(ID_CAM_GRAB);
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_lstClips.size() == 1; }));
    // The copy has to follow the frame's own size, 320 now, and not the 640 of the earlier
    // picture.
    EXPECT_EQ(m_Sink.m_lstClips[0]->GetImage().GetWidth(), 320);
}

TEST_F(CamPaneUiTest, PropertyOfATestPatternShowsNoDialogAndChangesNothing)
{
    int nShown = 0;
    // Had a dialog come up, the hook would count it and reject it, so the test would fail rather
    // than wait for a user.
    CCapBase::SetDialogHook(
        [&nShown](QDialog&)
        {
            ++nShown;
            return int(QDialog::Rejected);
        });
    Press(ID_CAM_PROPERTY);
    EXPECT_EQ(nShown, 0);
    ExpectEnabled(*m_pPane->GetToolBar(), true, false);
}

TEST_F(CamPaneUiTest, ResizingKeepsTheToolBarAtItsHeightAndThePictureFillingTheRest)
{
    m_pPane->show();
    StartPicture();
    const int nBarHeight = m_pPane->GetToolBar()->sizeHint().height();
    ASSERT_GT(nBarHeight, 0);
    for (const QSize size : {QSize(400, 360), QSize(260, 500), QSize(900, 200), QSize(120, 40)})
    {
        // Packs the size into one number for the failure message: 400 x 360 reads 4000360.
        SCOPED_TRACE(size.width() * 10000 + size.height());
        m_pPane->resize(size);
        QApplication::processEvents();
        EXPECT_EQ(m_pPane->GetToolBar()->geometry(), QRect(0, 0, size.width(), nBarHeight));
        // The dialog takes what the bar leaves: with a bar 30 high, a pane of 400 x 360 gives it
        // 400 x 330 at y = 30.
        EXPECT_EQ(Dlg().geometry(), QRect(0, nBarHeight, size.width(), size.height() - nBarHeight));
        QFrame* pControl = Dlg().GetVideoControl();
        EXPECT_EQ(pControl->geometry(), Dlg().rect());
        // The control is a frame, so the picture fills the area inside its border and not its
        // whole rectangle.
        EXPECT_EQ(VideoOf(pControl)->geometry(), pControl->contentsRect());
    }
}

TEST_F(CamPaneUiTest, FocusGoesToTheDialog)
{
    m_pPane->show();
    m_pPane->activateWindow();
    // A widget has the keyboard focus only in the active window, so the check below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pPane.get()));
    m_pPane->setFocus();
    EXPECT_TRUE(Dlg().hasFocus());
}
} // namespace
