/*
 * Follows a grab from the button press to the clip in the sink and checks which delivered frame
 * the image holds. The tap numbers the frames, so a count read before the press is a lower bound
 * for the grabbed one. Waiting with WaitUntil leaves the hand-over to the application's thread
 * pending, while WaitFor lets the clip arrive. The tests of the dialog alone skip pane and
 * channel: they call the frame callback directly and read its request and ready flags.
 */
#include "CamFixture.h"

#include <QFileInfo>

namespace
{
using CamGrabTest = CamPaneTest;

TEST_F(CamGrabTest, OneGrabWhileRunningWritesOneImageFromAFrameAfterThePress)
{
    StartPicture();
    // Read before the press: with 5 frames passed (0 to 4), frame 5 may be in the callback already
    // and still be taken, hence at least 5 and not more than 5.
    const size_t nPressedAt = m_Tap.Passed();
    Press(ID_CAM_GRAB);
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_lstClips.size() == 1; }));
    const long long nSeq = GrabbedSeq(*m_Sink.m_lstClips[0]);
    // An undecodable file gives -2 and an unmatched picture -1, so both fail here too.
    EXPECT_GE(nSeq, (long long)nPressedAt);

    // Later frames make no further image.
    const size_t nNow = m_Tap.Count();
    ASSERT_TRUE(WaitFor([&] { return m_Tap.Count() >= nNow + 6; }));
    EXPECT_EQ(m_Sink.m_lstClips.size(), 1u);
    EXPECT_EQ(ImageFiles(), QStringList{QStringLiteral("Test Pattern 1_1.png")});
    EXPECT_TRUE(m_Sink.m_bOnAppThread);
    EXPECT_TRUE(m_Sink.m_lstFailures.isEmpty());
}

TEST_F(CamGrabTest, SecondPressWhileTheFirstGrabIsWrittenMakesNoImage)
{
    StartPicture();
    Press(ID_CAM_GRAB);
    // Events are not run, so the grab thread waits in its hand-over with the copy still
    // marked ready: the first grab is being written.
    ASSERT_TRUE(WaitUntil([&] { return Dlg().IsGrabbing(); }));
    Press(ID_CAM_GRAB);
    const size_t nPressedAt = m_Tap.Passed();
    // Two frames, because the first may have been beyond the request check when the button was
    // pressed; the second surely began after the press.
    ASSERT_TRUE(WaitUntil([&] { return m_Tap.Passed() >= nPressedAt + 2; }));
    EXPECT_EQ(Dlg().m_bGrabRequest.load(), 0) << "the next frame consumes the request";
    EXPECT_TRUE(Dlg().IsGrabbing());

    // Now events run, the pending hand-over completes and the first clip arrives. Six more frames
    // then give a wrongly kept second request time to show up as another file.
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_lstClips.size() == 1; }));
    const size_t nNow = m_Tap.Count();
    ASSERT_TRUE(WaitFor([&] { return m_Tap.Count() >= nNow + 6; }));
    EXPECT_EQ(m_Sink.m_lstClips.size(), 1u);
    EXPECT_EQ(ImageFiles().size(), 1);
}

TEST_F(CamGrabTest, GrabThenStopBeforeTheNextFrameKeepsTheRequestForTheNextPreview)
{
    StartPicture();
    m_Tap.bForward = false; // no frame reaches the dialog from here
    Press(ID_CAM_GRAB);
    Press(ID_CAM_STOP);
    EXPECT_EQ(Dlg().m_bGrabRequest.load(), 1);
    // Time for a grab thread to write a file, then one round of events to deliver its hand-over;
    // without both, the empty sink would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    QApplication::processEvents();
    EXPECT_TRUE(m_Sink.m_lstClips.empty());
    EXPECT_TRUE(ImageFiles().isEmpty());

    m_Tap.bForward = true;
    const size_t nResumedAt = m_Tap.Passed();
    Press(ID_CAM_PREVIEW);
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_lstClips.size() == 1; }));
    // The pattern repeats its pictures after the pause, but SeqOf searches from the newest frame
    // back, so a repeated picture counts as the later delivery.
    EXPECT_GE(GrabbedSeq(*m_Sink.m_lstClips[0]), (long long)nResumedAt);
    EXPECT_EQ(Dlg().m_bGrabRequest.load(), 0);
}

