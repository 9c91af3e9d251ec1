/*
 * Checks the player dialog by comparing four views of the same position: the current frame number,
 * the slider, the timecode and the number read back from the picture itself. After a seek the
 * number is right at once while the picture may follow later, so the tests read the first directly
 * and wait for the second. Tests that grab first set the image folder in the shared g_SetObj and
 * attach a sink, which receives the entries and the failures. The dialog lives in the fixture, so
 * a test can open several files in turn and see what carries over.
 */
#include "SourceFixture.h"

#include "CDSGraph.h"
#include "CSourceDlg.h"
#include "CSysRef.h"
#include "CTimecodectrlctrl.h"
#include "CVideoWidget.h"

#include <QFile>
#include <QPixmap>

#include <memory>

namespace
{
// The index of the frame the picture area shows now; -1 without a readable frame.
int ShownFrame(CSourceDlg& dlg)
{
    const QImage& image = dlg.GetGraph()->GetVideoWidget()->GetFrame();
    return image.isNull() ? -1 : ReadFrameIndex(image);
}

// Asks for the picture anew on each poll, because a seek returns before the frame has to be on
// screen. The result is false if the frame does not turn up before the wait runs out.
bool ShowsFrame(CSourceDlg& dlg, int nFrame)
{
    return WaitFor([&] { return ShownFrame(dlg) == nFrame; });
}

// Holds one visible dialog per test. The helpers use ASSERT macros, which leave only the helper
// itself, so a test goes on after a failed Open or SlideTo and later failures may merely follow
// from the first.
class SourceDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the dialog is made, as Qt widgets need an application object.
        TestApp();
        m_pDlg = std::make_unique<CSourceDlg>();
        m_pDlg->resize(400, 320);
        m_pDlg->show();
    }

    // Opens strPath as the Open command does after the user confirmed it.
    void Open(const QString& strPath)
    {
        ASSERT_FALSE(strPath.isEmpty()) << "fixture video missing";
        m_pDlg->OpenChosenFile(strPath);
        // The file name is the sign of success here: after a failed open the dialog keeps the
        // previous name, and this check catches it.
        ASSERT_EQ(m_pDlg->GetFileInfo().GetFileName(), strPath);
    }

    // The player still shows frame nFrame of strPath with everything that goes with it.
    void ExpectUnchanged(int nFrame, const QString& strPath)
    {
        CSourceDlg& dlg = *m_pDlg;
        EXPECT_EQ(dlg.GetFileInfo().GetFileName(), strPath);
        EXPECT_TRUE(dlg.IsVideoLoaded());
        EXPECT_EQ(dlg.GetCurFrame(), quint32(nFrame));
        EXPECT_EQ(dlg.GetSlider()->value(), nFrame);
        EXPECT_EQ(dlg.GetTimecode()->GetTimecodeText(), CSysRef::FrameToTCString(quint32(nFrame)));
        // The condition is never true, so this simply runs for the full 100 ms. A late effect of a
        // failed open, such as a reset by the timer, would show up in the two checks that follow.
        WaitFor([] { return false; }, 100); // a few timer ticks
        EXPECT_EQ(dlg.GetCurFrame(), quint32(nFrame));
        EXPECT_EQ(ShownFrame(dlg), nFrame);
    }

    // Brings the current frame to nFrame through the slider, as a drag does.
    void SlideTo(int nFrame)
    {
        // With the slider's default tracking, setSliderPosition triggers a slider action, which is
        // what makes the dialog seek; setValue would move only the handle. If the handle is
        // already at nFrame, Qt does nothing, so the check below then relies on the current frame
        // agreeing already.
        m_pDlg->GetSlider()->setSliderPosition(nFrame);
        ASSERT_EQ(m_pDlg->GetCurFrame(), quint32(nFrame));
    }

    std::unique_ptr<CSourceDlg> m_pDlg;
};
} // namespace

TEST_F(SourceDlgTest, StartsEmptyWithTheWholeClientAreaErased)
{
    CSourceDlg& dlg = *m_pDlg;
    EXPECT_EQ(dlg.GetTimecode()->GetTimecodeText(), QStringLiteral("00:00:00:00"));
    EXPECT_EQ(dlg.GetSlider()->minimum(), 0);
    EXPECT_EQ(dlg.GetSlider()->maximum(), 0);
    EXPECT_EQ(dlg.GetSlider()->pageStep(), 10);
    EXPECT_FALSE(dlg.IsVideoLoaded());
    EXPECT_FALSE(dlg.IsPlaying());
    EXPECT_EQ(dlg.GetBackColor(), g_SetObj.m_clrBack);
    EXPECT_EQ(dlg.GetTimecode()->GetBackColor(), g_SetObj.m_clrBack);
    // Waited for rather than read, since the slider need not be disabled the moment the dialog
    // appears.
    EXPECT_TRUE(WaitFor([&] { return !dlg.GetSlider()->isEnabled(); }));

    EXPECT_EQ(dlg.GetEraseRegion(), QRegion(dlg.rect()));
    // The colour value keeps red in its lowest byte: 0x00204080 is red 0x80, green 0x40, blue
    // 0x20, which is the qRgb expected below. Three different bytes make a swapped order visible.
    dlg.SetBackColor(0x00204080);
    const QImage shot = dlg.grab().toImage();
    const QRect rcPicture = dlg.GetPictureArea()->geometry();
    // Three points lie in the picture area, and the last one in the left margin beside it, so both
    // parts must be painted while no video is loaded.
    for (const QPoint& pt : {rcPicture.topLeft(), rcPicture.center(), rcPicture.bottomRight(),
                             QPoint(1, dlg.height() / 2)})
        EXPECT_EQ(shot.pixel(pt), qRgb(0x80, 0x40, 0x20)) << pt.x() << "," << pt.y();
}

