#include "CPlaybackPacer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kWeight = 0.25; // of the newest measurement in the running estimates
constexpr double kToleranceSec = 0.005;
constexpr double kHorizonSec = 2.0; // how far ahead a target is looked for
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
    const bool bFarBehind = -dNextDueInSec > kMaxLateSec;
    const int nHorizon =
        std::min(nLast, nNext + std::max(1, int(std::ceil(kHorizonSec / dPeriodSec))));
    for (int nTarget = nNext + 1; nTarget <= nHorizon; ++nTarget)
    {
        const double dDueInSec = dNextDueInSec + (nTarget - nNext) * dPeriodSec;
        if (dDueInSec > kMaxAheadSec && !bFarBehind)
            break;
        if (dDueInSec + kToleranceSec >= CostSec(nNext, nTarget, fnKeyFrameOf))
            return nTarget;
    }
    // Nothing later can be had in time: the next frame, late, rather than a long gap.
    return nNext;
}

void CPlaybackPacer::Record(int nNext, int nTarget, double dElapsedSec,
                            const KeyFrameOf& fnKeyFrameOf)
{
    const auto Blend = [](double& dEstimate, double dSample)
    { dEstimate += kWeight * (std::max(dSample, 0.0) - dEstimate); };
    if (!m_bLearnt)
    {
        // Until more is known: passing over a frame costs half a decode, a restart two.
        m_dStepSec = dElapsedSec;
        m_dSkipSec = dElapsedSec / 2;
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
