#pragma once

#include "CFrameSlot.h"

#include <cstdint>

struct AVFrame;
struct SwsContext;

// Converts the decoded frames of one stream to tightly packed bottom-up BGR24. libswscale may
// write past the end of a row for widths its vector code does not divide, so it converts into
// an aligned buffer with slack and the rows are then copied into place. Packed 4:2:2 YUV is
// unpacked to planar first, which converts far faster. The conversion is set up once
// per stream format (size, pixel format, range) and kept while they stay the same.
// Lives on one streaming thread.
class CFrameConverter
{
public:
    CFrameConverter() = default;
    ~CFrameConverter();
    CFrameConverter(const CFrameConverter&) = delete;
    CFrameConverter& operator=(const CFrameConverter&) = delete;

    // Converts pFrame into frame, reusing its buffer: 0, or a negative FFmpeg error.
    int Convert(const AVFrame& src, SFrame& frame);
    // How many times a conversion was set up: once per stream format.
    int SetupCount() const { return m_nSetups; }

private:
    int Setup(const AVFrame& src);

    SwsContext* m_pToPlanar = nullptr; // packed 4:2:2: unpacked first
    AVFrame* m_pPlanar = nullptr;
    SwsContext* m_pSws = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFormat = -1;
    int m_nRange = -1;
    int m_nSetups = 0;
    std::uint8_t* m_pAligned = nullptr; // av_malloc'ed, m_nAlignedStride bytes a row
    int m_nAlignedStride = 0;
};