TEST_F(SourceDlgTest, LayoutCentresTheTimecodeAndFitsThePictureAboveTheSlider)
{
    CSourceDlg& dlg = *m_pDlg;
    // The odd size 251 by 199 pins down the integer division in the centring, which the even sizes
    // alone would not.
    for (const QSize& size : {QSize(400, 320), QSize(251, 199), QSize(640, 480)})
    {
        dlg.resize(size);
        QCoreApplication::processEvents();
        const QRect rcTimecode = dlg.GetTimecode()->geometry();
        const QRect rcSlider = dlg.GetSlider()->geometry();
        const int W = size.width();
        const int H = size.height();
        EXPECT_EQ(rcTimecode.topLeft(), QPoint((W - rcTimecode.width()) / 2, 5));
        EXPECT_EQ(rcTimecode.size(), dlg.GetTimecode()->sizeHint());
        EXPECT_EQ(rcSlider, QRect(0, H - rcSlider.height(), W, rcSlider.height()));
        // The timecode starts at 5 and is followed by another gap of 5, hence its height plus 10.
        // With 5 left free on each side and above the slider, a 400 wide dialog has a picture 390
        // wide.
        const int nTop = rcTimecode.height() + 10;
        EXPECT_EQ(dlg.GetPictureArea()->geometry(),
                  QRect(5, nTop, W - 10, H - rcSlider.height() - 5 - nTop));
    }
}

TEST_F(SourceDlgTest, LoadedVideoLeavesThePictureAreaToTheVideo)
{
    Open(Clip100());
    CSourceDlg& dlg = *m_pDlg;
    const QRect rcPicture = dlg.GetPictureArea()->geometry();
    // Once a video is loaded the dialog must leave the picture area out of its own erasing, or it
    // would paint the background where the video draws.
    EXPECT_EQ(dlg.GetEraseRegion(), QRegion(dlg.rect()).subtracted(QRegion(rcPicture)));
    EXPECT_EQ(dlg.GetSlider()->maximum(), 99);
    EXPECT_TRUE(WaitFor([&] { return dlg.GetSlider()->isEnabled(); }));
    ASSERT_TRUE(ShowsFrame(dlg, 0));
    // The video fills the picture area, not more.
    CVideoWidget* pVideo = dlg.GetGraph()->GetVideoWidget();
    EXPECT_EQ(pVideo->parentWidget(), dlg.GetPictureArea());
    EXPECT_EQ(pVideo->geometry(), QRect(QPoint(0, 0), rcPicture.size()));
}

