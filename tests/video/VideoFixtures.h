#pragma once

#include "FfmpegRun.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

// Test media made with the ffmpeg command line: 160 x 120 pictures whose 4 x 4 grid of blocks
// spells the frame's own index in binary (block i white when bit i is set), large enough to
// survive any of the encoders.
namespace VideoFixtures
{
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrames = 200;
constexpr int kFps = 25;
constexpr int kGop = 50; // key frames at 0, 50, 100, 150

struct SFormat
{
    const char* pszName; // also the file's stem
    const char* pszExt;
    QStringList lstArgs; // encoder and muxer arguments
};

// The containers and codecs the engine must be frame-exact in.
const std::vector<SFormat>& Formats();

// Runs ffmpeg with the pattern source (nFrames at strRate frames a second) and lstArgs into
// strPath. True when the file was written.
bool MakePattern(const QString& strPath, const QStringList& lstArgs, int nFrames = kFrames,
                 const QString& strRate = QString::number(kFps));

// The index each frame of ffmpeg's full decode spells (-1 where it spells none), in its output
// order; empty when ffmpeg fails.
std::vector<int> ReferenceIndices(const QString& strPath);

// The index spelled by the picture (any size), or -1 for a picture with no clear pattern.
int ReadIndex(const QImage& image);

// An interlaced MPEG-2 program stream of kInterlacedFrames 160 x 120 frames, flagged interlaced,
// top field first: a white bar 60 pixels wide moves 16 pixels every field, so the two fields
// of a frame show it 16 pixels apart and a woven frame has teeth along both edges of the bar.
constexpr int kInterlacedFrames = 20;
bool MakeInterlaced(const QString& strPath);

// How far each row strays from the mean of the rows above and below it, in grey levels, over
// the whole picture: near 0 for a whole picture, large where two fields are woven.
double Combing(const QImage& image);
} // namespace VideoFixtures
