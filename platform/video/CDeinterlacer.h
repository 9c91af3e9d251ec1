#pragma once

#include "CVideoEngine.h"

struct AVFrame;

// What the program does with frames the decoder flags as interlaced.
enum class EDeinterlace
{
    Off,  // shown and grabbed as decoded, both fields woven
    Auto, // frames flagged interlaced are made whole with bwdif; progressive ones untouched
};

// The deinterlacing of the picture shown and grabbed. Frame n of an interlaced file becomes
// libavfilter's bwdif over frames n - 1, n and n + 1, one output frame for each input frame, so
// the result depends on the frame number alone and the player's picture and a grab of it are
// the same pixels. The mode is one process-wide setting (the Options dialog, pictavo-grab's
// --deinterlace); every member may be called from any thread.
class CDeinterlacer
{
public:
    static void SetMode(EDeinterlace eMode);
    static EDeinterlace GetMode();

    // True when the decoder flagged the frame as interlaced (two fields in one picture).
    static bool IsInterlaced(const AVFrame* pFrame);

    // A new frame: pCur with its fields made whole by bwdif, which looks at pPrev and pNext for
    // motion (null at either end of the file: pCur stands in). Null when the filter cannot run.
    static AVFrame* Deinterlace(const AVFrame* pPrev, const AVFrame* pCur, const AVFrame* pNext);

    // Frame nFrame as the program shows and grabs it (free it with av_frame_free): the decoded
    // frame, deinterlaced in Auto mode when it is flagged interlaced; null, with the reason in
    // *pstrReason, when it cannot be decoded. On an engine not yet seen giving interlaced frames
    // the neighbours are asked for only after the frame itself, so a progressive file costs nothing
    // more.
    static AVFrame* GetShownFrame(CVideoEngine& engine, int nFrame, CVideoEngine::EKeep eKeep,
                                  QString* pstrReason = nullptr);
};