TEST_F(SourceDlgTest, BrowseOffersTheVideoTypesAndOpensTheConfirmedFile)
{
    // Used for both the name and the patterns of the first filter, so the text shown and the types
    // matched cannot drift apart in the expected list.
    const char* pszAll = "*.avi;*.mpg;*.mpeg;*.wmv;*.asf;*.dat;*.vob;*.mp4;*.m4v;*.mkv;*.mov;"
                         "*.webm;*.ts;*.m2ts;*.mts;*.3gp;*.flv;*.ogv;*.divx;*.rm;*.rmvb";
    const QList<SVideoFileFilter> lstExpected = {
        {QStringLiteral("All Supported Types (%1)").arg(QLatin1String(pszAll)), pszAll},
        {"AVI files(*.avi)", "*.avi"},
        {"MPEG files(*.mpg;*.mpeg)", "*.mpg;*.mpeg"},
        {"MVV files(*.wmv)", "*.wmv"},
        {"ASF files(*.asf)", "*.asf"},
        {"VCD DAT files(*.dat)", "*.dat"},
        {"DVD VOB files(*.vob)", "*.vob"},
        {"DivX files(*.divx)", "*.divx"},
        {"Real Media files(*.rm;*.rmvb)", "*.rm;*.rmvb"},
        {"QuickTime files(*.mov)", "*.mov"},
        {"MP4 files(*.mp4;*.m4v;*.3gp)", "*.mp4;*.m4v;*.3gp"},
        {"Matroska/WebM files(*.mkv;*.webm)", "*.mkv;*.webm"},
        {"Transport Stream files(*.ts;*.m2ts;*.mts)", "*.ts;*.m2ts;*.mts"},
        {"All Files (*.*)", "*.*"},
    };
    CSourceDlg& dlg = *m_pDlg;
    QString strAnswer;
    QString strDefExt;
    QList<SVideoFileFilter> lstFilters;
    // The chooser stands in for the modal file dialog, which would block the test. It captures
    // strAnswer by reference, so each later change of that variable decides what the next
    // BrowseVideo gets.
    dlg.SetFileChooser(
        [&](const QString& strExt, const QList<SVideoFileFilter>& lst)
        {
            strDefExt = strExt;
            lstFilters = lst;
            return strAnswer;
        });

    dlg.BrowseVideo(); // cancelled
    EXPECT_EQ(strDefExt, QStringLiteral("avi|mpg|mpeg|wmv|asf|dat|vob"));
    ASSERT_EQ(lstFilters.size(), lstExpected.size());
    for (qsizetype i = 0; i < lstExpected.size(); ++i)
    {
        EXPECT_EQ(lstFilters[i].strName, lstExpected[i].strName) << i;
        EXPECT_EQ(lstFilters[i].strPatterns, lstExpected[i].strPatterns) << i;
    }
    EXPECT_FALSE(dlg.IsVideoLoaded());
    // What Qt's own dialog is given: each pattern on its own, or no file would match.
    const QStringList lstQt = CSourceDlg::FileDialogFilters(lstFilters);
    ASSERT_EQ(lstQt.size(), 14);
    // Qt separates the patterns inside the brackets by spaces, so every semicolon has to go, in
    // the long list as well as in the two-pattern one checked below.
    EXPECT_EQ(lstQt[0],
              QStringLiteral("All Supported Types (%1)")
                  .arg(QString::fromLatin1(pszAll).replace(QLatin1Char(';'), QLatin1Char(' '))));
    EXPECT_EQ(lstQt[1], QStringLiteral("AVI files(*.avi)"));
    EXPECT_EQ(lstQt[8], QStringLiteral("Real Media files(*.rm *.rmvb)"));
    EXPECT_EQ(lstQt[13], QStringLiteral("All Files (*.*)"));

    strAnswer = Clip100();
    dlg.BrowseVideo();
    EXPECT_EQ(dlg.GetFileInfo().GetFileName(), strAnswer);
    // Leaves frame 0, so that a cancelled browse or a failed open that rewinds would be noticed.
    SlideTo(40);

    strAnswer.clear();
    dlg.BrowseVideo(); // cancelling keeps file and frame
    EXPECT_EQ(dlg.GetCurFrame(), 40u);
    EXPECT_EQ(dlg.GetFileInfo().GetFileName(), Clip100());

    // A file that cannot be opened changes nothing; the status bar says why.
    ASSERT_TRUE(ShowsFrame(dlg, 40));
    // Connected only now, so the list holds just the messages of the failed open and its size can
    // be checked exactly.
    QStringList lstMessages;
    QObject::connect(&dlg, &CSourceDlg::StatusMessage, &dlg,
                     [&](const QString& strText) { lstMessages.append(strText); });
    strAnswer = TextFile();
    dlg.BrowseVideo();
    ExpectUnchanged(40, Clip100());
    ASSERT_EQ(lstMessages.size(), 1);
    EXPECT_EQ(
        lstMessages[0],
        QStringLiteral("Cannot open %1: Invalid data found when processing input").arg(TextFile()));
}

TEST_F(SourceDlgTest, TransportLandsWhereTheTableSays)
{
    // One row is one command with its start and its landing place; the member pointer lets a
    // single loop run them all.
    struct SCase
    {
        const char* pszOp;
        void (CSourceDlg::*pfnOp)();
        quint32 nFrom;
        quint32 nTo;
    };
    // N = 100, so the last frame is 99; one second is 25 frames.
    const SCase cases[] = {
        {"Head", &CSourceDlg::Head, 57, 0},
        {"PreviousSecond", &CSourceDlg::PreviousSecond, 60, 35},
        {"PreviousSecond", &CSourceDlg::PreviousSecond, 26, 1},
        {"PreviousSecond", &CSourceDlg::PreviousSecond, 25, 0},
        {"PreviousSecond", &CSourceDlg::PreviousSecond, 7, 0},
        {"PreviousFrame", &CSourceDlg::PreviousFrame, 50, 49},
        {"PreviousFrame", &CSourceDlg::PreviousFrame, 0, 0},
        {"NextFrame", &CSourceDlg::NextFrame, 50, 51},
        {"NextFrame", &CSourceDlg::NextFrame, 98, 99},
        {"NextFrame", &CSourceDlg::NextFrame, 99, 99},
        {"NextSecond", &CSourceDlg::NextSecond, 10, 35},
        {"NextSecond", &CSourceDlg::NextSecond, 73, 98},
        {"NextSecond", &CSourceDlg::NextSecond, 74, 99},
        {"NextSecond", &CSourceDlg::NextSecond, 90, 99},
        {"NextSecond", &CSourceDlg::NextSecond, 99, 99},
        {"Tail", &CSourceDlg::Tail, 3, 99},
    };
    Open(Clip100());
    CSourceDlg& dlg = *m_pDlg;
    for (const SCase& c : cases)
    {
        // Each row sets its own start, so the rows do not depend on each other. A row that starts
        // where the last one ended, such as NextFrame from 99, needs no move.
        SlideTo(int(c.nFrom));
        (dlg.*c.pfnOp)();
        // Steps are held within 0 and 99: from 7 a second back would be -18 and gives 0, from 74 a
        // second on is exactly 99, and from 90 it would be 115 and gives 99.
        EXPECT_EQ(dlg.GetCurFrame(), c.nTo) << c.pszOp << " from " << c.nFrom;
        EXPECT_EQ(dlg.GetSlider()->value(), int(c.nTo)) << c.pszOp << " from " << c.nFrom;
    }
    // The picture follows.
    SlideTo(42);
    // From 42 the steps lead to 43, then 43 - 25 = 18, then 99. Each picture is awaited before the
    // next step, so none of them can be skipped unseen.
    dlg.NextFrame();
    EXPECT_TRUE(ShowsFrame(dlg, 43));
    dlg.PreviousSecond();
    EXPECT_TRUE(ShowsFrame(dlg, 18));
    dlg.Tail();
    EXPECT_TRUE(ShowsFrame(dlg, 99));
    // Frame 99 is 3 * 25 + 24, which reads as second 3, frame 24.
    EXPECT_TRUE(WaitFor(
        [&] { return dlg.GetTimecode()->GetTimecodeText() == QStringLiteral("00:00:03:24"); }));
}

