#include "CPlaybackPacer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kWeight = 0.25; // of the newest measurement in the running estimates
constexpr double kToleranceSec = 0.005;
constexpr double kMaxSearch = 4096;    // frames looked at for a target, at most
constexpr double kMaxCatchUpSec = 0.5; // the longest gap dropping may leave to catch up
} // namespace

bool CPlaybackPacer::ContinuesRun(int nNext, int nTarget, const KeyFrameOf& fnKeyFrameOf)
{
    return nTarget == nNext || fnKeyFrameOf(nTarget) <= nNext;
}

double CPlaybackPacer::CostSec(int nNext, int nTarget, const KeyFrameOf& fnKeyFrameOf) const
{
    if (ContinuesRun(nNext, nTarget, fnKeyFrameOf))
        return m_dStepSec + (nTarget - nNext) * m_dSkipSec;
    return m_dSeekSec + (nTarget - fnKeyFrameOf(nTarget)) * m_dSkipSec;
}

int CPlaybackPacer::ChooseTarget(int nNext, int nLast, double dNextDueInSec, double dPeriodSec,
                                 const KeyFrameOf& fnKeyFrameOf) const
{
    if (!m_bLearnt || nNext >= nLast || dNextDueInSec + kToleranceSec >= m_dStepSec)
        return std::min(nNext, nLast);
    // Candidates are the frames due within kMaxAheadSec from now, or as far ahead as a
    // decoder this slow needs to catch up (twice the shortest run that keeps real time, or a
    // restart at a key frame); the earliest that can be had in time wins.
    double dAheadSec = std::max(kMaxAheadSec, m_dSeekSec + m_dStepSec);
    if (m_dSkipSec < dPeriodSec)
        dAheadSec = std::max(dAheadSec, std::min(kMaxCatchUpSec, 2 * m_dStepSec * dPeriodSec /
                                                                     (dPeriodSec - m_dSkipSec)));
    const double dSpanFrames = std::ceil((dAheadSec - dNextDueInSec) / dPeriodSec);
    const int nEnd = int(std::min<double>(nLast, nNext + std::min(dSpanFrames, kMaxSearch)));
    for (int nTarget = nNext + 1; nTarget <= nEnd; ++nTarget)
    {
        const double dDueInSec = dNextDueInSec + (nTarget - nNext) * dPeriodSec;
        if (dDueInSec + kToleranceSec >= CostSec(nNext, nTarget, fnKeyFrameOf))
            return nTarget;
    }
    // Nothing later can be had in time: the next frame, late, rather than a frozen picture.
    // The lag this leaves ends at the next key frame that can be reached in time.
    return nNext;
}

void CPlaybackPacer::Record(int nNext, int nTarget, double dElapsedSec,
                            const KeyFrameOf& fnKeyFrameOf)
{
    const auto Blend = [](double& dEstimate, double dSample)
    { dEstimate += kWeight * (std::max(dSample, 0.0) - dEstimate); };
    if (!m_bLearnt)
    {
        // Until more is known: passing over a frame costs a quarter of a decode (hopeful, so
        // that dropping is tried and measured), a restart two decodes.
        m_dStepSec = dElapsedSec;
        m_dSkipSec = dElapsedSec / 4;
        m_dSeekSec = dElapsedSec * 2;
        m_bLearnt = true;
        return;
    }
    if (nTarget == nNext)
        Blend(m_dStepSec, dElapsedSec);
    else if (ContinuesRun(nNext, nTarget, fnKeyFrameOf))
        Blend(m_dSkipSec, (dElapsedSec - m_dStepSec) / (nTarget - nNext));
    else
        Blend(m_dSeekSec, dElapsedSec - (nTarget - fnKeyFrameOf(nTarget)) * m_dSkipSec);
}

void CPlaybackPacer::Reset()
{
    *this = CPlaybackPacer();
}
