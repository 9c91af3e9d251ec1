// Lensora and the camera pane on the kernel's vivid driver (two instances, run by vivid-run.sh
// in a VM). The tests run in order; the last one unloads and reloads the driver.
#include "CamFixture.h"
#include "VividNode.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QSlider>

#include <cstdlib>

namespace
{
// Lensora with the machine's cameras only.
std::unique_ptr<CCapBase> MakeVividCapBase()
{
    // Runs before the constructor, so a value left in the environment cannot reach the new object.
    unsetenv("PICTAVO_TEST_CAMERAS");
    return std::make_unique<CCapBase>();
}

// The callback's frames: the latest copy, and how many came.
struct SFrames
{
    // CallBack holds this while it replaces the picture and its size. nCount is atomic because
    // WaitMore polls it without the lock.
    std::mutex mx;
    std::vector<unsigned char> latest; // bottom-up BGR24
    int nWidth = 0;
    int nHeight = 0;
    std::atomic<int> nCount{0};

    static int CallBack(int, const unsigned char* pBuffer, int nWidth, int nHeight, int nBits,
                        void* pUser)
    {
        auto* pFrames = static_cast<SFrames*>(pUser);
        std::lock_guard lock(pFrames->mx);
        // Takes the rows as packed, without padding: 640 x 360 at 24 bits is 691200 bytes. The
        // copy lets a test compare the picture long after the callback returned.
        pFrames->latest.assign(pBuffer, pBuffer + size_t(nWidth) * nHeight * nBits / 8);
        pFrames->nWidth = nWidth;
        pFrames->nHeight = nHeight;
        // Counted last, so whoever sees the new count finds that frame's picture and size already
        // stored.
        ++pFrames->nCount;
        return 0;
    }
    // Waits for n more frames (the emulated machine is slow: a generous limit).
    bool WaitMore(int n)
    {
        // Counts from the moment of the call: with 7 frames in and n = 2 it waits for the 9th, so
        // frames that came earlier cannot satisfy it.
        const int nTarget = nCount + n;
        return WaitFor([&] { return nCount >= nTarget; }, 60000);
    }
};

// One frame of the device as the ffmpeg command line captures it: BGR24, top row first.
QByteArray FfmpegCapture(const char* pszPath, const char* pszInput, int nWidth, int nHeight)
{
    // The options before -i describe the device side, those after it the raw picture written to
    // standard output. A failed run yields an empty array, which the callers' size checks catch.
    return FfmpegOutput({"-f", "v4l2", "-input_format", pszInput, "-video_size",
                         QStringLiteral("%1x%2").arg(nWidth).arg(nHeight), "-i", pszPath,
                         "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", "-"})
        .value_or(QByteArray());
}

// Bytes that differ between a bottom-up frame and a top-down one, and the largest difference.
std::pair<size_t, int> Difference(const std::vector<unsigned char>& lstBottomUp,
                                  const QByteArray& topDown, int nWidth, int nHeight)
{
    const size_t nRow = size_t(nWidth) * 3;
    size_t nDiffering = 0;
    int nMax = 0;
    for (int y = 0; y < nHeight; ++y)
        for (size_t i = 0; i < nRow; ++i)
        {
            // Row 0 of the top-down picture is the last row in ours: at 360 rows, y = 0 reads row
            // 359. Neither buffer's length is checked here, so callers assert the sizes first.
            const int nOurs = lstBottomUp[size_t(nHeight - 1 - y) * nRow + i];
            // QByteArray holds plain char; without the cast a level of 200 would read as -56 where
            // char is signed, and count as a difference of 256.
            const int nRef = static_cast<unsigned char>(topDown[qsizetype(y * nRow + i)]);
            if (nOurs != nRef)
                ++nDiffering;
            nMax = std::max(nMax, std::abs(nOurs - nRef));
        }
    return {nDiffering, nMax};
}

// Gives each test the same start: no remembered Lensora settings, and both instances on the webcam
// input at YUYV 640 x 360 with a still picture. Other controls are not reset here, so a test that
// changes one, such as the brightness, puts it back itself.
class VividTest : public CamTest
{
protected:
    void SetUp() override
    {
        CamTest::SetUp();
        // Nothing remembered from an earlier test.
        QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"))
            .remove(QStringLiteral("Lensora"));
        // A still picture: the pattern does not move and carries no text.
        for (const char* pszPath : {CVividNode::kFirst, CVividNode::kSecond})
        {
            // Lives for one pass of the loop, so the fixture holds neither device open when the
            // test starts.
            CVividNode node(pszPath);
            ASSERT_TRUE(node.IsOpen()) << pszPath << ": is vivid loaded (n_devs=2)?";
            // The input comes before the format, because a V4L2 driver may change the format when
            // the input is switched.
            ASSERT_TRUE(node.SetInput(CVividNode::kWebcam));
            ASSERT_TRUE(node.SetFormat(V4L2_PIX_FMT_YUYV, 640, 360));
            ASSERT_TRUE(node.SetControl("OSD Text Mode", 2));
        }
    }
    // Channel 0 playing into frames until n of them came.
    static void Play(CCapBase& cap, SFrames& frames, int n)
    {
        // Registered before PlayChan so the first frames are counted too. A failed ASSERT leaves
        // only this function, which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE.
        cap.SetChanCallBack(0, &SFrames::CallBack, &frames);
        ASSERT_EQ(cap.PlayChan(0), 0);
        ASSERT_TRUE(frames.WaitMore(n));
    }
};

TEST_F(VividTest, CaptureNodesBecomeChannelsWithDistinctNames)
{
    const auto pCap = MakeVividCapBase();
    // Output, metadata, VBI, radio, SDR and touch nodes are no channels.
    ASSERT_EQ(pCap->GetChanCount(), 2);
    EXPECT_EQ(pCap->GetChanName(0), QStringLiteral("vivid"));
    EXPECT_EQ(pCap->GetChanName(1), QStringLiteral("vivid (2)"));
    // An index one past the last channel gives an empty name.
    EXPECT_EQ(pCap->GetChanName(2), QString());
}

TEST_F(VividTest, StillPatternEqualsTheCommandLinesCaptureOfTheDevice)
{
    const auto pCap = MakeVividCapBase();
    SFrames frames;
    ASSERT_NO_FATAL_FAILURE(Play(*pCap, frames, 3));
    // Stopped before the picture is read without the lock, and before ffmpeg captures: a V4L2
    // device streams to one open handle at a time.
    pCap->StopChan(0);
    // The channel opened the device as it was set, not in a format of its own choice.
    EXPECT_EQ(CVividNode(CVividNode::kFirst).Format().pixelformat, V4L2_PIX_FMT_YUYV);
    ASSERT_EQ(frames.nWidth, 640);
    ASSERT_EQ(frames.nHeight, 360);

    const QByteArray ref = FfmpegCapture(CVividNode::kFirst, "yuyv422", 640, 360);
    // Also ends the test when ffmpeg delivered nothing, before Difference indexes the array.
    ASSERT_EQ(ref.size(), 640 * 360 * 3);
    const auto [nDiffering, nMax] = Difference(frames.latest, ref, 640, 360);
    // Lensora unpacks 4:2:2 to planar before converting: the same picture, a few bytes rounded
    // differently by a level or two.
    EXPECT_LE(nMax, 2) << nDiffering << " bytes differ";
    // One percent of 691200 bytes: up to 6911 may differ, and each by no more than two levels.
    EXPECT_LT(nDiffering, ref.size() / 100u);
}

// One device mode, named twice: nFourcc sets it through V4L2, and pszInput asks ffmpeg for the
// same layout.
struct SOddCase
{
    quint32 nFourcc;
    const char* pszInput;
    int nWidth;
    int nHeight;
};

TEST_F(VividTest, OddSizesOpenAsTheDeviceIsSetAndConvertLikeTheCommandLine)
{
    // None of these widths is a multiple of 16 (424 is 26.5 times 16), and for 322, 426, 854 and
    // 1366 half the width is odd (161, 213, 427, 683). A conversion that assumes aligned rows
    // would shear the picture and fail the comparison.
    const SOddCase lstCases[] = {
        {V4L2_PIX_FMT_YUYV, "yuyv422", 322, 242},   {V4L2_PIX_FMT_YUYV, "yuyv422", 424, 240},
        {V4L2_PIX_FMT_NV12, "nv12", 426, 240},      {V4L2_PIX_FMT_NV12, "nv12", 854, 480},
        {V4L2_PIX_FMT_YUV420, "yuv420p", 424, 240}, {V4L2_PIX_FMT_YUYV, "yuyv422", 1366, 768}};
    for (const SOddCase& c : lstCases)
    {
        SCOPED_TRACE(
            QStringLiteral("%1 %2x%3").arg(c.pszInput).arg(c.nWidth).arg(c.nHeight).toStdString());
        {
            // The HDMI input is needed because the webcam input takes only its discrete sizes.
            // SetFormat fails if the driver adjusts the size, so each case really runs at the size
            // it lists. The block closes this handle before Lensora opens the device.
            CVividNode node(CVividNode::kFirst);
            ASSERT_TRUE(node.SetInput(CVividNode::kHdmi));
            ASSERT_TRUE(node.SetFormat(c.nFourcc, c.nWidth, c.nHeight));
        }
        const auto pCap = MakeVividCapBase();
        SFrames frames;
        ASSERT_NO_FATAL_FAILURE(Play(*pCap, frames, 2));
        pCap->StopChan(0);
        ASSERT_EQ(frames.nWidth, c.nWidth);
        ASSERT_EQ(frames.nHeight, c.nHeight);
        EXPECT_EQ(CVividNode(CVividNode::kFirst).Format().pixelformat, c.nFourcc);
        const QByteArray ref = FfmpegCapture(CVividNode::kFirst, c.pszInput, c.nWidth, c.nHeight);
        ASSERT_EQ(ref.size(), c.nWidth * c.nHeight * 3);
        const auto [nDiffering, nMax] = Difference(frames.latest, ref, c.nWidth, c.nHeight);
        EXPECT_LE(nMax, 2) << nDiffering << " bytes differ";
        // The limit grows with the picture: 322 x 242 has 233772 bytes, so fewer than 2337 may
        // differ.
        EXPECT_LT(nDiffering, size_t(ref.size()) / 100u);
    }
}

TEST_F(VividTest, FormatDialogMarksTheFormatInUseAndOkKeepsIt)
{
    const auto pCap = MakeVividCapBase();
    SFrames frames;
    ASSERT_NO_FATAL_FAILURE(Play(*pCap, frames, 2));

    QStringList lstMarked;
    CCapBase::SetDialogHook(
        [&](QDialog& dlg)
        {
            // Without the list the loop does not run, lstMarked stays empty and the size check
            // after the dialog fails.
            auto* pList = dlg.findChild<QListWidget*>(QStringLiteral("formatList"));
            for (int i = 0; pList && i < pList->count(); ++i)
                if (pList->item(i)->text().contains(QStringLiteral("(in use)")))
                    lstMarked << pList->item(i)->text();
            // The user only looks: the list takes the focus, then OK.
            dlg.show();
            // A Qt item view that gains the focus without a current row can make its first row
            // current. OK must not take that for a choice by the user.
            pList->setFocus();
            // Lets the show and focus events take effect before the hook answers OK.
            QApplication::processEvents();
            return int(QDialog::Accepted);
        });
    EXPECT_EQ(pCap->FormatChan(0), 0);
    ASSERT_EQ(lstMarked.size(), 1);
    EXPECT_TRUE(lstMarked[0].startsWith(QStringLiteral("YUYV 4:2:2  640 x 360")))
        << lstMarked[0].toStdString();
    // Two further frames show that the channel runs again after the dialog, not merely that it
    // once ran.
    ASSERT_TRUE(frames.WaitMore(2));
    EXPECT_EQ(frames.nWidth, 640);
    EXPECT_EQ(frames.nHeight, 360);
    const v4l2_pix_format format = CVividNode(CVividNode::kFirst).Format();
    EXPECT_EQ(format.pixelformat, V4L2_PIX_FMT_YUYV);
    EXPECT_EQ(format.width, 640u);

    // A chosen row is taken, and the channel keeps running in it.
    CCapBase::SetDialogHook(FormatRowAnswer(QStringLiteral("320 x 180")));
    EXPECT_EQ(pCap->FormatChan(0), 0);
    ASSERT_TRUE(frames.WaitMore(2));
    EXPECT_EQ(frames.nWidth, 320);
    EXPECT_EQ(frames.nHeight, 180);
    pCap->StopChan(0);
}

TEST_F(VividTest, PropertyDialogFollowsTheAutomaticGainItReleases)
{
    const auto pCap = MakeVividCapBase();
    CVividNode node(CVividNode::kFirst);
    // The dialog's widgets are found by control id ("control_" and the number), so the ids are
    // looked up by name first; 0 would mean the driver has no such control.
    const quint32 nAuto = node.ControlId("Gain, Automatic");
    const quint32 nGain = node.ControlId("Gain");
    ASSERT_TRUE(nAuto && nGain);
    ASSERT_TRUE(node.SetControl("Gain, Automatic", 1));
    bool bGainLockedFirst = false;
    bool bGainFreeAfter = false;
    CCapBase::SetDialogHook(
        [&](QDialog& dlg)
        {
            auto* pAuto = dlg.findChild<QCheckBox*>(QStringLiteral("control_%1").arg(nAuto));
            auto* pGain = dlg.findChild<QWidget*>(QStringLiteral("control_%1").arg(nGain));
            if (!pAuto || !pGain)
                return int(QDialog::Rejected);
            // Kept in flags and checked after the dialog, since a gtest ASSERT returns void and
            // cannot stand in a lambda that returns int.
            bGainLockedFirst = pAuto->isChecked() && !pGain->isEnabled();
            pAuto->setChecked(false);
            // Read straight after setChecked, with no event processing between, so the dialog has
            // to free the gain within the toggle itself.
            bGainFreeAfter = pGain->isEnabled();
            return int(QDialog::Rejected);
        });
    EXPECT_EQ(pCap->ConfigChan(0), 0);
    EXPECT_TRUE(bGainLockedFirst);
    EXPECT_TRUE(bGainFreeAfter);
    // The hook answered Rejected, yet the device must show the change: controls act at once and do
    // not wait for OK.
    EXPECT_EQ(node.Control("Gain, Automatic"), 0);
    node.SetControl("Gain, Automatic", 1);
}

TEST_F(VividTest, ChosenFormatAndControlsAreRememberedAndAppliedWhenTheChannelStarts)
{
    const CVividNode node(CVividNode::kFirst);
    const quint32 nBrightness = node.ControlId("Brightness");
    ASSERT_NE(nBrightness, 0u);
    {
        // The block destroys this first object, so the second one below can know the choices only
        // from what was stored.
        const auto pCap = MakeVividCapBase();
        CCapBase::SetDialogHook(FormatRowAnswer(QStringLiteral("320 x 180")));
        EXPECT_EQ(pCap->FormatChan(0), 0);
        CCapBase::SetDialogHook(
            [&](QDialog& dlg)
            {
                auto* pBox = dlg.findChild<QWidget*>(QStringLiteral("control_%1").arg(nBrightness));
                // If the box or its slider is missing, the brightness stays as it was and the
                // check for 200 at the end fails.
                if (auto* pSlider = pBox ? pBox->findChild<QSlider*>() : nullptr)
                    pSlider->setValue(200);
                return int(QDialog::Rejected);
            });
        EXPECT_EQ(pCap->ConfigChan(0), 0);
        CCapBase::SetDialogHook(nullptr);
    }
    // Meanwhile another program set the device back.
    ASSERT_TRUE(node.SetFormat(V4L2_PIX_FMT_YUYV, 640, 360));
    // Differs from the chosen 200, as 640 x 360 differs from 320 x 180, so the test passes only if
    // both choices are applied again at the start.
    ASSERT_TRUE(node.SetControl("Brightness", 128));

    const auto pCap = MakeVividCapBase();
    SFrames frames;
    ASSERT_NO_FATAL_FAILURE(Play(*pCap, frames, 2));
    pCap->StopChan(0);
    EXPECT_EQ(frames.nWidth, 320);
    EXPECT_EQ(frames.nHeight, 180);
    EXPECT_EQ(node.Control("Brightness"), 200);
    // The other instance, a camera of the same card, keeps its own format.
    EXPECT_EQ(CVividNode(CVividNode::kSecond).Format().width, 640u);
    node.SetControl("Brightness", 128);
}

// A camera pane on a vivid channel, with the tap in front of its dialog.
class VividPaneTest : public VividTest
{
protected:
    void Open(int nChan)
    {
        m_pCap = MakeVividCapBase();
        ASSERT_GT(m_pCap->GetChanCount(), nChan);
        m_nChan = nChan;
        m_pPane = std::make_unique<CCamPane>();
        m_pPane->SetCapBase(m_pCap.get());
        m_pPane->SetChan(nChan);
        m_pPane->SetClipSink(&m_Sink);
        m_pPane->resize(400, 360);
        ASSERT_TRUE(m_pPane->Create());
        // The tap gets its dialog before it is registered, so a frame cannot arrive at a tap that
        // has no dialog to pass it to.
        m_Tap.pDlg = m_pPane->GetCamDlg();
        m_pCap->SetChanCallBack(nChan, &SFrameTap::CallBack, &m_Tap);
    }
    void TearDown() override
    {
        // Open may have ended early and left no pane. The pane shuts down while the capture object
        // it points to still exists, and the capture object goes before the pane, because its
        // callback leads through the tap to the pane's dialog.
        if (m_pPane)
            m_pPane->Shutdown();
        m_pCap.reset();
        m_pPane.reset();
        VividTest::TearDown();
    }
    bool Enabled(int nId) const { return m_pPane->GetToolBar()->GetAction(nId)->isEnabled(); }
    void Press(int nId) const { m_pPane->GetToolBar()->GetAction(nId)->trigger(); }
    CCamDlg& Dlg() const { return *m_pPane->GetCamDlg(); }
    bool WaitFrames(size_t n)
    {
        const size_t nTarget = m_Tap.Count() + n;
        return WaitFor([&] { return m_Tap.Count() >= nTarget; }, 60000);
    }
    // Stopped, saying why, with Preview offered again.
    void ExpectStoppedWith(const char* pszReason)
    {
        // Does not wait: a fault that arises while streaming must be awaited by the caller first,
        // whereas a refused Preview must have reported by the time Press returns.
        EXPECT_TRUE(Dlg().FaultText().contains(QString::fromLatin1(pszReason)))
            << Dlg().FaultText().toStdString();
        EXPECT_TRUE(Enabled(ID_CAM_PREVIEW));
        EXPECT_FALSE(Enabled(ID_CAM_STOP));
        EXPECT_FALSE(Enabled(ID_CAM_GRAB));
    }