// Ten frames are less than the 25 of one step, so both directions meet a limit: 0 + 25 stops at 9,
// and 9 - 25 stops at 0 instead of wrapping round as an unsigned number.
TEST_F(SourceDlgTest, NextSecondInAFileShorterThanASecondLandsOnTheEnd)
{
    Open(Clip10());
    CSourceDlg& dlg = *m_pDlg;
    ASSERT_EQ(dlg.GetSlider()->maximum(), 9);
    dlg.NextSecond();
    EXPECT_EQ(dlg.GetCurFrame(), 9u);
    dlg.PreviousSecond();
    EXPECT_EQ(dlg.GetCurFrame(), 0u);
}

TEST_F(SourceDlgTest, SliderNotificationsSeek)
{
    Open(Clip100());
    CSourceDlg& dlg = *m_pDlg;
    QSlider& slider = *dlg.GetSlider();
    // The page step is 10 and the single step 1, so the frame goes from 0 to 10 and then to 11.
    slider.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dlg.GetCurFrame(), 10u);
    slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dlg.GetCurFrame(), 11u);
    EXPECT_EQ(dlg.GetTimecode()->GetTimecodeText(), QStringLiteral("00:00:00:11"));
    EXPECT_TRUE(ShowsFrame(dlg, 11));
    // Down, move, release is the order of a real drag, and the seek has to survive the release.
    slider.setSliderDown(true);
    slider.setSliderPosition(77);
    slider.setSliderDown(false);
    EXPECT_EQ(dlg.GetCurFrame(), 77u);
    EXPECT_TRUE(ShowsFrame(dlg, 77));
    // Setting the position from the program is no scroll notification.
    slider.setValue(5);
    EXPECT_EQ(dlg.GetCurFrame(), 77u);
}

TEST_F(SourceDlgTest, StopKeepsTheFrameAndTheEndOfTheStreamRewinds)
{
    Open(Clip100());
    CSourceDlg& dlg = *m_pDlg;
    dlg.Play();
    EXPECT_TRUE(dlg.IsPlaying());
    // Waits for real progress, so that the frame kept by Stop differs from the 0 a rewind would
    // give.
    ASSERT_TRUE(WaitFor([&] { return dlg.GetCurFrame() >= 5; }));
    dlg.Stop();
    EXPECT_FALSE(dlg.IsPlaying());
    const quint32 nStopped = dlg.GetCurFrame();
    QCoreApplication::processEvents();
    WaitFor([] { return false; }, 120); // a few timer ticks
    EXPECT_EQ(dlg.GetCurFrame(), nStopped);
    EXPECT_GE(nStopped, 5u);

    // Starts ten frames before the end, about 0.4 seconds at 25 frames a second, to reach the end
    // of the stream quickly.
    SlideTo(90);
    dlg.Play();
    // Both conditions are needed: the player must have stopped by itself and also be back at frame
    // 0.
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsPlaying() && dlg.GetCurFrame() == 0; }));
    EXPECT_EQ(dlg.GetSlider()->value(), 0);
    EXPECT_TRUE(ShowsFrame(dlg, 0));
}

