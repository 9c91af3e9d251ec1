#pragma once

#include <functional>

// Chooses which frame timed playback decodes next so that the picture keeps real time: the
// next frame while the decoder keeps up, else the nearest later frame that can still be
// decoded before it is due (the frames in between are dropped: non-reference pictures are not
// even decoded, and a frame past the next key frame starts from that key frame). When no
// later frame can be had in time, the next one is shown late; that lag ends at the next key
// frame reached in time, so it never grows past a group of pictures. Costs are
// learnt from the decodes themselves. Plain logic, no clock of its own; the graph's decode
// thread owns it.
class CPlaybackPacer
{
public:
    // Presentation index of the key frame that decoding of a frame starts from.
    using KeyFrameOf = std::function<int(int)>;

    // nNext: the frame after the one last decoded; nLast: the last frame of the file;
    // dNextDueInSec: how long until nNext is due (negative when late); dPeriodSec: the time
    // between frames at the current rate. Returns a frame in [nNext, nLast].
    int ChooseTarget(int nNext, int nLast, double dNextDueInSec, double dPeriodSec,
                     const KeyFrameOf& fnKeyFrameOf) const;
    // What getting nTarget (decoding and converting it) took, with nNext as above.
    void Record(int nNext, int nTarget, double dElapsedSec, const KeyFrameOf& fnKeyFrameOf);
    // Forgets what was learnt (another file).
    void Reset();

    // Seconds to pay for the target when decoding goes on from nNext; tests read the model.
    double CostSec(int nNext, int nTarget, const KeyFrameOf& fnKeyFrameOf) const;

    // A frame is chosen to be shown no further ahead than this, so a drop leaves no gap longer
    // than the picture can be frozen unnoticed, unless the decoder is too slow to keep real
    // time with such gaps.
    static constexpr double kMaxAheadSec = 0.2;

private:
    static bool ContinuesRun(int nNext, int nTarget, const KeyFrameOf& fnKeyFrameOf);

    double m_dStepSec = 0.0; // one frame in order, decoded and converted
    double m_dSkipSec = 0.0; // each frame passed over on the way to a later one
    double m_dSeekSec = 0.0; // starting again at a key frame
    bool m_bLearnt = false;
};
