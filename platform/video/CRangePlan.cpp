/*
 * Lists the frames a range grab takes, by a step in frames or in seconds, and finds where such a
 * list is best divided between two decoders. The lists come out ascending, which SplitPoint relies
 * on when it groups frames by key frame and weighs the decoding each group costs.
 */
#include "CRangePlan.h"

#include "CFrameIndex.h"

#include <algorithm>
#include <cmath>

std::vector<quint32> CRangePlan::EveryFrames(quint32 nFirst, quint32 nLast, quint32 nEvery)
{
    std::vector<quint32> vecFrames;
    if (nFirst > nLast || nEvery == 0)
        return vecFrames;
    // From 10 to 20 by 4 this reserves 10 / 4 + 1 = 3 places, for 10, 14 and 18.
    vecFrames.reserve(size_t((nLast - nFirst) / nEvery) + 1);
    // 64-bit, so the step past the last frame cannot wrap around.
    for (quint64 n = nFirst; n <= nLast; n += nEvery)
        vecFrames.push_back(quint32(n));
    return vecFrames;
}

std::vector<quint32> CRangePlan::EverySeconds(quint32 nFirst, quint32 nLast, double dEverySec,
                                              const SFrameRate& rate)
{
    std::vector<quint32> vecFrames;
    // Written as a negation so that NaN is turned away too.
    if (nFirst > nLast || !(dEverySec > 0) || !std::isfinite(dEverySec))
        return vecFrames;
    // A step shorter than a frame lands on every frame.
    if (dEverySec * rate.Fps() <= 1.0)
        return EveryFrames(nFirst, nLast, 1);
    const double dStartSec = rate.FrameToSec(nFirst);
    // Each time from the start, not by adding T up, so rounding does not drift.
    for (quint64 k = 0;; ++k)
    {
        // The max keeps a time that rounds down from giving a frame before nFirst.
        const quint32 nFrame = std::max(nFirst, rate.SecToFrame(dStartSec + double(k) * dEverySec));
        if (nFrame > nLast)
            break;
        vecFrames.push_back(nFrame);
        if (nFrame == nLast)
            break;
    }
    return vecFrames;
}

size_t CRangePlan::SplitPoint(const CFrameIndex& index, const std::vector<quint32>& vecFrames)
{
    std::vector<size_t> vecGroupStart;
    std::vector<qint64> vecCost;
    int nGroupKey = -1;
    for (size_t i = 0; i < vecFrames.size(); ++i)
    {
        const int nFrame = int(vecFrames[i]);
        const int nKeyFrame = index.KeyFrameFor(nFrame);
        if (nKeyFrame != nGroupKey)
        {
            vecGroupStart.push_back(i);
            vecCost.push_back(0);
            nGroupKey = nKeyFrame;
        }
        // Overwritten, not added, because one pass up to the last frame covers the earlier ones:
        // frames 110 and 130 with key frame 100 cost 31.
        vecCost.back() = nFrame - nKeyFrame + 1;
    }
    qint64 nTotal = 0;
    for (qint64 nCost : vecCost)
        nTotal += nCost;
    size_t nBest = 0;
    qint64 nBestLonger = nTotal;
    qint64 nBefore = 0;
    for (size_t g = 1; g < vecCost.size(); ++g)
    {
        nBefore += vecCost[g - 1];
        // Costs of 31, 10 and 25 give 35 for a cut after the first group and 41 after the second,
        // so the second group's start wins.
        const qint64 nLonger = std::max(nBefore, nTotal - nBefore);
        if (nLonger < nBestLonger)
        {
            nBestLonger = nLonger;
            nBest = vecGroupStart[g];
        }
    }
    return nBest;
}