TEST_F(SourceDlgTest, EndAndAbortEventsStopAndRewindOthersAreIgnored)
{
    Open(Clip100());
    CSourceDlg& dlg = *m_pDlg;
    for (const int nCode : {1, 2, 3})
    {
        // Moves away from 0 and plays again for every code, since the previous pass left the
        // player stopped at 0 and the checks would otherwise pass without any effect of the event.
        SlideTo(30);
        dlg.Play();
        CSourceDlg::OnGraphEvent(&dlg, nCode, 0, 0);
        EXPECT_FALSE(dlg.IsPlaying()) << nCode;
        EXPECT_EQ(dlg.GetCurFrame(), 0u) << nCode;
        EXPECT_EQ(dlg.GetSlider()->value(), 0) << nCode;
    }
    SlideTo(30);
    // These codes must leave the position alone; frame 30 was set just before and has to survive
    // all three.
    for (const int nCode : {0, 4, 13})
    {
        CSourceDlg::OnGraphEvent(&dlg, nCode, 0, 0);
        EXPECT_EQ(dlg.GetCurFrame(), 30u) << nCode;
    }
    // The handler is static and gets its target as a plain object, so it has to turn away one that
    // is not the dialog, and null, without touching the real dialog.
    QObject notDialog;
    CSourceDlg::OnGraphEvent(&notDialog, 1, 0, 0);
    CSourceDlg::OnGraphEvent(nullptr, 1, 0, 0);
    EXPECT_EQ(dlg.GetCurFrame(), 30u);
}

TEST_F(SourceDlgTest, RateStepsAreUnboundedAndSurviveAnotherFile)
{
    Open(Clip100());
    CSourceDlg& dlg = *m_pDlg;
    // A step up multiplies the rate by 1.1 and a step down undoes it, which is why one of each
    // comes back to 1.0 within rounding. Multiplying by 0.9 on the way down would give 0.99.
    dlg.Rateup();
    EXPECT_DOUBLE_EQ(dlg.GetRate(), 1.1);
    dlg.Ratedown();
    EXPECT_NEAR(dlg.GetRate(), 1.0, 1e-12);
    for (int i = 0; i < 60; ++i)
        dlg.Rateup();
    // Sixty steps up give 1.1 to the power of 60, about 304, so any upper limit below that would
    // fail here.
    EXPECT_GT(dlg.GetRate(), 300.0);
    dlg.Rate();
    EXPECT_EQ(dlg.GetRate(), 1.0);
    for (int i = 0; i < 60; ++i)
        dlg.Ratedown();
    // The same number of steps down gives about 0.0033: small, but never zero or negative.
    EXPECT_LT(dlg.GetRate(), 0.01);
    EXPECT_GT(dlg.GetRate(), 0.0);
    dlg.Rate();
    // Compared exactly, because Rate sets the value afresh rather than stepping back to it with
    // rounding errors.
    EXPECT_EQ(dlg.GetRate(), 1.0);

    dlg.Rateup();
    dlg.Rateup();
    Open(Clip10());
    // Two steps up make 1.1 * 1.1 = 1.21, and opening another file must not put the rate back to
    // 1.
    EXPECT_NEAR(dlg.GetRate(), 1.21, 1e-12);
}

TEST_F(SourceDlgTest, GoToClipSeeksInTheOpenFileAndReopensAnotherPath)
{
    // Paths on Linux are case-sensitive: a path that differs in case is another file.
    const QString strLower = Clip100();
    // Has 60 frames instead of 100, so the slider's maximum tells which of the two files is open.
    const QString strUpper = FixtureVideo(QStringLiteral("CLIP100.avi"), {.nFrames = 60});
    ASSERT_FALSE(strUpper.isEmpty());
    const QString strCopy = MediaDir() + QStringLiteral("/gone.avi");
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(strCopy);
    ASSERT_TRUE(QFile::copy(strLower, strCopy));
    Open(strCopy);
    CSourceDlg& dlg = *m_pDlg;

    // The open file is only sought: it still works once its path is gone from the disk.
    ASSERT_TRUE(QFile::remove(strCopy));
    CClipObj clip;
    clip.m_strSource = strCopy;
    clip.m_nFrame = 42;
    // The entry names the open file, so this must be a plain seek; reopening would fail now that
    // the path is gone. Linux keeps the data of a deleted file for as long as it is held open.
    dlg.GoToClip(&clip);
    EXPECT_EQ(dlg.GetCurFrame(), 42u);
    EXPECT_EQ(dlg.GetSlider()->value(), 42);
    EXPECT_TRUE(ShowsFrame(dlg, 42));

    Open(strLower);
    clip.m_strSource = strUpper;
    clip.m_nFrame = 30;
    dlg.GoToClip(&clip);
    EXPECT_EQ(dlg.GetFileInfo().GetFileName(), strUpper);
    // 59 proves that the other file was opened. If the paths were compared without regard to case,
    // the first file would stay open and the maximum would still be 99.
    EXPECT_EQ(dlg.GetSlider()->maximum(), 59);
    EXPECT_EQ(dlg.GetCurFrame(), 30u);
    EXPECT_EQ(dlg.GetSlider()->value(), 30);
    EXPECT_TRUE(ShowsFrame(dlg, 30));
}

