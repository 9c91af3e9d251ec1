// Playback timing and events, Stop, the thumbnail block, timecode text, the video widget.
#include "CDSGraph.h"
#include "CFileInfo.h"
#include "CSysRef.h"
#include "CVideoWidget.h"
#include "VideoFixtures.h"
#include "WaitFor.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace VideoFixtures;

// Stands for the player dialog: takes the queued notification and drains the events.
class CEventReceiver : public QObject
{
    Q_OBJECT
public:
    explicit CEventReceiver(CDSGraph* pGraph) : m_pGraph(pGraph) {}
    // One call may drain several events or none, so the tests judge by m_vecEvents and not by the
    // number of notifications.
    Q_INVOKABLE void OnPlaybackEvent()
    {
        ++m_nNotifications;
        m_pGraph->ProcessGraphEvents(
            [this](QObject* pWnd, int nEvent, int, int)
            {
                // The graph hands back the receiver that was given to Init.
                EXPECT_EQ(pWnd, this);
                m_vecEvents.push_back(nEvent);
            });
    }
    CDSGraph* m_pGraph;
    int m_nNotifications = 0;
    std::vector<int> m_vecEvents;
};

namespace
{
// The clip is made once for the suite, but each test gets its own window, graph and receiver. The
// declaration order matters: m_receiver is built from the address of m_graph, and members are
// destroyed in reverse, so the graph goes while m_window still exists.
class VideoPlaybackTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pDir = new QTemporaryDir;
        s_strFile = s_pDir->filePath("play.mp4");
        // With the defaults this is 200 frames at 25 a second, eight seconds of video.
        ASSERT_TRUE(MakePattern(s_strFile, Formats()[0].lstArgs));
    }
    static void TearDownTestSuite() { delete s_pDir; }

    void SetUp() override
    {
        m_window.resize(320, 240);
        m_window.show();
        ASSERT_EQ(m_graph.Init(s_strFile, &m_window, &m_receiver), 0);
    }

    // Plays from nFrom at dRate for about dSeconds of wall time; the frames advanced per
    // second of wall time.
    double MeasureRate(quint32 nFrom, double dRate, double dSeconds)
    {
        m_graph.SetRate(dRate);
        m_graph.SeekTo(nFrom);
        // The seek has to arrive before Play, or a frame left from the old position could pass for
        // progress in the next wait.
        EXPECT_TRUE(WaitFor([&] { return m_graph.GetCurFrame() == nFrom; }));
        m_graph.Play();
        EXPECT_TRUE(WaitFor([&] { return m_graph.GetCurFrame() > nFrom; }));
        // Counting starts at the first frame that advances, which keeps the start-up delay out of
        // the rate. The clip must hold enough frames after nFrom for the whole measurement, or the
        // rate comes out too low.
        const quint32 nStart = m_graph.GetCurFrame();
        QElapsedTimer timer;
        timer.start();
        WaitFor([&] { return timer.elapsed() >= dSeconds * 1000; }, int(dSeconds * 1000) + 100);
        const quint32 nEnd = m_graph.GetCurFrame();
        // Divides by the time really elapsed, as the wait can overrun dSeconds.
        return (nEnd - nStart) / (timer.elapsed() / 1000.0);
    }

    static QTemporaryDir* s_pDir;
    static QString s_strFile;
    QWidget m_window;
    CDSGraph m_graph;
    CEventReceiver m_receiver{&m_graph};
};
QTemporaryDir* VideoPlaybackTest::s_pDir = nullptr;
QString VideoPlaybackTest::s_strFile;

TEST(VideoGraphTest, ReportsNothingBeforeInit)
{
    // Without a file the getters give zeros and Play fails with a negative result, while clearing
    // the window and draining events succeed with 0.
    CDSGraph graph;
    EXPECT_EQ(graph.IsPlaying(), 0);
    EXPECT_EQ(graph.GetCurFrame(), 0u);
    EXPECT_EQ(graph.GetDuration(), 0.0);
    int nWidth = 0, nHeight = 0;
    EXPECT_LT(graph.GetVideoSize(nWidth, nHeight), 0);
    EXPECT_EQ(nWidth, 0);
    EXPECT_LT(graph.Play(), 0);
    EXPECT_EQ(graph.IsPlaying(), 0);
    EXPECT_EQ(graph.SetVideoWindow(nullptr), 0);
    EXPECT_EQ(graph.ProcessGraphEvents(nullptr), 0);
}

