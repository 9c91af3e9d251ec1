/*
 * Tests how a channel takes a new format from its dialog while it runs, is paused or has not been
 * started. Answer installs an SFormatAnswer as the dialog hook of CCapBase; it notes the title and
 * rows and then picks a size or cancels, so no user is needed. SFrameLog collects the sizes of the
 * delivered frames, and counts taken around FormatChan tell old frames from new ones.
 */
#include "CaptureFixture.h"

#include <QDialog>
#include <QListWidget>

namespace
{
using FormatTest = CaptureTest;

// Answers the format dialog: picks the row whose text starts the given size, or cancels.
struct SFormatAnswer
{
    QString strSize; // "320 x 240"; empty cancels
    QString strTitle;
    QStringList lstRows;

    // Returns the dialog's result: Rejected if the list is not found or strSize is empty,
    // otherwise what FormatRowAnswer gives for that size. The rows are noted before that, so a
    // cancelled dialog can still be checked.
    int operator()(QDialog& dlg)
    {
        strTitle = dlg.windowTitle();
        auto* pList = dlg.findChild<QListWidget*>(QStringLiteral("formatList"));
        if (!pList)
            return QDialog::Rejected;
        for (int i = 0; i < pList->count(); ++i)
            lstRows << pList->item(i)->text();
        if (strSize.isEmpty())
            return QDialog::Rejected;
        return FormatRowAnswer(strSize)(dlg);
    }
};

void Answer(SFormatAnswer& answer)
{
    // Captured by reference, so that the test can read title and rows from its own object. That
    // object has to live as long as the hook may be called.
    CCapBase::SetDialogHook([&answer](QDialog& dlg) { return answer(dlg); });
}

TEST_F(FormatTest, DialogListsTheTestPatternFormats)
{
    auto pCap = MakeCapBase(1);
    SFormatAnswer answer;
    Answer(answer);
    // The answer has no size and cancels, and the result is still 0: here 0 does not mean that a
    // format was chosen.
    EXPECT_EQ(pCap->FormatChan(pCap->GetChanCount() - 1), 0);
    EXPECT_EQ(answer.strTitle, QStringLiteral("Video Source"));
    ASSERT_EQ(answer.lstRows.size(), 3);
    EXPECT_TRUE(answer.lstRows[0].contains("320 x 240  30 fps"));
    EXPECT_TRUE(answer.lstRows[1].contains("640 x 480  30 fps"));
    EXPECT_TRUE(answer.lstRows[2].contains("1280 x 720  30 fps"));
}

TEST_F(FormatTest, ChosenFormatWhileRunningKeepsRunningWithTheNewSize)
{
    auto pCap = MakeCapBase(1);
    const int nChan = pCap->GetChanCount() - 1;
    SFrameLog log;
    pCap->SetChanCallBack(nChan, &SFrameLog::CallBack, &log);
    pCap->PlayChan(nChan);
    ASSERT_TRUE(log.WaitFor(2));

    SFormatAnswer answer{QStringLiteral("320 x 240")};
    Answer(answer);
    EXPECT_EQ(pCap->FormatChan(nChan), 0);
    // The new stream may deliver its first frame before FormatChan returns.
    const size_t nAfter = log.Count();
    ASSERT_TRUE(log.WaitFor(nAfter + 3));
    pCap->StopChan(nChan);
    const auto lstCalls = log.Calls();
    EXPECT_EQ(lstCalls.front().nWidth, 640);
    // Frames of the old size, then only frames of the new one.
    size_t nFirstNew = 0;
    // Suppose two frames of 640 and one of 320 were logged when FormatChan returned: nAfter is 3
    // and nFirstNew becomes 2.
    while (nFirstNew < lstCalls.size() && lstCalls[nFirstNew].nWidth == 640)
        ++nFirstNew;
    // nAfter was counted after FormatChan returned, so an old frame at that index would mean that
    // the old stream outlived the call.
    ASSERT_LE(nFirstNew, nAfter);
    for (size_t i = nFirstNew; i < lstCalls.size(); ++i)
    {
        EXPECT_EQ(lstCalls[i].nWidth, 320);
        EXPECT_EQ(lstCalls[i].nHeight, 240);
        EXPECT_EQ(lstCalls[i].nBitCount, 24);
    }
}

TEST_F(FormatTest, ChosenFormatWhileStoppedOrPausedKeepsTheChannelStill)
{
    for (bool bPaused : {false, true})
    {
        SCOPED_TRACE(bPaused);
        auto pCap = MakeCapBase(1);
        const int nChan = pCap->GetChanCount() - 1;
        SFrameLog log;
        pCap->SetChanCallBack(nChan, &SFrameLog::CallBack, &log);
        if (bPaused)
        {
            pCap->PlayChan(nChan);
            ASSERT_TRUE(log.WaitFor(1));
            pCap->PauseChan(nChan);
        }
        // Serves twice: as the count that must not move while the channel is still, and as the
        // index of the first frame after the restart. It is 0 for the channel that was not
        // started.
        const size_t nBefore = log.Count();
        SFormatAnswer answer{QStringLiteral("1280 x 720")};
        Answer(answer);
        EXPECT_EQ(pCap->FormatChan(nChan), 0);
        // At 30 fps this is time for about 4 frames, so a channel started by the format change
        // would show up in the count.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(log.Count(), nBefore);

        pCap->PlayChan(nChan);
        ASSERT_TRUE(log.WaitFor(nBefore + 1));
        pCap->StopChan(nChan);
        EXPECT_EQ(log.Calls()[nBefore].nWidth, 1280);
        EXPECT_EQ(log.Calls()[nBefore].nHeight, 720);
    }
}

TEST_F(FormatTest, CancelRebuildsUnchangedAndKeepsRunning)
{
    auto pCap = MakeCapBase(1);
    const int nChan = pCap->GetChanCount() - 1;
    SFrameLog log;
    pCap->SetChanCallBack(nChan, &SFrameLog::CallBack, &log);
    pCap->PlayChan(nChan);
    ASSERT_TRUE(log.WaitFor(1));
    // Its strSize is empty, which cancels the dialog.
    SFormatAnswer answer;
    Answer(answer);
    EXPECT_EQ(pCap->FormatChan(nChan), 0);
    // Counted after FormatChan returned, so the next two frames prove that the channel still
    // delivers; earlier frames would prove nothing.
    const size_t nBefore = log.Count();
    ASSERT_TRUE(log.WaitFor(nBefore + 2));
    pCap->StopChan(nChan);
    for (const SFrameLog::SCall& call : log.Calls())
        EXPECT_EQ(call.nWidth, 640);
}
} // namespace