TEST_F(SourceDlgTest, GrabStoresTheFrameThePictureShows)
{
    const QString strVideo = FixtureVideo(QStringLiteral("holiday.avi"), {.nFrames = 300});
    ASSERT_FALSE(strVideo.isEmpty());
    // Type 2 writes PNG, which loses nothing, so the saved image can be compared pixel by pixel
    // below.
    g_SetObj.m_nImageType = 2;
    g_SetObj.m_strImageDir = g_ExtSysInfo.GetDataPath() + QStringLiteral("grabs");
    QDir().mkpath(g_SetObj.m_strImageDir);
    CTestSink sink;
    CSourceDlg& dlg = *m_pDlg;
    // A picture area of exactly the video's size shows the frame unscaled.
    const int nTimecode = dlg.GetTimecode()->height();
    const int nSlider = dlg.GetSlider()->height();
    // Adds to the 160 by 120 picture what the layout takes away: 5 on each side, and in height the
    // timecode with its gaps of 5, the gap of 5 above the slider and the slider itself.
    dlg.resize(160 + 10, 120 + nTimecode + 10 + 5 + nSlider);
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.GetPictureArea()->size(), QSize(160, 120));
    Open(strVideo);
    for (int i = 0; i < 10; ++i)
        dlg.NextSecond();
    // Ten steps of 25 frames from frame 0.
    ASSERT_EQ(dlg.GetCurFrame(), 250u);
    ASSERT_TRUE(ShowsFrame(dlg, 250));

    const QString strImage = g_SetObj.m_strImageDir + QStringLiteral("/holiday_250.png");
    dlg.GrabFrame(); // no sink yet: nothing is written
    EXPECT_FALSE(QFile::exists(strImage));
    dlg.SetClipSink(&sink);
    dlg.GrabFrame();
    ASSERT_EQ(sink.m_lstClips.size(), 1u);
    EXPECT_TRUE(sink.m_lstFailures.isEmpty());
    const CClipObj& clip = *sink.m_lstClips.front();
    EXPECT_EQ(clip.m_strName, QStringLiteral("holiday_250"));
    EXPECT_EQ(clip.m_strSource, strVideo);
    EXPECT_EQ(clip.m_nFrame, 250u);
    EXPECT_EQ(clip.m_nSourceType, 0);
    EXPECT_EQ(clip.m_strPath, strImage);
    EXPECT_NE(clip.m_pThumb, nullptr);

    // Both images are brought to one format because QImage treats images of different formats as
    // unequal even when they look the same.
    const QImage saved = QImage(clip.m_strPath).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(ReadFrameIndex(saved), 250);
    CVideoWidget* pVideo = dlg.GetGraph()->GetVideoWidget();
    // Without this exact rectangle the widget's picture would be scaled, and the comparison with
    // the saved file would mean nothing.
    ASSERT_EQ(pVideo->GetPictureRect(), QRect(0, 0, 160, 120));
    const QImage shown = pVideo->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, saved);

    // An image folder that cannot be written: no entry, and the sink hears why.
    g_SetObj.m_strImageDir = strVideo + QStringLiteral("/not-a-folder");
    // The folder lies below a regular file, so it cannot be created or written whatever rights the
    // test runs with. The entry count stays at 1 and one failure is added.
    dlg.GrabFrame();
    EXPECT_EQ(sink.m_lstClips.size(), 1u);
    EXPECT_EQ(sink.m_lstFailures.size(), 1);
}

TEST_F(SourceDlgTest, BackColorReachesDialogAndTimecode)
{
    CSourceDlg& dlg = *m_pDlg;
    // All three colour bytes are equal, so this test is about where the colour arrives and not
    // about byte order.
    dlg.SetBackColor(0x008D8D8D);
    EXPECT_EQ(dlg.GetBackColor(), 0x008D8D8Du);
    EXPECT_EQ(dlg.GetTimecode()->GetBackColor(), 0x008D8D8Du);
    const QImage shot = dlg.grab().toImage();
    // The point lies within the margin of 5, outside timecode, picture and slider, so it shows the
    // dialog's own background.
    EXPECT_EQ(shot.pixel(2, 2), qRgb(0x8D, 0x8D, 0x8D));
    const QImage timecode = dlg.GetTimecode()->grab().toImage();
    EXPECT_EQ(timecode.pixel(timecode.width() / 2, 3), qRgb(0x8D, 0x8D, 0x8D));
}

TEST_F(SourceDlgTest, SeekingWhilePlayingGoesOnFromThere)
{
    Open(FixtureVideo(QStringLiteral("holiday.avi"), {.nFrames = 300}));
    CSourceDlg& dlg = *m_pDlg;
    dlg.Play();
    // Seeks without pausing first; the current frame has to be 150 at once even though the player
    // is running.
    SlideTo(150);
    // The timer follows the playing picture from the new place, slider and timecode with it.
    ASSERT_TRUE(WaitFor([&] { return dlg.GetCurFrame() > 152 && dlg.GetCurFrame() < 300; }));
    EXPECT_TRUE(dlg.IsPlaying());
    EXPECT_TRUE(WaitFor(
        [&]
        {
            // Reads the frame once per poll, so slider and timecode are held against the same
            // number although playing goes on. Frame 160, for example, must read as 00:00:06:10.
            const quint32 nFrame = dlg.GetCurFrame();
            return dlg.GetSlider()->value() == int(nFrame) &&
                   dlg.GetTimecode()->GetTimecodeText() ==
                       QString::asprintf("00:00:%02u:%02u", nFrame / 25, nFrame % 25);
        }));
    dlg.Pause();
    EXPECT_FALSE(dlg.IsPlaying());
}

