/*
 * Checks where a capture channel puts its video widget and what that widget paints. SetChanWindow
 * is the centre of each test: it creates the video inside a host, fits it again on a later call,
 * moves it to another host, or makes a new one after the old host is gone. VideoOf finds the
 * widget through its host, and the picture is judged from grabbed pixels.
 */
#include "CaptureFixture.h"

#include <QFrame>
#include <QImage>

namespace
{
using WindowTest = CaptureTest;

TEST_F(WindowTest, VideoFillsTheHostAgainOnEveryCall)
{
    auto pCap = MakeCapBase(1);
    const int nChan = pCap->GetChanCount() - 1;
    QFrame host;
    // The border makes contentsRect smaller than rect, so the geometry checks can tell the area
    // inside the frame from the whole widget.
    host.setFrameStyle(QFrame::Box);
    host.setLineWidth(3);
    host.resize(200, 150);
    EXPECT_EQ(pCap->SetChanWindow(nChan, &host), 0);
    QWidget* pVideo = VideoOf(&host);
    ASSERT_NE(pVideo, nullptr);
    EXPECT_EQ(pVideo->geometry(), host.contentsRect());

    host.resize(400, 300);
    pCap->SetChanWindow(nChan, &host);
    EXPECT_EQ(pVideo->geometry(), host.contentsRect());

    // A null host changes nothing: the video stays where it is.
    EXPECT_EQ(pCap->SetChanWindow(nChan, nullptr), 0);
    EXPECT_EQ(VideoOf(&host), pVideo);

    QWidget other;
    other.resize(120, 90);
    // The same widget moves to the new host, so the old one must be left without a video.
    pCap->SetChanWindow(nChan, &other);
    EXPECT_EQ(VideoOf(&other), pVideo);
    EXPECT_EQ(VideoOf(&host), nullptr);
    EXPECT_EQ(pVideo->geometry(), other.rect());
}

TEST_F(WindowTest, VideoShowsTheLatestFrameAndKeepsItWhilePaused)
{
    auto pCap = MakeCapBase(1);
    const int nChan = pCap->GetChanCount() - 1;
    QWidget host;
    host.resize(320, 240);
    host.show();
    pCap->SetChanWindow(nChan, &host);
    QWidget* pVideo = VideoOf(&host);
    ASSERT_NE(pVideo, nullptr);
    EXPECT_TRUE(IsBlack(pVideo));
    pCap->PlayChan(nChan);
    ASSERT_TRUE(WaitFor([&] { return !IsBlack(pVideo); }));
    pCap->PauseChan(nChan);
    // Lets a frame that was already on its way be painted before the reference picture is taken.
    // Otherwise it could arrive later and make the two grabs differ.
    QApplication::processEvents();
    const QImage paused = pVideo->grab().toImage();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QApplication::processEvents();
    EXPECT_EQ(pVideo->grab().toImage(), paused);
    EXPECT_FALSE(IsBlack(pVideo));

    // The bottom-up rows are drawn upright: the pattern's dark clock box is at the top left,
    // over the red bar that fills the bottom left.
    const auto MeanGray = [&](int nTop)
    {
        // Averages ten rows of columns 2 to 39, which is 380 pixels. In a picture 240 high the
        // lower band starts at row 228. Drawn upside down, the two bands would trade places and
        // both checks would fail.
        int nSum = 0;
        for (int y = nTop; y < nTop + 10; ++y)
            for (int x = 2; x < 40; ++x)
                nSum += qGray(paused.pixel(x, y));
        return nSum / (10 * 38);
    };
    EXPECT_LT(MeanGray(2), 60);
    EXPECT_GT(MeanGray(paused.height() - 12), 60);
}

TEST_F(WindowTest, HostDeletedFirstGetsANewVideoLater)
{
    auto pCap = MakeCapBase(1);
    const int nChan = pCap->GetChanCount() - 1;
    pCap->PlayChan(nChan);
    {
        // Qt deletes child widgets with their parent, so the video goes with this host at the end
        // of the block while the channel is still playing.
        QWidget host;
        pCap->SetChanWindow(nChan, &host);
        ASSERT_NE(VideoOf(&host), nullptr);
        QApplication::processEvents();
    }
    QWidget host;
    host.resize(100, 80);
    pCap->SetChanWindow(nChan, &host);
    ASSERT_NE(VideoOf(&host), nullptr);
    EXPECT_EQ(VideoOf(&host)->geometry(), host.rect());
    ASSERT_TRUE(WaitFor([&] { return !VideoOf(&host)->grab().toImage().isNull(); }));
    // Locals are destroyed in reverse order, the host before pCap, so playback is stopped while
    // the host still exists.
    pCap->StopChan(nChan);
}
} // namespace