TEST_F(VideoPlaybackTest, PlaysAtRateOneAndEndsWithCompletion)
{
    // Starts at frame 150, two seconds before the end, so playback is still running after the
    // one-second measurement. The limits allow 15 to 35 frames a second, to tolerate a busy
    // machine.
    const double dFps = MeasureRate(kFrames - 2 * kFps, 1.0, 1.0);
    EXPECT_GT(dFps, kFps * 0.6);
    EXPECT_LT(dFps, kFps * 1.4);
    EXPECT_NE(m_graph.IsPlaying(), 0);
    ASSERT_TRUE(WaitFor([&] { return !m_receiver.m_vecEvents.empty(); }));
    EXPECT_EQ(m_receiver.m_vecEvents, std::vector<int>{CDSGraph::EC_COMPLETE});
    EXPECT_EQ(m_graph.IsPlaying(), 0);
    EXPECT_EQ(m_graph.GetCurFrame(), quint32(kFrames - 1));
    // Checks the picture in the widget as well as the counter, since the two could disagree.
    EXPECT_EQ(ReadIndex(m_graph.GetVideoWidget()->GetFrame()), kFrames - 1);
}

TEST_F(VideoPlaybackTest, PlaysFourTimesFasterAndEnds)
{
    // From frame 50 the remaining 150 frames last 1.5 seconds at 100 a second, again longer than
    // the measurement.
    const double dFps = MeasureRate(kFrames - 6 * kFps, 4.0, 1.0);
    EXPECT_GT(dFps, 4 * kFps * 0.6);
    EXPECT_LT(dFps, 4 * kFps * 1.4);
    ASSERT_TRUE(WaitFor([&] { return !m_receiver.m_vecEvents.empty(); }));
    EXPECT_EQ(m_receiver.m_vecEvents, std::vector<int>{CDSGraph::EC_COMPLETE});
}

TEST_F(VideoPlaybackTest, AnyPositiveRate)
{
    EXPECT_LT(m_graph.SetRate(0), 0);
    EXPECT_LT(m_graph.SetRate(-2), 0);
    // The tiny rate is only accepted here, never played: a single frame would last 40 million
    // seconds. The huge one replaces it before Play and must still end in one completion.
    EXPECT_EQ(m_graph.SetRate(1e-9), 0);
    EXPECT_EQ(m_graph.SetRate(1e12), 0);
    m_graph.SeekTo(kFrames - 10);
    m_graph.Play();
    ASSERT_TRUE(WaitFor([&] { return !m_receiver.m_vecEvents.empty(); }));
    EXPECT_EQ(m_receiver.m_vecEvents, std::vector<int>{CDSGraph::EC_COMPLETE});
}

TEST_F(VideoPlaybackTest, StopKeepsTheFrame)
{
    m_graph.Play();
    ASSERT_TRUE(WaitFor([&] { return m_graph.GetCurFrame() >= 10; }));
    m_graph.Stop();
    EXPECT_EQ(m_graph.IsPlaying(), 0);
    // Whatever was on its way when stopping is shown; then nothing moves.
    WaitFor([] { return false; }, 200);
    // Read only after the settling wait, because a frame already under way may still raise the
    // counter after Stop. A condition that is never true turns WaitFor into a plain delay.
    const quint32 nStopped = m_graph.GetCurFrame();
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(m_graph.GetCurFrame(), nStopped);
    EXPECT_EQ(ReadIndex(m_graph.GetVideoWidget()->GetFrame()), int(nStopped));
    // Unlike reaching the end, stopping raises no event.
    EXPECT_TRUE(m_receiver.m_vecEvents.empty());
    // Play goes on from there.
    m_graph.Play();
    ASSERT_TRUE(WaitFor([&] { return m_graph.GetCurFrame() > nStopped; }));
    m_graph.Pause();
}

