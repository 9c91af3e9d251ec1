#pragma once

#include <QString>
#include <QtGlobal>

// Conversions between seconds, frame numbers and timecode text at the frame rate of the open
// video file. CFileInfo::SetFileName publishes the rate of each file it accepts, so every
// conversion made after opening a file uses that file's real rate; until a file is accepted
// the rate is 25 frames per second. A refused file leaves the rate as it was.
// Static operations only; callable from any thread (the rate is kept atomically).
class CSysRef
{
public:
    CSysRef() = delete;

    // Frame shown at dSec (truncated toward zero; 0 for negative times). Applied to a file's
    // duration it gives the file's frame count.
    static quint32 SecToFrame(double dSec);
    // Start time of frame dFrame in seconds.
    static double FrameToSec(double dFrame);
    // "hh:mm:ss:ff", ff counting frames at the rate rounded to whole frames per second.
    static QString FrameToTCString(quint32 nFrame);

    // The rate used by the conversions, as a fraction nNum / nDen frames per second; values
    // that are not positive are ignored.
    static void SetFrameRate(int nNum, int nDen);
    static double GetFrameRate();
};
