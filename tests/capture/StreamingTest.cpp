/*
 * Runs channels of the test pattern and checks what reaches their callbacks: pixel layout, channel
 * number, thread, and silence after a pause, a stop or a change of callback. The callbacks run on
 * streaming threads, so SFrameLog locks its lists and SCallTarget counts atomically. Tests wait
 * for a number of calls before they act, because the time of the first frame is not fixed. Silence
 * is mostly checked by comparing counts around a short sleep. The last test destroys the capture
 * object while its channels run.
 */
#include "CaptureFixture.h"

#include <QWidget>
#include <cmath>

namespace
{
using StreamingTest = CaptureTest;

// Mean absolute difference between buffer rows read bottom-up and the top-down reference.
double MeanDiff(const std::vector<unsigned char>& lstBottomUp,
                const std::vector<unsigned char>& lstTopDown, int nRowBytes, bool bFlip)
{
    // The row count comes from the reference alone, so both buffers must have the same size and no
    // row padding; the caller checks the sizes first.
    const size_t nRows = lstTopDown.size() / nRowBytes;
    double dSum = 0;
    for (size_t r = 0; r < nRows; ++r)
    {
        // With 480 rows, bFlip compares reference row 0 with buffer row 479; without it, with
        // buffer row 0.
        const unsigned char* pOurs = lstBottomUp.data() + (bFlip ? nRows - 1 - r : r) * nRowBytes;
        const unsigned char* pRef = lstTopDown.data() + r * nRowBytes;
        for (int i = 0; i < nRowBytes; ++i)
            dSum += std::abs(int(pOurs[i]) - int(pRef[i]));
    }
    return dSum / lstTopDown.size();
}

TEST_F(StreamingTest, RunningChannelDeliversBottomUpBgr24)
{
    auto pCap = MakeCapBase(2);
    const int nChan = pCap->GetChanCount() - 1;
    SFrameLog log;
    // Set before PlayChan, so that the pixels of the first frame are kept and lstFrames has the
    // same indexes as lstCalls.
    log.bKeepPixels = true;
    pCap->SetChanCallBack(nChan, &SFrameLog::CallBack, &log);
    pCap->PlayChan(nChan);
    ASSERT_TRUE(log.WaitFor(3));
    pCap->StopChan(nChan);

    for (const SFrameLog::SCall& call : log.Calls())
    {
        EXPECT_EQ(call.nDevice, nChan);
        EXPECT_EQ(call.nWidth, 640);
        EXPECT_EQ(call.nHeight, 480);
        EXPECT_EQ(call.nBitCount, 24);
        EXPECT_NE(call.thread, std::this_thread::get_id());
    }
    const std::vector<unsigned char> lstRef = PatternFrame0(640, 480);
    ASSERT_EQ(lstRef.size(), 640u * 480u * 3u);
    // Read without the lock; this relies on StopChan having ended the callbacks before it
    // returned.
    ASSERT_EQ(log.lstFrames.front().size(), lstRef.size());
    // The first frame is the pattern's frame 0, last row first; read top-down it is far off.
    EXPECT_LT(MeanDiff(log.lstFrames.front(), lstRef, 640 * 3, true), 2.0);
    // Guards the check above: if the picture looked much the same upside down, a small difference
    // there would say nothing about the row order.
    EXPECT_GT(MeanDiff(log.lstFrames.front(), lstRef, 640 * 3, false), 8.0);
}

TEST_F(StreamingTest, PausedChannelDeliversNothingAndResumesWithFreshFrames)
{
    auto pCap = MakeCapBase(1);
    const int nChan = pCap->GetChanCount() - 1;
    SFrameLog log;
    log.bKeepPixels = true;
    pCap->SetChanCallBack(nChan, &SFrameLog::CallBack, &log);
    pCap->PlayChan(nChan);
    ASSERT_TRUE(log.WaitFor(4));
    pCap->PauseChan(nChan);
    // Final only if PauseChan waits for a callback in progress; otherwise one more call could
    // arrive after this count.
    const size_t nPaused = log.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(log.Count(), nPaused);

    pCap->PlayChan(nChan);
    ASSERT_TRUE(log.WaitFor(nPaused + 2));
    pCap->StopChan(nChan);
    // Taken after StopChan, because the callback needs the same mutex and would have to wait for
    // it.
    std::lock_guard lock(log.mx);
    // Resuming starts a new capture: its first frame is the pattern's start again, not the
    // frame that followed the last one delivered before the pause.
    EXPECT_EQ(log.lstFrames[nPaused], log.lstFrames[0]);
    // Index nPaused is the first frame after resuming. If 4 frames came before the pause, frame 4
    // must equal frame 0 byte for byte and differ from frame 3.
    EXPECT_NE(log.lstFrames[nPaused], log.lstFrames[nPaused - 1]);
}

TEST_F(StreamingTest, StoppedChannelDeliversNothingAndNullCallbackStopsCalls)
{
    auto pCap = MakeCapBase(1);
    const int nChan = pCap->GetChanCount() - 1;
    SFrameLog log;
    SFrameLog other;
    pCap->SetChanCallBack(nChan, &SFrameLog::CallBack, &log);
    pCap->PlayChan(nChan);
    ASSERT_TRUE(log.WaitFor(2));
    // Once SetChanCallBack returns, the previous callback is never called again.
    pCap->SetChanCallBack(nChan, &SFrameLog::CallBack, &other);
    const size_t nBefore = log.Count();
    ASSERT_TRUE(other.WaitFor(2));
    EXPECT_EQ(log.Count(), nBefore);
    // The channel keeps running here, so the silence that follows comes from the null callback and
    // not from a stop.
    pCap->SetChanCallBack(nChan, nullptr, nullptr);
    const size_t nOther = other.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(other.Count(), nOther);

    // Frames may or may not arrive between these two calls, so the count to compare with is taken
    // after the stop.
    pCap->SetChanCallBack(nChan, &SFrameLog::CallBack, &log);
    pCap->StopChan(nChan);
    const size_t nStopped = log.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(log.Count(), nStopped);
}

TEST_F(StreamingTest, TwoChannelsRunAtOnceOnTheirOwnThreads)
{
    auto pCap = MakeCapBase(2);
    const int nFirst = pCap->GetChanCount() - 2;
    SFrameLog logs[2];
    for (int i = 0; i < 2; ++i)
    {
        pCap->SetChanCallBack(nFirst + i, &SFrameLog::CallBack, &logs[i]);
        pCap->PlayChan(nFirst + i);
    }
    ASSERT_TRUE(logs[0].WaitFor(5));
    ASSERT_TRUE(logs[1].WaitFor(5));
    // Both run while both are delivering.
    const size_t nSecond = logs[1].Count();
    // nSecond was taken before this wait, so frames that the second channel delivers meanwhile
    // count towards its two.
    ASSERT_TRUE(logs[0].WaitFor(logs[0].Count() + 2));
    ASSERT_TRUE(logs[1].WaitFor(nSecond + 2));
    pCap->StopChan(nFirst);
    pCap->StopChan(nFirst + 1);

    std::thread::id threads[2];
    for (int i = 0; i < 2; ++i)
    {
        const auto lstCalls = logs[i].Calls();
        // The first call sets the expected thread and the loop holds the others to it. There are
        // at least 5 calls, so front() is valid.
        threads[i] = lstCalls.front().thread;
        for (const SFrameLog::SCall& call : lstCalls)
        {
            EXPECT_EQ(call.nDevice, nFirst + i);
            EXPECT_EQ(call.thread, threads[i]);
        }
    }
    EXPECT_NE(threads[0], threads[1]);
}

// Written by the callback; ASan reports a call that comes after the object is freed.
struct SCallTarget
{
    // Incremented on the streaming thread and polled by the test, hence atomic.
    std::atomic<int> nCalls{0};
    static int CallBack(int, const unsigned char* pBuffer, int nWidth, int nHeight, int,
                        void* pUser)
    {
        auto* pTarget = static_cast<SCallTarget*>(pUser);
        // Touches the whole frame, as a copying callback would.
        volatile unsigned char nSum = 0;
        // A step of 4096 reads 921600 / 4096 = 225 bytes of a 640 x 480 frame, spread from start
        // to end. nSum is volatile so that the compiler keeps these reads.
        for (int i = 0; i < nWidth * nHeight * 3; i += 4096)
            nSum = nSum + pBuffer[i];
        ++pTarget->nCalls;
        return 0;
    }
};

TEST_F(StreamingTest, DestructionWhileRunningStopsEveryChannelFirst)
{
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        auto pCap = MakeCapBase(3);
        const int nFirst = pCap->GetChanCount() - 3;
        // Each target has its own heap block, so clearing the list really frees the memory that
        // the callbacks were given as pUser.
        std::vector<std::unique_ptr<SCallTarget>> lstTargets;
        QWidget host;
        host.resize(160, 120);
        for (int i = 0; i < 3; ++i)
        {
            lstTargets.push_back(std::make_unique<SCallTarget>());
            pCap->SetChanWindow(nFirst + i, &host);
            pCap->SetChanCallBack(nFirst + i, &SCallTarget::CallBack, lstTargets.back().get());
            pCap->PlayChan(nFirst + i);
        }
        // The third channel was started last; once it has delivered twice, destruction meets a
        // running stream.
        ASSERT_TRUE(WaitFor([&] { return lstTargets[2]->nCalls >= 2; }));
        // reset must not return before the channels have ended, because the next line frees the
        // targets they write to. The sleep after it leaves time for a late call to show itself.
        pCap.reset();
        lstTargets.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Handles events that are still queued. The host outlives the capture object and must have
        // no child widgets left from its channels.
        QApplication::processEvents();
        EXPECT_EQ(host.findChildren<QWidget*>().size(), 0);
    }
}
} // namespace