TEST_F(VideoPlaybackTest, VideoWidgetFitsTheWindowLetterboxed)
{
    m_graph.SetBackColor(QColor(10, 200, 30));
    m_graph.SeekTo(5);
    ASSERT_TRUE(WaitFor([&] { return m_graph.GetCurFrame() == 5; }));
    CVideoWidget* pWidget = m_graph.GetVideoWidget();
    EXPECT_EQ(pWidget->parentWidget(), &m_window);
    // 4:3 in a wide window: bars left and right in the background colour.
    m_window.resize(400, 150);
    // Delivers the resize, so the widget can follow its parent before the geometry is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(pWidget->geometry(), m_window.rect());
    // The height limits the picture: 150 * 4 / 3 = 200 wide, leaving (400 - 200) / 2 = 100 on each
    // side. The pixels sampled below at x = 20 and x = 380 lie inside those bars.
    EXPECT_EQ(pWidget->GetPictureRect(), QRect(100, 0, 200, 150));
    const QImage imgPainted = pWidget->grab().toImage();
    EXPECT_EQ(QColor(imgPainted.pixel(20, 75)), QColor(10, 200, 30));
    EXPECT_EQ(QColor(imgPainted.pixel(380, 75)), QColor(10, 200, 30));
    EXPECT_EQ(ReadIndex(imgPainted.copy(pWidget->GetPictureRect())), 5);
    // Tall window: bars above and below.
    m_window.resize(160, 400);
    QCoreApplication::processEvents();
    // Here the width limits it: 160 wide makes 120 high, and (400 - 120) / 2 = 140 is left above.
    EXPECT_EQ(pWidget->GetPictureRect(), QRect(0, 140, 160, 120));
    // Another window, then none.
    QWidget other;
    other.resize(80, 60);
    EXPECT_EQ(m_graph.SetVideoWindow(&other), 0);
    EXPECT_EQ(pWidget->parentWidget(), &other);
    EXPECT_EQ(pWidget->geometry(), QRect(0, 0, 80, 60));
    EXPECT_EQ(m_graph.SetVideoWindow(nullptr), 0);
    // Taking the window away hides the widget but keeps it alive; pWidget is still valid here.
    EXPECT_FALSE(pWidget->isVisible());
}

TEST_F(VideoPlaybackTest, ClosingTheWindowWhilePlayingIsAUserAbort)
{
    // A window of its own, so that it can be destroyed during playback while the fixture's
    // m_window lives on.
    auto pWindow = std::make_unique<QWidget>();
    ASSERT_EQ(m_graph.SetVideoWindow(pWindow.get()), 0);
    m_graph.Play();
    ASSERT_TRUE(WaitFor([&] { return m_graph.GetCurFrame() >= 3; }));
    // The window goes without a SetVideoWindow(nullptr) before it. The graph must notice this
    // itself, stop, and report an abort in place of a completion.
    pWindow.reset();
    ASSERT_TRUE(WaitFor([&] { return !m_receiver.m_vecEvents.empty(); }));
    EXPECT_EQ(m_receiver.m_vecEvents, std::vector<int>{CDSGraph::EC_USERABORT});
    EXPECT_EQ(m_graph.IsPlaying(), 0);
    // Still usable without a window.
    m_graph.SeekTo(7);
    EXPECT_TRUE(WaitFor([&] { return m_graph.GetCurFrame() == 7; }));
}