    std::unique_ptr<CCapBase> m_pCap;
    int m_nChan = -1;
    CRecordingSink m_Sink;
    SFrameTap m_Tap;
    std::unique_ptr<CCamPane> m_pPane;
};

TEST_F(VividPaneTest, DeviceHeldByAnotherProgramSaysSoAndPreviewsOnceReleased)
{
    Open(0);
    QProcess other;
    // With -progress pipe:1 ffmpeg writes its frame counts to standard output, which the wait
    // below reads; a started process alone does not yet mean an open device.
    other.start(QStringLiteral("ffmpeg"),
                {"-nostdin", "-loglevel", "error", "-progress", "pipe:1", "-f", "v4l2", "-i",
                 CVividNode::kFirst, "-f", "null", "-"});
    ASSERT_TRUE(other.waitForStarted());
    // Once it reports frames, the other program holds the device.
    QByteArray progress;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            // Collected over the passes, since the text may arrive in pieces. The wait also ends
            // when ffmpeg exits, so its failure shows at once and not after a minute.
            progress += other.readAllStandardOutput();
            return progress.contains("frame=") || other.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_EQ(other.state(), QProcess::Running);
    Press(ID_CAM_PREVIEW);
    ExpectStoppedWith("in use by another program");

    other.kill();
    // kill only asks for the end; the device is released once the process is gone.
    other.waitForFinished();
    Press(ID_CAM_PREVIEW);
    EXPECT_TRUE(Dlg().FaultText().isEmpty());
    EXPECT_TRUE(Enabled(ID_CAM_STOP));
    EXPECT_TRUE(WaitFrames(3));
}

TEST_F(VividPaneTest, RefusedFormatSaysSoAndAnotherFormatPreviews)
{
    {
        // Planar 4:2:0 at 854 x 480: vivid's buffers are smaller than FFmpeg computes.
        CVividNode node(CVividNode::kFirst);
        ASSERT_TRUE(node.SetInput(CVividNode::kHdmi));
        ASSERT_TRUE(node.SetFormat(V4L2_PIX_FMT_YUV420, 854, 480));
    }
    Open(0);
    Press(ID_CAM_PREVIEW);
    ExpectStoppedWith("format not supported");

    {
        CVividNode node(CVividNode::kFirst);
        // The webcam input offers discrete sizes, among them the 640 x 360 row picked next.
        ASSERT_TRUE(node.SetInput(CVividNode::kWebcam));
    }
    CCapBase::SetDialogHook(FormatRowAnswer(QStringLiteral("YUYV 4:2:2  640 x 360")));
    Press(ID_CAM_FORMAT);
    CCapBase::SetDialogHook(nullptr);
    Press(ID_CAM_PREVIEW);
    EXPECT_TRUE(Dlg().FaultText().isEmpty());
    EXPECT_TRUE(Enabled(ID_CAM_STOP));
    EXPECT_TRUE(WaitFrames(3));
    EXPECT_EQ(m_Tap.LastWidth(), 640);
}

TEST_F(VividPaneTest, StreamThatFailsOrStallsStopsSayingWhyAndPreviewsAgain)
{
    struct SFault
    {
        const char* pszControl;
        int nValue;
        const char* pszReason;
        int nUndo; // value that ends the fault, -1 for none needed
    };
    // A fatal streaming error, and a device that drops every buffer (stalls for 10 s).
    const SFault lstFaults[] = {{"Inject Fatal Streaming Error", 1, "disconnected", -1},
                                {"Percentage of Dropped Buffers", 100, "not sending pictures", 0}};
    Open(0);
    for (const SFault& fault : lstFaults)
    {
        SCOPED_TRACE(fault.pszControl);
        Press(ID_CAM_PREVIEW);
        ASSERT_TRUE(WaitFrames(3));
        ASSERT_TRUE(CVividNode(CVividNode::kFirst).SetControl(fault.pszControl, fault.nValue));
        // The limit leaves ample room for the stall, which is reported only after about 10 s.
        ASSERT_TRUE(WaitFor([&] { return !Dlg().FaultText().isEmpty(); }, 60000));
        ExpectStoppedWith(fault.pszReason);
        // Dropping must end before the next Preview, or that stream would stall as well.
        if (fault.nUndo >= 0)
            ASSERT_TRUE(CVividNode(CVividNode::kFirst).SetControl(fault.pszControl, fault.nUndo));
        Press(ID_CAM_PREVIEW);
        EXPECT_TRUE(Dlg().FaultText().isEmpty());
        EXPECT_TRUE(WaitFrames(3));
        Press(ID_CAM_STOP);
    }
}

TEST_F(VividPaneTest, UnplugWhileStreamingStopsCancelsTheGrabAndReplugPreviewsAgain)
{
    Open(1);
    Press(ID_CAM_PREVIEW);
    ASSERT_TRUE(WaitFrames(3));
    // Set before the press, so no frame reaches the dialog to complete the Grab, and the request
    // is still open when the device goes.
    m_Tap.bForward = false; // the Grab stays pending
    Press(ID_CAM_GRAB);
    ASSERT_EQ(Dlg().m_bGrabRequest.load(), 1);
    ASSERT_TRUE(CVividNode(CVividNode::kSecond).SetControl("Disconnect", 1));
    ASSERT_TRUE(WaitFor([&] { return !Dlg().FaultText().isEmpty(); }, 60000));
    ExpectStoppedWith("disconnected");
    EXPECT_EQ(Dlg().m_bGrabRequest.load(), 0);

    // Replugged: the driver comes back with its nodes.
    ASSERT_EQ(std::system("modprobe -r vivid && modprobe vivid n_devs=2"), 0);
    // Unloading succeeds only when nobody holds the driver's nodes, so the pane must have closed
    // its device on the disconnect. This check then shows that the second node is back.
    ASSERT_TRUE(CVividNode(CVividNode::kSecond).IsOpen());
    m_Tap.bForward = true;
    Press(ID_CAM_PREVIEW);
    EXPECT_TRUE(Dlg().FaultText().isEmpty());
    ASSERT_TRUE(WaitFrames(4));
    // Delivers events still queued from the capture side, so a clip from a leftover request would
    // be in the sink before it is checked.
    QApplication::processEvents();
    EXPECT_TRUE(m_Sink.m_lstClips.empty()) << "the forgotten Grab fired";
    Press(ID_CAM_GRAB);
    EXPECT_TRUE(WaitFor([&] { return m_Sink.m_lstClips.size() == 1; }, 60000));
}
} // namespace
