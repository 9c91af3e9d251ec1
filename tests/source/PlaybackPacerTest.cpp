#include "CPlaybackPacer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A decoder simulated on a clock of its own: a frame in order costs dStepSec, each frame
// passed over dSkipSec, a restart at a key frame dSeekSec; key frames every nGop frames.
struct SDecoder
{
    const char* pszName;
    double dStepSec;
    double dSkipSec;
    double dSeekSec;
    int nGop;
    double dMaxGapSec; // what the test allows
    double dMaxLateSec;
};

struct SResult
{
    double dMaxGapSec = 0;  // between two frames shown
    double dMaxLateSec = 0; // a frame shown after it was due
    double dKeyLateSec = 0; // the same for frames that start a group of pictures
    int nShown = 0;
    double dSec = 0;
};

// Plays nFrames at 25 frames per second the way the graph's decode thread does.
SResult Play(const SDecoder& decoder, int nFrames)
{
    constexpr double kPeriodSec = 0.04;
    const auto KeyFrameOf = [&decoder](int nFrame) { return nFrame - nFrame % decoder.nGop; };
    CPlaybackPacer pacer;
    SResult result;
    double dNowSec = 0;
    int nPos = 0;
    double dLastShownSec = 0;
    while (nPos + 1 < nFrames)
    {
        const int nNext = nPos + 1;
        const int nTarget = pacer.ChooseTarget(nNext, nFrames - 1, nNext * kPeriodSec - dNowSec,
                                               kPeriodSec, KeyFrameOf);
        EXPECT_GE(nTarget, nNext);
        const bool bRun = nTarget == nNext || KeyFrameOf(nTarget) <= nNext;
        const double dCostSec =
            bRun ? decoder.dStepSec + (nTarget - nNext) * decoder.dSkipSec
                 : decoder.dSeekSec + (nTarget - KeyFrameOf(nTarget)) * decoder.dSkipSec;
        dNowSec += dCostSec;
        pacer.Record(nNext, nTarget, dCostSec, KeyFrameOf);
        dNowSec = std::max(dNowSec, nTarget * kPeriodSec); // waits until the frame is due
        const double dLateSec = dNowSec - nTarget * kPeriodSec;
        result.dMaxGapSec = std::max(result.dMaxGapSec, dNowSec - dLastShownSec);
        result.dMaxLateSec = std::max(result.dMaxLateSec, dLateSec);
        if (nTarget % decoder.nGop == 0)
            result.dKeyLateSec = std::max(result.dKeyLateSec, dLateSec);
        dLastShownSec = dNowSec;
        ++result.nShown;
        nPos = nTarget;
    }
    result.dSec = dNowSec;
    return result;
}
} // namespace

TEST(PlaybackPacerTest, KeepsRealTimeWithoutGapsWhereTheDecoderAllowsIt)
{
    constexpr int kFrames = 1500; // a minute
    // Decoders that can pass over frames faster than real time: every frame shown when the
    // decoder keeps up, else real time with no gap above 250 ms and about as many frames
    // shown as the time left after the drops allows. The last needs 0.24 s to catch up one
    // frame's decode (6 frames passed over), so its gaps cannot be shorter than that.
    const SDecoder decoders[] = {
        {"fast", 0.010, 0.005, 0.030, 50, 0.041, 0.0},
        {"just fast enough", 0.030, 0.015, 0.060, 250, 0.25, 0.05},
        {"slow, long groups", 0.060, 0.020, 0.100, 250, 0.25, 0.05},
        {"slow, short groups", 0.050, 0.030, 0.080, 12, 0.25, 0.05},
        {"slower than half", 0.090, 0.025, 0.150, 250, 0.5, 0.25},
    };
    for (const SDecoder& decoder : decoders)
    {
        const SResult result = Play(decoder, kFrames);
        EXPECT_LE(result.dMaxGapSec, decoder.dMaxGapSec) << decoder.pszName;
        EXPECT_LE(result.dMaxLateSec, decoder.dMaxLateSec + 1e-9) << decoder.pszName;
        EXPECT_NEAR(result.dSec, (kFrames - 1) * 0.04, decoder.dMaxLateSec + 1e-9)
            << decoder.pszName;
        // Between the frames shown the decoder passes over frames: at most what remains of a
        // second after that work is left for frames shown.
        const double dShownPerSec = result.nShown / result.dSec;
        if (decoder.dStepSec <= 0.04)
            EXPECT_EQ(result.nShown, kFrames - 1) << decoder.pszName;
        else
            EXPECT_GT(dShownPerSec, 0.4 / decoder.dStepSec) << decoder.pszName;
    }
}

TEST(PlaybackPacerTest, ALagFromFramesThatCannotBeSkippedEndsAtTheNextKeyFrame)
{
    // Every frame a reference and decoding slower than real time: frames are shown late
    // rather than frozen, and each key frame reached puts the picture back on time.
    // The longest gap is the first drop, made before the cost of passing over frames is known.
    const SDecoder decoder{"no skipping", 0.060, 0.060, 0.100, 250, 0.6, 10.0};
    const SResult result = Play(decoder, 3000);
    EXPECT_LE(result.dMaxGapSec, decoder.dMaxGapSec);
    EXPECT_LT(result.dMaxLateSec, 250 * 0.04);
    EXPECT_LE(result.dKeyLateSec, 0.05);
    // Only the lag of the last group is left at the end.
    EXPECT_LT(result.dSec - 2999 * 0.04, 250 * 0.04);
}
