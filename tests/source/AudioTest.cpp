#include "SourceFixture.h"

#include "CAudioPlayer.h"
#include "CSourceDlg.h"

extern "C"
{
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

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

namespace
{
// The times, in seconds from the first sample, at which the sound changes between tone and
// silence (judged over 5 ms blocks), and whether it starts with the tone; also the tone's
// frequency from its zero crossings.
struct SToneEdges
{
    bool bStartsWithTone = false;
    std::vector<double> vecEdgesSec;
    double dToneHz = 0;
};

double VideoStartSec(const QString& strPath)
{
    AVFormatContext* pFormat = nullptr;
    double dSec = -1;
    if (avformat_open_input(&pFormat, QFile::encodeName(strPath).constData(), nullptr, nullptr) >=
            0 &&
        avformat_find_stream_info(pFormat, nullptr) >= 0)
    {
        const int nVideo = av_find_best_stream(pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (nVideo >= 0)
            dSec = double(pFormat->streams[nVideo]->start_time) *
                   av_q2d(pFormat->streams[nVideo]->time_base);
    }
    avformat_close_input(&pFormat);
    return dSec;
}

SToneEdges FindEdges(const std::vector<std::int16_t>& vecSamples, int nChannels, int nRate)
{
    SToneEdges edges;
    const int nBlock = nRate / 200;
    const size_t nFrames = vecSamples.size() / size_t(nChannels);
    int nState = -1;
    int nCrossings = 0;
    size_t nToneFrames = 0;
    for (size_t nStart = 0; nStart + size_t(nBlock) <= nFrames; nStart += size_t(nBlock))
    {
        double dEnergy = 0;
        for (size_t i = nStart; i < nStart + size_t(nBlock); ++i)
            dEnergy += std::abs(double(vecSamples[i * size_t(nChannels)]));
        const int nTone = dEnergy / nBlock > 2000 ? 1 : 0;
        if (nState < 0)
            edges.bStartsWithTone = nTone == 1;
        else if (nTone != nState)
            edges.vecEdgesSec.push_back(double(nStart) / nRate);
        nState = nTone;
        if (nTone)
        {
            for (size_t i = nStart + 1; i < nStart + size_t(nBlock); ++i)
                nCrossings += (vecSamples[(i - 1) * size_t(nChannels)] < 0) !=
                              (vecSamples[i * size_t(nChannels)] < 0);
            nToneFrames += size_t(nBlock);
        }
    }
    if (nToneFrames > 0)
        edges.dToneHz = nCrossings / 2.0 / (double(nToneFrames) / nRate);
    return edges;
}
} // namespace

TEST(AudioTest, SoundIsPlacedAgainstTheFirstFrameAndStretchedWithItsPitchKept)
{
    TestApp();
    // The sound starts 0.5 s before the picture; a 1 kHz tone sounds in every odd half second
    // of the sound, so at picture time t the tone is on when floor((t + 0.5) / 0.5) is odd.
    const QString strVideo = MediaDir() + QStringLiteral("/early-sound.mkv");
    if (!QFile::exists(strVideo))
        ASSERT_TRUE(RunFfmpeg(
            {"-f", "lavfi", "-i",
             "aevalsrc='if(mod(floor(t/0.5),2),0.5*sin(2*PI*1000*t),0)':s=44100:d=4", "-itsoffset",
             "0.5", "-f", "lavfi", "-i", "color=c=gray:s=160x120:r=25:d=3", "-map", "0:a", "-map",
             "1:v", "-c:a", "pcm_s16le", "-c:v", "mpeg4", strVideo}));
    CAudioPlayer audio;
    audio.Open(strVideo);
    ASSERT_TRUE(audio.HasAudio());
    ASSERT_TRUE(audio.HasOutput());
    std::vector<std::int16_t> vecSamples;
    std::mutex mutex;
    audio.SetSampleTap(
        [&](const std::int16_t* pSamples, int nFrames)
        {
            std::lock_guard lock(mutex);
            vecSamples.insert(vecSamples.end(), pSamples,
                              pSamples + size_t(nFrames) * size_t(audio.GetOutputChannels()));
        });
    const int nRate = audio.GetOutputRate();
    const int nChannels = audio.GetOutputChannels();
    const auto Heard = [&](double dStartSec, double dRate)
    {
        {
            std::lock_guard lock(mutex);
            vecSamples.clear();
        }
        audio.Start(dStartSec, dRate);
        EXPECT_TRUE(WaitFor(
            [&]
            {
                std::lock_guard lock(mutex);
                return vecSamples.size() >= size_t(nRate) * size_t(nChannels) * 6 / 10;
            }));
        audio.Stop();
        std::lock_guard lock(mutex);
        return FindEdges(vecSamples, nChannels, nRate);
    };

    // Where the container puts the picture's first frame (the muxer rounds the offset).
    const double dVideoStartSec = VideoStartSec(strVideo);
    ASSERT_NEAR(dVideoStartSec, 0.5, 0.05);
    struct SCase
    {
        double dStartSec; // picture time
        double dRate;
    };
    const SCase cases[] = {{0.2, 1.0}, {0.0, 1.0}, {0.6, 1.0}, {1.3, 1.0}, {0.2, 2.0}, {0.2, 0.5}};
    for (const SCase& c : cases)
    {
        // The sound heard first, its time in the sound, and the first change after it.
        const double dSoundSec = c.dStartSec + dVideoStartSec;
        const bool bTone = int(std::floor(dSoundSec / 0.5 + 1e-9)) % 2 == 1;
        const double dFirstEdgeSec = (std::floor(dSoundSec / 0.5 + 1e-9) + 1) * 0.5 - dSoundSec;
        const SToneEdges edges = Heard(c.dStartSec, c.dRate);
        EXPECT_EQ(edges.bStartsWithTone, bTone) << c.dStartSec << " x" << c.dRate;
        ASSERT_FALSE(edges.vecEdgesSec.empty()) << c.dStartSec << " x" << c.dRate;
        // Stretched sound blends over atempo's window, so an edge moves by up to half of it.
        EXPECT_NEAR(edges.vecEdgesSec.front(), dFirstEdgeSec / c.dRate,
                    c.dRate == 1.0 ? 0.01 : 0.06)
            << c.dStartSec << " x" << c.dRate;
        // The pitch stays at 1 kHz whatever the speed.
        EXPECT_NEAR(edges.dToneHz, 1000, 60) << c.dStartSec << " x" << c.dRate;
    }
}
