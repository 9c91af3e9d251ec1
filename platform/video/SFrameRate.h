#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

// A nominal frame rate as a fraction (30000/1001 for NTSC), with the conversions every part of
// the engine shares so that a frame number and its time always map back to each other.
struct SFrameRate
{
    int m_nNum = 25;
    int m_nDen = 1;

    double Fps() const { return double(m_nNum) / m_nDen; }

    // Start time of frame dFrame in seconds.
    double FrameToSec(double dFrame) const { return dFrame * m_nDen / m_nNum; }

    // Frame shown at dSec, truncated toward zero. The small bias keeps FrameToSec(n) mapping
    // back to n despite rounding in the division.
    quint32 SecToFrame(double dSec) const
    {
        if (!(dSec > 0))
            return 0;
        const double dFrame = std::floor(dSec * m_nNum / m_nDen + 1e-6);
        if (dFrame >= double(std::numeric_limits<quint32>::max()))
            return std::numeric_limits<quint32>::max();
        return quint32(dFrame);
    }

    // Frames per timecode second: the rate rounded to a whole number, at least 1.
    int TimecodeBase() const
    {
        const int nBase = int(std::lround(Fps()));
        return nBase < 1 ? 1 : nBase;
    }
};
