// Timed grabs from the test pattern: K grabs are K images in order, the toggle is checked while
// it runs, Stop of the channel ends it, and the toggle asks how through its dialog.
#include "CTimedGrab.h"
#include "CTimedGrabDlg.h"
#include "CamFixture.h"
#include "WaitFor.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>

namespace
{
// The dialog remembers its answers in the profile: a profile of this test's own.
class TimedGrabTest : public CamPaneTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_profile.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_profile.path());
        CamPaneTest::SetUp();
    }
    QTemporaryDir m_profile;
};

TEST_F(TimedGrabTest, StopsAfterKGrabsEachAnImageInOrder)
{
    StartPicture();
    CTimedGrab& timed = *m_pPane->GetTimedGrab();
    timed.Start(0.3, 4);
    EXPECT_TRUE(timed.IsActive());
    EXPECT_TRUE(Action(ID_CAM_TIMEDGRAB)->isChecked());
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_lstClips.size() == 4 && !timed.IsActive(); }));
    EXPECT_FALSE(Action(ID_CAM_TIMEDGRAB)->isChecked());
    // Nothing more comes.
    QElapsedTimer wait;
    wait.start();
    WaitFor([&] { return wait.elapsed() > 900; });
    ASSERT_EQ(m_Sink.m_lstClips.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m_Sink.m_lstClips[size_t(i)]->m_strName,
                  QStringLiteral("Test Pattern 1_%1").arg(i + 1));
        EXPECT_TRUE(QFile::exists(m_Sink.m_lstClips[size_t(i)]->m_strPath));
    }
    EXPECT_EQ(ImageFiles().size(), 4);
    EXPECT_TRUE(m_Sink.m_bOnAppThread);
}

TEST_F(TimedGrabTest, GrabsEveryIntervalUntilTheChannelStops)
{
    StartPicture();
    CTimedGrab& timed = *m_pPane->GetTimedGrab();
    QElapsedTimer elapsed;
    elapsed.start();
    timed.Start(0.4, 0);
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_lstClips.size() >= 3; }));
    // The first at once, then one per interval: the third not before two intervals.
    EXPECT_GE(elapsed.elapsed(), 750);
    EXPECT_TRUE(timed.IsActive());
    Press(ID_CAM_STOP);
    EXPECT_FALSE(timed.IsActive());
    EXPECT_FALSE(Action(ID_CAM_TIMEDGRAB)->isChecked());
    EXPECT_FALSE(Action(ID_CAM_TIMEDGRAB)->isEnabled());
    const size_t nAtStop = m_Sink.m_lstClips.size();
    QElapsedTimer wait;
    wait.start();
    WaitFor([&] { return wait.elapsed() > 1200; });
    // At most the one asked for just before Stop is still filed, and only after Preview.
    EXPECT_LE(m_Sink.m_lstClips.size(), nAtStop + 1);
    EXPECT_LE(timed.GetGrabCount(), int(nAtStop) + 1);
}

TEST_F(TimedGrabTest, ToggleAsksHowAndPressingAgainEndsIt)
{
    StartPicture();
    QTimer::singleShot(0, this->m_pPane.get(),
                       []
                       {
                           auto* pDlg =
                               qobject_cast<CTimedGrabDlg*>(QApplication::activeModalWidget());
                           ASSERT_NE(pDlg, nullptr);
                           pDlg->m_pEverySec->setValue(10);
                           pDlg->m_pStop->setChecked(true);
                           pDlg->m_pStopAfter->setValue(3);
                           pDlg->accept();
                       });
    Press(ID_CAM_TIMEDGRAB);
    EXPECT_TRUE(m_pPane->GetTimedGrab()->IsActive());
    EXPECT_TRUE(Action(ID_CAM_TIMEDGRAB)->isChecked());
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_lstClips.size() == 1; })); // the one at once
    Press(ID_CAM_TIMEDGRAB);
    EXPECT_FALSE(m_pPane->GetTimedGrab()->IsActive());
    EXPECT_FALSE(Action(ID_CAM_TIMEDGRAB)->isChecked());

    // The answers are offered again; Cancel starts nothing.
    QTimer::singleShot(0, this->m_pPane.get(),
                       []
                       {
                           auto* pDlg =
                               qobject_cast<CTimedGrabDlg*>(QApplication::activeModalWidget());
                           ASSERT_NE(pDlg, nullptr);
                           EXPECT_DOUBLE_EQ(pDlg->GetIntervalSec(), 10.0);
                           EXPECT_EQ(pDlg->GetStopAfter(), 3);
                           pDlg->reject();
                       });
    Press(ID_CAM_TIMEDGRAB);
    EXPECT_FALSE(m_pPane->GetTimedGrab()->IsActive());
    EXPECT_FALSE(Action(ID_CAM_TIMEDGRAB)->isChecked());
}
} // namespace
