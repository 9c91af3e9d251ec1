#include "SourceFixture.h"

#include "CAudioPlayer.h"
#include "CSourceDlg.h"

#include <memory>

namespace
{
// Sets SDL's audio driver for one test and puts the dummy output back afterwards.
class CAudioDriver
{
public:
    explicit CAudioDriver(const char* pszDriver) { qputenv("SDL_AUDIODRIVER", pszDriver); }
    ~CAudioDriver() { qputenv("SDL_AUDIODRIVER", "dummy"); }
};
} // namespace

TEST(AudioTest, SoundIsFedFromTheStartTimeAndStops)
{
    TestApp();
    const QString strVideo = Sound100();
    ASSERT_FALSE(strVideo.isEmpty());
    CAudioPlayer audio;
    audio.Open(strVideo);
    ASSERT_TRUE(audio.HasAudio());
    ASSERT_TRUE(audio.HasOutput());
    audio.Start(1.0);
    EXPECT_TRUE(audio.IsRunning());
    EXPECT_TRUE(WaitFor([&] { return audio.GetQueuedTotal() > 0; }));
    EXPECT_GE(audio.GetPositionSec(), 1.0);
    EXPECT_LT(audio.GetPositionSec(), 3.0);
    audio.Stop();
    EXPECT_FALSE(audio.IsRunning());

    // A file without sound plays silently.
    audio.Open(Clip100());
    EXPECT_FALSE(audio.HasAudio());
    audio.Start(0.0);
    EXPECT_FALSE(audio.IsRunning());
}

TEST(AudioTest, NoAudioOutputIsHarmless)
{
    TestApp();
    const CAudioDriver driver("no-such-driver");
    CSourceDlg dlg;
    dlg.OpenChosenFile(Sound100());
    ASSERT_TRUE(dlg.IsVideoLoaded());
    EXPECT_FALSE(dlg.GetAudio().HasOutput());
    dlg.Play();
    EXPECT_TRUE(dlg.IsPlaying());
    EXPECT_FALSE(dlg.GetAudio().IsRunning());
    EXPECT_TRUE(WaitFor([&] { return dlg.GetCurFrame() >= 3; }));
    dlg.Stop();
}

TEST(AudioTest, SoundPlaysBetweenHalfAndTwiceTheRate)
{
    TestApp();
    CSourceDlg dlg;
    dlg.OpenChosenFile(Sound100());
    ASSERT_TRUE(dlg.IsVideoLoaded());
    const CAudioPlayer& audio = dlg.GetAudio();
    ASSERT_TRUE(audio.HasAudio());

    for (int i = 0; i < 2; ++i)
        dlg.NextSecond();
    dlg.Play();
    EXPECT_TRUE(audio.IsRunning());
    // The sound starts where the picture is: frame 50 is at 2 s.
    EXPECT_NEAR(audio.GetPositionSec(), 2.0, 0.3);
    // Between half and twice the speed the sound goes on, stretched; beyond, it is muted.
    dlg.Rateup();
    EXPECT_TRUE(audio.IsRunning());
    for (int i = 0; i < 7; ++i) // 1.1^8 = 2.14
        dlg.Rateup();
    EXPECT_FALSE(audio.IsRunning());
    dlg.Rate();
    EXPECT_TRUE(audio.IsRunning());
    for (int i = 0; i < 7; ++i) // 1 / 1.1^7 = 0.51
        dlg.Ratedown();
    EXPECT_TRUE(audio.IsRunning());
    dlg.Ratedown();
    EXPECT_FALSE(audio.IsRunning());
    dlg.Rate();
    EXPECT_TRUE(audio.IsRunning());
    dlg.Pause();
    EXPECT_FALSE(audio.IsRunning());
    dlg.Play();
    EXPECT_TRUE(audio.IsRunning());
    dlg.Stop();
    EXPECT_FALSE(audio.IsRunning());

    // The end of the stream silences it too.
    dlg.Tail();
    dlg.PreviousSecond();
    dlg.Play();
    EXPECT_TRUE(audio.IsRunning());
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsPlaying() && dlg.GetCurFrame() == 0; }));
    EXPECT_FALSE(audio.IsRunning());
}
