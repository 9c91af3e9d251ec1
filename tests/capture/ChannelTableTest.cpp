/*
 * Checks how a capture object numbers and names its channels and what it answers for numbers
 * outside its table. Real devices on the machine take the low numbers, so the tests derive the
 * channels they use from GetChanCount instead of fixing them. The last test reads names on a
 * second thread while a channel is played, paused and stopped on the test's own thread.
 */
#include "CaptureFixture.h"

#include <QDialog>

namespace
{
using ChannelTableTest = CaptureTest;

TEST_F(ChannelTableTest, TestCamerasAreListedByNameAfterRealDevices)
{
    for (int nTest : {0, 2, 5})
    {
        SCOPED_TRACE(nTest);
        auto pCap = MakeCapBase(nTest);
        // Real cameras, if the machine has any, come first.
        const int nFirst = pCap->GetChanCount() - nTest;
        // With 5 test cameras and one real device the count is 6, so nFirst is 1 and the patterns
        // sit at 1 to 5.
        ASSERT_GE(nFirst, 0);
        for (int i = 0; i < nTest; ++i)
            EXPECT_EQ(pCap->GetChanName(nFirst + i), QStringLiteral("Test Pattern %1").arg(i + 1));
        EXPECT_TRUE(pCap->GetChanName(pCap->GetChanCount()).isEmpty());
        EXPECT_TRUE(pCap->GetChanName(-1).isEmpty());
    }
}

TEST_F(ChannelTableTest, UnsetOrBrokenCountGivesNoTestCamera)
{
    // The count without test cameras is the baseline; an unset variable and one that is no number
    // must both add nothing to it.
    const int nReal = MakeCapBase(0)->GetChanCount();
    unsetenv("PICTAVO_TEST_CAMERAS");
    EXPECT_EQ(CCapBase().GetChanCount(), nReal);
    setenv("PICTAVO_TEST_CAMERAS", "two", 1);
    EXPECT_EQ(CCapBase().GetChanCount(), nReal);
}

TEST_F(ChannelTableTest, IndexOutsideTheTableIsHarmless)
{
    auto pCap = MakeCapBase(1);
    const int nOut = pCap->GetChanCount();
    SFrameLog log;
    EXPECT_EQ(pCap->SetChanCallBack(nOut, &SFrameLog::CallBack, &log), 0);
    EXPECT_EQ(pCap->PlayChan(nOut), 0);
    EXPECT_EQ(pCap->PauseChan(-1), 0);
    EXPECT_EQ(pCap->StopChan(nOut), 0);
    EXPECT_EQ(pCap->SetChanWindow(nOut, nullptr), 0);
    // ConfigChan answers 1 here, as it does for a channel without controls, while FormatChan
    // answers with a negative value.
    EXPECT_EQ(pCap->ConfigChan(nOut), 1);
    EXPECT_LT(pCap->FormatChan(nOut), 0);
}

TEST_F(ChannelTableTest, TestPatternHasNoControlsDialog)
{
    auto pCap = MakeCapBase(1);
    bool bShown = false;
    // The return value alone would not show whether a dialog appeared, so the hook records being
    // called.
    CCapBase::SetDialogHook(
        [&](QDialog&)
        {
            bShown = true;
            return int(QDialog::Rejected);
        });
    EXPECT_EQ(pCap->ConfigChan(pCap->GetChanCount() - 1), 1);
    EXPECT_FALSE(bShown);
}

TEST_F(ChannelTableTest, NamesReadFromAnotherThreadWhileChannelsRun)
{
    auto pCap = MakeCapBase(2);
    const int nFirst = pCap->GetChanCount() - 2;
    std::atomic<bool> bDone{false};
    std::atomic<int> nWrong{0};
    // Loops until bDone, so that name reads overlap the start, pause, restart and stop below.
    std::thread reader(
        [&]
        {
            while (!bDone)
                if (pCap->GetChanName(nFirst + 1) != QLatin1String("Test Pattern 2"))
                    ++nWrong;
        });
    SFrameLog log;
    pCap->SetChanCallBack(nFirst, &SFrameLog::CallBack, &log);
    pCap->PlayChan(nFirst);
    EXPECT_TRUE(log.WaitFor(3));
    pCap->PauseChan(nFirst);
    pCap->PlayChan(nFirst);
    pCap->StopChan(nFirst);
    // Must come before join, since the reader's loop ends on this flag.
    bDone = true;
    reader.join();
    EXPECT_EQ(nWrong, 0);
}
} // namespace