TEST_F(SourceDlgTest, PausedOrStoppedTheCurrentFrameIsThePictureAndTheGrab)
{
    const QString strVideo = FixtureVideo(QStringLiteral("holiday.avi"), {.nFrames = 300});
    ASSERT_FALSE(strVideo.isEmpty());
    g_SetObj.m_nImageType = 2;
    g_SetObj.m_strImageDir = g_ExtSysInfo.GetDataPath() + QStringLiteral("pause-grabs");
    QDir().mkpath(g_SetObj.m_strImageDir);
    CTestSink sink;
    CSourceDlg& dlg = *m_pDlg;
    dlg.SetClipSink(&sink);
    // The picture area has the video's size, so the picture is the frame unscaled.
    dlg.resize(160 + 10, 120 + dlg.GetTimecode()->height() + 10 + 5 + dlg.GetSlider()->height());
    QCoreApplication::processEvents();
    Open(strVideo);
    ASSERT_TRUE(ShowsFrame(*m_pDlg, 0));
    // Pauses and stops at moments that fall before, on and between frames and timer ticks.
    struct SCase
    {
        int nDelayMs;
        void (CSourceDlg::*pfnLeave)();
    };
    // A frame lasts 40 ms at 25 frames a second, so 33 and 41 fall on either side of a frame
    // change. All the delays together are about 1.1 seconds, which with the single steps stays far
    // from frame 300, so no pass runs into the rewind.
    const SCase cases[] = {
        {0, &CSourceDlg::Pause},   {5, &CSourceDlg::Pause},   {17, &CSourceDlg::Stop},
        {33, &CSourceDlg::Pause},  {41, &CSourceDlg::Pause},  {58, &CSourceDlg::Stop},
        {79, &CSourceDlg::Pause},  {101, &CSourceDlg::Pause}, {123, &CSourceDlg::Stop},
        {160, &CSourceDlg::Pause}, {197, &CSourceDlg::Pause}, {250, &CSourceDlg::Stop},
    };
    for (const SCase& c : cases)
    {
        // Each pass plays on from the frame the last one stepped to, so the pauses hit different
        // frames.
        dlg.Play();
        WaitFor([] { return false; }, c.nDelayMs);
        (dlg.*c.pfnLeave)();
        ASSERT_FALSE(dlg.IsPlaying());
        const quint32 nFrame = dlg.GetCurFrame();
        // Read without waiting, on purpose: when Pause or Stop returns, picture, slider, timecode
        // and current frame must already agree, or a grab made right then would store one frame
        // under the number of another.
        EXPECT_EQ(ShownFrame(dlg), int(nFrame)) << c.nDelayMs << " ms";
        EXPECT_EQ(dlg.GetSlider()->value(), int(nFrame)) << c.nDelayMs << " ms";
        EXPECT_EQ(dlg.GetTimecode()->GetTimecodeText(), CSysRef::FrameToTCString(nFrame));
        dlg.GrabFrame();
        ASSERT_FALSE(sink.m_lstClips.empty());
        const CClipObj& clip = *sink.m_lstClips.back();
        EXPECT_EQ(clip.m_nFrame, nFrame) << c.nDelayMs << " ms";
        EXPECT_EQ(clip.m_strName, QStringLiteral("holiday_%1").arg(nFrame));
        const QImage saved = QImage(clip.m_strPath).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(ReadFrameIndex(saved), int(nFrame)) << c.nDelayMs << " ms";
        const QImage shown =
            dlg.GetGraph()->GetVideoWidget()->GetFrame().convertToFormat(QImage::Format_RGB32);
        // The saved file is checked against the decoded frame held by the video widget, so even a
        // picture with the right number but other pixels is caught.
        EXPECT_EQ(shown, saved) << c.nDelayMs << " ms";
        // Nothing decoded before the pause turns up afterwards; the next step starts here.
        WaitFor([] { return false; }, 90);
        EXPECT_EQ(dlg.GetCurFrame(), nFrame) << c.nDelayMs << " ms";
        EXPECT_EQ(ShownFrame(dlg), int(nFrame)) << c.nDelayMs << " ms";
        dlg.NextFrame();
        // The step must land on the very next frame; one counted from a frame decoded ahead of the
        // pause would land further on.
        EXPECT_TRUE(ShowsFrame(dlg, int(nFrame) + 1)) << c.nDelayMs << " ms";
        EXPECT_EQ(dlg.GetCurFrame(), nFrame + 1);
    }
}

