/*
 * Holds the one frame rate shared by the program, 25/1 until SetFrameRate replaces it, and
 * converts between frames, seconds and timecode with it. Each conversion loads the rate once and
 * works on that copy.
 */
#include "CSysRef.h"

#include "SFrameRate.h"

#include <atomic>

namespace
{
// Numerator and denominator packed together so a reader never sees half of an update.
std::atomic<quint64> g_nRate{(quint64(25) << 32) | 1};

SFrameRate CurrentRate()
{
    const quint64 nRate = g_nRate.load(std::memory_order_acquire);
    return SFrameRate{int(nRate >> 32), int(nRate & 0xffffffffu)};
}
} // namespace

quint32 CSysRef::SecToFrame(double dSec)
{
    return CurrentRate().SecToFrame(dSec);
}

double CSysRef::FrameToSec(double dFrame)
{
    return CurrentRate().FrameToSec(dFrame);
}

QString CSysRef::FrameToTCString(quint32 nFrame)
{
    // At base 25, frame 1530 is 61 seconds and 5 frames, written 00:01:01:05.
    const quint32 nBase = quint32(CurrentRate().TimecodeBase());
    const quint32 nFrames = nFrame % nBase;
    const quint32 nSecTotal = nFrame / nBase;
    return QString::asprintf("%02u:%02u:%02u:%02u", nSecTotal / 3600, nSecTotal / 60 % 60,
                             nSecTotal % 60, nFrames);
}

void CSysRef::SetFrameRate(int nNum, int nDen)
{
    // An unusable rate leaves the previous one in force.
    if (nNum <= 0 || nDen <= 0)
        return;
    g_nRate.store((quint64(quint32(nNum)) << 32) | quint32(nDen), std::memory_order_release);
}

double CSysRef::GetFrameRate()
{
    return CurrentRate().Fps();
}