TEST(VideoThumbnailTest, BlockIs80x60BottomUpBgrWithHeader)
{
    QTemporaryDir dir;
    const QString strFile = dir.filePath("thumb.mpg");
    ASSERT_TRUE(MakePattern(strFile, Formats()[4].lstArgs, 60));
    CFileInfo info;
    // CFileInfo returns non-zero for success, the reverse of the graph's 0.
    ASSERT_NE(info.SetFileName(strFile), 0);
    // Frame 37 lies well inside the first group of 50, so a picture taken from the nearest key
    // frame would spell another index.
    const double dTime = info.FrameToSec(37);
    // GetBitmap allocates the block and the caller frees it with delete[]. The sizes go in as the
    // request and are checked afterwards for what was delivered.
    quint8* pBlock = nullptr;
    int nWidth = 80, nHeight = 60;
    ASSERT_NE(info.GetBitmap(dTime, pBlock, nWidth, nHeight), 0);
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(nWidth, 80);
    EXPECT_EQ(nHeight, 60);
    const auto Le32 = [pBlock](int nOffset)
    {
        return pBlock[nOffset] | pBlock[nOffset + 1] << 8 | pBlock[nOffset + 2] << 16 |
               pBlock[nOffset + 3] << 24;
    };
    // The fields sit as in a BITMAPINFOHEADER: its own size, width, height, then bits per pixel at
    // offset 14. A positive height means the bottom row is stored first.
    EXPECT_EQ(Le32(0), 40);
    EXPECT_EQ(Le32(4), 80);
    EXPECT_EQ(Le32(8), 60);
    EXPECT_EQ(pBlock[14], 24);
    // The block read as bottom-up BGR is exactly the first form's picture at that size.
    QImage imgFromBlock(80, 60, QImage::Format_RGB888);
    for (int y = 0; y < 60; ++y)
    {
        // Picture row 0 is the last one stored, at 40 + 59 * 240 = 14200. A row of 80 * 3 = 240
        // bytes is already a multiple of four, so no padding enters the sum; another width could
        // need it.
        const quint8* pRow = pBlock + 40 + (59 - y) * 80 * 3;
        for (int x = 0; x < 80; ++x)
            imgFromBlock.setPixel(x, y, qRgb(pRow[3 * x + 2], pRow[3 * x + 1], pRow[3 * x]));
    }
    delete[] pBlock;
    EXPECT_EQ(ReadIndex(imgFromBlock), 37);
    EXPECT_EQ(imgFromBlock, info.GetBitmap(dTime, 80, 60));
}

TEST(VideoSysRefTest, ConversionsFollowTheOpenFilesRate)
{
    QTemporaryDir dir;
    const QString strNtsc = dir.filePath("ntsc.avi");
    const QString strPal = dir.filePath("pal.avi");
    ASSERT_TRUE(MakePattern(strNtsc, {"-c:v", "mjpeg"}, 40, "30000/1001"));
    ASSERT_TRUE(MakePattern(strPal, {"-c:v", "mjpeg"}, 40, "25"));
    // The static conversions of CSysRef take their rate from the file this object opened last, so
    // the order of the SetFileName calls decides what each check below expects.
    CFileInfo info;
    ASSERT_NE(info.SetFileName(strPal), 0);
    EXPECT_EQ(CSysRef::FrameToTCString(0), "00:00:00:00");
    EXPECT_EQ(CSysRef::FrameToTCString(24), "00:00:00:24");
    // 3661 seconds are one hour, one minute and one second, and the 7 left over is the frame
    // field.
    EXPECT_EQ(CSysRef::FrameToTCString(25 * 3661 + 7), "01:01:01:07");
    EXPECT_DOUBLE_EQ(CSysRef::FrameToSec(50), 2.0);
    EXPECT_EQ(CSysRef::SecToFrame(-1), 0u);
    // The full duration maps to the frame count, one past the last frame, 39.
    EXPECT_EQ(CSysRef::SecToFrame(info.GetDuration()), 40u);

    ASSERT_NE(info.SetFileName(strNtsc), 0);
    EXPECT_NEAR(CSysRef::GetFrameRate(), 29.97, 0.001);
    // The timecode counts 30 frames to a second although 30 frames really last 1.001 seconds, so
    // its text drifts from true time.
    EXPECT_EQ(CSysRef::FrameToTCString(30), "00:00:01:00");
    EXPECT_EQ(CSysRef::SecToFrame(info.GetDuration()), 40u);
    // The round trip must return the same frame even where the seconds fall just short of a frame
    // boundary in floating point; plain truncation would give the frame before. Steps of 997
    // sample a range of nearly two hours cheaply.
    for (quint32 nFrame = 0; nFrame < 200000; nFrame += 997)
        ASSERT_EQ(CSysRef::SecToFrame(CSysRef::FrameToSec(nFrame)), nFrame);
    // A refused file leaves the rate of the open one.
    EXPECT_EQ(info.SetFileName(dir.filePath("missing.avi")), 0);
    EXPECT_NEAR(CSysRef::GetFrameRate(), 29.97, 0.001);
    EXPECT_EQ(info.GetFileName(), strNtsc);
}

} // namespace

#include "VideoPlaybackTest.moc"