TEST_F(SourceDlgTest, AFailedOpenOrAMissingEntryVideoChangesNothing)
{
    Open(Clip100());
    CSourceDlg& dlg = *m_pDlg;
    SlideTo(37);
    // The picture has to be there before the failing opens, so that the later check compares
    // against a settled state.
    ASSERT_TRUE(ShowsFrame(dlg, 37));
    QStringList lstMessages;
    QObject::connect(&dlg, &CSourceDlg::StatusMessage, &dlg,
                     [&](const QString& strText) { lstMessages.append(strText); });

    const QString strGone = MediaDir() + QStringLiteral("/deleted-since.avi");
    QFile::remove(strGone);
    CClipObj clip;
    clip.m_strSource = strGone;
    // Differs from 37, so a dialog that seeks although the open failed would be noticed.
    clip.m_nFrame = 12;
    dlg.GoToClip(&clip);
    ExpectUnchanged(37, Clip100());
    // An audio file: readable media, but nothing to show.
    const QString strAudio = MediaDir() + QStringLiteral("/only-sound.wav");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=d=0.5", strAudio}));
    dlg.OpenChosenFile(strAudio);
    ExpectUnchanged(37, Clip100());
    // The whole list is compared, which fixes the reasons, their order and that each failed open
    // reports once.
    EXPECT_EQ(lstMessages,
              (QStringList{QStringLiteral("Cannot open %1: No such file").arg(strGone),
                           QStringLiteral("Cannot open %1: No video stream").arg(strAudio)}));

    // A grab after all that is the frame shown, under its number.
    CTestSink sink;
    g_SetObj.m_strImageDir = g_ExtSysInfo.GetDataPath() + QStringLiteral("failed-open-grabs");
    QDir().mkpath(g_SetObj.m_strImageDir);
    dlg.SetClipSink(&sink);
    dlg.GrabFrame();
    ASSERT_EQ(sink.m_lstClips.size(), 1u);
    EXPECT_EQ(sink.m_lstClips.front()->m_nFrame, 37u);
    // The number in the picture is checked as well as the one in the entry, since a failed open
    // could leave the two out of step.
    EXPECT_EQ(ReadFrameIndex(QImage(sink.m_lstClips.front()->m_strPath)), 37);
}

TEST_F(SourceDlgTest, SecondsFollowTheRoundedFrameRate)
{
    struct SCase
    {
        const char* pszRate;
        quint32 nSecond;
    };
    // 30000/1001 is about 29.97 and counts as 30 frames to the second; cutting it down to 29 would
    // fail here.
    for (const SCase& c : {SCase{"50", 50}, SCase{"30000/1001", 30}, SCase{"24", 24}})
    {
        // A slash would be taken for a folder in the path, so 30000/1001 becomes 30000_1001 in the
        // file name.
        const QString strVideo =
            MediaDir() +
            QStringLiteral("/rate-%1.mkv").arg(QString::fromLatin1(c.pszRate).replace('/', '_'));
        // An existing file is used again to save encoding it. Five seconds leave room for the two
        // steps forward at each rate.
        if (!QFile::exists(strVideo))
            ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i",
                                   QStringLiteral("testsrc2=s=160x120:r=%1:d=5").arg(c.pszRate),
                                   "-c:v", "mpeg4", "-g", "50", strVideo}));
        Open(strVideo);
        CSourceDlg& dlg = *m_pDlg;
        dlg.NextSecond();
        // Equals one second exactly because a newly opened file starts at frame 0, even though the
        // last pass left the dialog elsewhere.
        EXPECT_EQ(dlg.GetCurFrame(), c.nSecond) << c.pszRate;
        dlg.NextSecond();
        // One frame past the two seconds makes the step back land off a whole second: at 30
        // frames, 30 + 30 + 1 - 30 = 31.
        dlg.NextFrame();
        dlg.PreviousSecond();
        EXPECT_EQ(dlg.GetCurFrame(), c.nSecond + 1) << c.pszRate;
    }
}

TEST_F(SourceDlgTest, AHandleHeldWhilePlayingStaysWhereTheUserHasIt)
{
    Open(FixtureVideo(QStringLiteral("holiday.avi"), {.nFrames = 300}));
    CSourceDlg& dlg = *m_pDlg;
    QSlider& slider = *dlg.GetSlider();
    dlg.Play();
    // From here until the release the timer must not move the handle, though playing continues.
    // Otherwise it would be pulled away from under the user's mouse.
    slider.setSliderDown(true);
    slider.setSliderPosition(200);
    WaitFor([] { return false; }, 200); // timer ticks while playing from the new place
    EXPECT_TRUE(dlg.IsPlaying());
    // Position and value are both checked: the first is where the handle is drawn, the second what
    // the program reads, and either could be moved by a tick.
    EXPECT_EQ(slider.sliderPosition(), 200);
    EXPECT_EQ(slider.value(), 200);
    // A second move in the same drag, backwards this time, has to take effect as well.
    slider.setSliderPosition(120);
    WaitFor([] { return false; }, 120);
    EXPECT_EQ(slider.value(), 120);
    slider.setSliderDown(false);
    // Let go, the handle follows the picture again, from where it was let go.
    EXPECT_TRUE(WaitFor([&] { return slider.value() > 122 && slider.value() < 200; }));
    // The upper bound of 200 in the wait above rules out a return to the first place of the drag;
    // this then ties the handle to the frame being played.
    EXPECT_EQ(slider.value(), int(dlg.GetCurFrame()));
    dlg.Pause();
}
