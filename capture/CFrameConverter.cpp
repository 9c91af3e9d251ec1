#include "CFrameConverter.h"

#include <cstring>

extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace
{
// Room libswscale may write beyond a row's last pixel, and beyond the last row.
constexpr int s_nRowSlack = 64;
constexpr int s_nTailSlack = 256;

// The deprecated full-range YUV formats of JPEG decoders as their plain formats; full range
// is then set on the conversion instead.
AVPixelFormat PlainFormat(AVPixelFormat eFormat, bool& bFullRange)
{
    switch (eFormat)
    {
    case AV_PIX_FMT_YUVJ420P:
        bFullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        bFullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        bFullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        bFullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        bFullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return eFormat;
    }
}

// The planar format a packed camera format unpacks to without loss: libswscale converts that
// to BGR24 about three times faster than the packed format, with the same result (within one
// level). Semi-planar 4:2:0 is left alone: its planar path interpolates chroma differently.
AVPixelFormat PlanarFormat(AVPixelFormat eFormat)
{
    switch (eFormat)
    {
    case AV_PIX_FMT_YUYV422:
    case AV_PIX_FMT_YVYU422:
    case AV_PIX_FMT_UYVY422:
        return AV_PIX_FMT_YUV422P;
    default:
        return AV_PIX_FMT_NONE;
    }
}
} // namespace

CFrameConverter::~CFrameConverter()
{
    sws_freeContext(m_pToPlanar);
    av_frame_free(&m_pPlanar);
    sws_freeContext(m_pSws);
    av_free(m_pAligned);
}

int CFrameConverter::Setup(const AVFrame& src)
{
    sws_freeContext(m_pSws);
    m_pSws = nullptr;
    sws_freeContext(m_pToPlanar);
    m_pToPlanar = nullptr;
    av_frame_free(&m_pPlanar);
    av_freep(&m_pAligned);
    m_nFormat = -1;

    bool bFullRange = src.color_range == AVCOL_RANGE_JPEG;
    AVPixelFormat eFormat = PlainFormat(static_cast<AVPixelFormat>(src.format), bFullRange);
    if (const AVPixelFormat ePlanar = PlanarFormat(eFormat); ePlanar != AV_PIX_FMT_NONE)
    {
        m_pToPlanar = sws_getContext(src.width, src.height, eFormat, src.width, src.height, ePlanar,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
        m_pPlanar = av_frame_alloc();
        if (!m_pToPlanar || !m_pPlanar)
            return AVERROR(ENOMEM);
        m_pPlanar->format = ePlanar;
        m_pPlanar->width = src.width;
        m_pPlanar->height = src.height;
        if (const int nResult = av_frame_get_buffer(m_pPlanar, 0); nResult < 0)
            return nResult;
        eFormat = ePlanar;
    }
    m_pSws = sws_getContext(src.width, src.height, eFormat, src.width, src.height, AV_PIX_FMT_BGR24,
                            SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_pSws)
        return AVERROR(EINVAL);
    const AVPixFmtDescriptor* pDesc = av_pix_fmt_desc_get(eFormat);
    if (pDesc && !(pDesc->flags & AV_PIX_FMT_FLAG_RGB))
    {
        int* pInvTable = nullptr;
        int* pTable = nullptr;
        int nSrcRange = 0;
        int nDstRange = 0;
        int nBrightness = 0;
        int nContrast = 0;
        int nSaturation = 0;
        sws_getColorspaceDetails(m_pSws, &pInvTable, &nSrcRange, &pTable, &nDstRange, &nBrightness,
                                 &nContrast, &nSaturation);
        sws_setColorspaceDetails(m_pSws, pInvTable, bFullRange ? 1 : 0, pTable, nDstRange,
                                 nBrightness, nContrast, nSaturation);
    }
    m_nAlignedStride = FFALIGN(src.width * 3, 64) + s_nRowSlack;
    m_pAligned = static_cast<std::uint8_t*>(
        av_malloc(static_cast<size_t>(m_nAlignedStride) * src.height + s_nTailSlack));
    if (!m_pAligned)
        return AVERROR(ENOMEM);
    m_nWidth = src.width;
    m_nHeight = src.height;
    m_nFormat = src.format;
    m_nRange = src.color_range;
    ++m_nSetups;
    return 0;
}

int CFrameConverter::Convert(const AVFrame& src, SFrame& frame)
{
    if (src.width <= 0 || src.height <= 0 || src.format < 0)
        return AVERROR_INVALIDDATA;
    if (src.width != m_nWidth || src.height != m_nHeight || src.format != m_nFormat ||
        src.color_range != m_nRange)
        if (const int nResult = Setup(src); nResult < 0)
            return nResult;

    const AVFrame* pIn = &src;
    if (m_pToPlanar)
    {
        if (sws_scale(m_pToPlanar, src.data, src.linesize, 0, m_nHeight, m_pPlanar->data,
                      m_pPlanar->linesize) != m_nHeight)
            return AVERROR_EXTERNAL;
        pIn = m_pPlanar;
    }
    uint8_t* pDst[4] = {m_pAligned};
    const int nDstStride[4] = {m_nAlignedStride};
    // A failed conversion would leave the last frame's pixels in the buffer.
    if (sws_scale(m_pSws, pIn->data, pIn->linesize, 0, m_nHeight, pDst, nDstStride) != m_nHeight)
        return AVERROR_EXTERNAL;

    const size_t nRowBytes = static_cast<size_t>(m_nWidth) * 3;
    frame.lstData.resize(nRowBytes * static_cast<size_t>(m_nHeight));
    frame.nWidth = m_nWidth;
    frame.nHeight = m_nHeight;
    // Bottom-up: the first image row goes to the end of the buffer.
    for (int y = 0; y < m_nHeight; ++y)
        std::memcpy(frame.lstData.data() + nRowBytes * static_cast<size_t>(m_nHeight - 1 - y),
                    m_pAligned + static_cast<size_t>(m_nAlignedStride) * y, nRowBytes);
    return 0;
}
