#include "CRangePlan.h"

#include <algorithm>
#include <cmath>

std::vector<quint32> CRangePlan::EveryFrames(quint32 nFirst, quint32 nLast, quint32 nEvery)
{
    std::vector<quint32> vecFrames;
    if (nFirst > nLast || nEvery == 0)
        return vecFrames;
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
    if (nFirst > nLast || !(dEverySec > 0) || !std::isfinite(dEverySec))
        return vecFrames;
    // A step shorter than a frame lands on every frame.
    if (dEverySec * rate.Fps() <= 1.0)
        return EveryFrames(nFirst, nLast, 1);
    const double dStartSec = rate.FrameToSec(nFirst);
    // Each time from the start, not by adding T up, so rounding does not drift.
    for (quint64 k = 0;; ++k)
    {
        const quint32 nFrame = std::max(nFirst, rate.SecToFrame(dStartSec + double(k) * dEverySec));
        if (nFrame > nLast)
            break;
        vecFrames.push_back(nFrame);
        if (nFrame == nLast)
            break;
    }
    return vecFrames;
}
