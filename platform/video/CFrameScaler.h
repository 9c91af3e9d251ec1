#pragma once

#include <cstdint>

struct AVFrame;

// Converts decoded pictures to packed RGB24 at any size. Each thread keeps the scaler of the
// last stream format it converted (source format, size, range and colour space, target size)
// and uses it again, so a stream is converted without setting a scaler up per frame.
class CFrameScaler
{
public:
    // Writes nWidth x nHeight pixels into pDest (nStride bytes a row). Called on any thread.
    static bool ToRgb24(const AVFrame* pFrame, uint8_t* pDest, int nStride, int nWidth,
                        int nHeight);
};
