#pragma once

#include "SFrameRate.h"

#include <QtGlobal>

#include <vector>

// Which frames a range grab takes: from the first to the last frame (both included), every N
// frames or every T seconds. Shared by the source pane's Grab Range and pictavo-grab's --range,
// so both take the same frames. Reentrant.
class CFrameIndex;

class CRangePlan
{
public:
    // nFirst, nFirst + nEvery, ... up to nLast. Empty when nFirst > nLast or nEvery is 0.
    static std::vector<quint32> EveryFrames(quint32 nFirst, quint32 nLast, quint32 nEvery);
    // The frames shown at the start of nFirst plus 0, T, 2T, ... seconds (at the file's rate),
    // each once, up to nLast. Empty when nFirst > nLast or T is not a positive number.
    static std::vector<quint32> EverySeconds(quint32 nFirst, quint32 nLast, double dEverySec,
                                             const SFrameRate& rate);

    // Where ascending frames are best cut in two for two decoders: at the start of a key-frame
    // group, so each side decodes its groups in one pass, where the frames each side decodes
    // (from a group's key frame to its last frame asked for) are most even. 0 (no cut) for
    // frames of one group.
    static size_t SplitPoint(const CFrameIndex& index, const std::vector<quint32>& vecFrames);
};