TEST_F(CamGrabTest, ThirdJpegGrabIsNamedAndNumberedWithAThumbnailOfItsFrame)
{
    // JPEG is lossy, so the file cannot be matched to a frame by its hash; the thumbnail is
    // matched instead.
    g_SetObj.m_nImageType = 1;
    StartPicture();
    size_t nPressedAt = 0;
    for (size_t nGrab = 1; nGrab <= 3; ++nGrab)
    {
        nPressedAt = m_Tap.Passed();
        Press(ID_CAM_GRAB);
        ASSERT_TRUE(WaitFor([&] { return m_Sink.m_lstClips.size() == nGrab; }));
        // A press while the grab thread is still finishing the last one is dropped by design.
        ASSERT_TRUE(WaitFor([&] { return !Dlg().IsGrabbing(); }));
    }
    // Copied right after the last grab, as the tap keeps the pixels of the latest 24 frames and
    // would soon drop the grabbed one.
    const auto lstKept = m_Tap.Kept();
    const CClipObj& clip = *m_Sink.m_lstClips[2];
    EXPECT_EQ(clip.m_strName, QStringLiteral("Test Pattern 1_3"));
    EXPECT_EQ(clip.m_strPath, m_ImageDir.path() + QStringLiteral("/Test Pattern 1_3.jpg"));
    EXPECT_TRUE(clip.m_strSource.isEmpty());
    EXPECT_EQ(clip.m_nFrame, 3u);
    EXPECT_EQ(clip.m_nSourceType, 1);
    EXPECT_FALSE(FfmpegDecode(clip.m_strPath, 640, 480).isNull());
    EXPECT_EQ(ImageFiles(), (QStringList{"Test Pattern 1_1.jpg", "Test Pattern 1_2.jpg",
                                         "Test Pattern 1_3.jpg"}));

    ASSERT_NE(clip.m_pThumb, nullptr);
    EXPECT_EQ(clip.m_nThumbWidth, 80);
    EXPECT_EQ(clip.m_nThumbHeight, 60);
    // The pixels start 40 bytes into the block and take 80 * 60 * 3 = 14400 bytes, rows without
    // padding.
    const std::vector<unsigned char> thumb(clip.m_pThumb + 40, clip.m_pThumb + 40 + 80 * 60 * 3);
    long long nSeq = -1;
    for (const SFrameTap::SKept& frame : lstKept)
        if (ExpectedThumb(frame) == thumb)
            nSeq = (long long)frame.nSeq;
    EXPECT_GE(nSeq, (long long)nPressedAt) << "no frame after the third press gives this thumbnail";
}

// The dialog alone, with a grab thread that does not look for frames during the test.
class CamDlgAloneTest : public CamTest
{
protected:
    void SetUp() override
    {
        CamTest::SetUp();
        m_pDlg = std::make_unique<CCamDlg>(nullptr, std::chrono::hours(1));
        m_pDlg->SetChan(0);
        m_pDlg->SetClipSink(&m_Sink);
    }
    // Runs the callback on the test's own thread, so the flags can be read as soon as it returns.
    // The buffer is gone by then.
    void Deliver(int nDevice, int nWidth, int nHeight)
    {
        const std::vector<unsigned char> frame(size_t(nWidth) * nHeight * 3, 0x7F);
        CCamDlg::CamFrameCallBack(nDevice, frame.data(), nWidth, nHeight, 24, m_pDlg.get());
    }
    CRecordingSink m_Sink;
    // Declared after the sink it points to, so it is destroyed first.
    std::unique_ptr<CCamDlg> m_pDlg;
};

TEST_F(CamDlgAloneTest, CallbackCopiesOnlyForARequestOfItsOwnChannel)
{
    Deliver(0, 64, 48);
    EXPECT_EQ(m_pDlg->m_bFrameReady.load(), 0) << "no request, no copy";
    m_pDlg->RequestGrab();
    Deliver(1, 64, 48);
    EXPECT_EQ(m_pDlg->m_bFrameReady.load(), 0) << "another channel's frame";
    EXPECT_EQ(m_pDlg->m_bGrabRequest.load(), 1);
    Deliver(0, 64, 48);
    EXPECT_EQ(m_pDlg->m_bFrameReady.load(), 1);
    EXPECT_EQ(m_pDlg->m_bGrabRequest.load(), 0);
    // A request while the copy waits is consumed by the next frame without a copy.
    m_pDlg->RequestGrab();
    // The smaller frame clears the request but leaves the ready flag of the first copy set.
    Deliver(0, 32, 24);
    EXPECT_EQ(m_pDlg->m_bGrabRequest.load(), 0);
    EXPECT_EQ(m_pDlg->m_bFrameReady.load(), 1);
}

TEST_F(CamDlgAloneTest, FrameStillWaitingAtDestructionIsFreedNotGrabbed)
{
    m_pDlg->RequestGrab();
    Deliver(0, 640, 480);
    ASSERT_EQ(m_pDlg->m_bFrameReady.load(), 1);
    m_pDlg.reset(); // AddressSanitizer reports the copy if it leaks
    // Would deliver a hand-over queued during destruction, so the empty sink below means that none
    // was made.
    QApplication::processEvents();
    EXPECT_TRUE(m_Sink.m_lstClips.empty());
    EXPECT_TRUE(m_Sink.m_lstFailures.isEmpty());
    EXPECT_TRUE(ImageFiles().isEmpty());
}

TEST_F(CamDlgAloneTest, GrabWithoutASinkIsNotRequested)
{
    m_pDlg->SetClipSink(nullptr);
    m_pDlg->RequestGrab();
    EXPECT_EQ(m_pDlg->m_bGrabRequest.load(), 0);
}
} // namespace
