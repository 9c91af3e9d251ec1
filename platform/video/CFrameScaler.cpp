/*
 * Converts a decoded picture to packed RGB24 through a libswscale context that stays with the
 * calling thread. ToRgb24 compares the picture's properties and the target size with the key of
 * the context kept from its last call, has MakeScaler build a new one when they differ, then
 * scales straight into the caller's buffer. Context and key are thread-local, so no lock is
 * needed, but a thread that alternates between two formats rebuilds at every switch.
 */
#include "CFrameScaler.h"

extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QThread>

#include <algorithm>

namespace
{
// Holds each frame property and target size that MakeScaler reads, so equal keys mean the context
// can be used again. Another input to MakeScaler needs a field here too, and ToRgb24 fills the
// fields by position, so their order matters.
struct SScalerKey
{
    int nSrcWidth = 0;
    int nSrcHeight = 0;
    int nSrcFormat = -1;
    int nRange = 0;
    int nColorspace = 0;
    int nDestWidth = 0;
    int nDestHeight = 0;
    bool operator==(const SScalerKey&) const = default;
};

// The calling thread's scaler; freed when the thread ends.
struct SThreadScaler
{
    SwsContext* pScaler = nullptr;
    SScalerKey key;
    ~SThreadScaler() { sws_freeContext(pScaler); }
};
thread_local SThreadScaler t_scaler;

// Returns a context the caller owns, or null when it cannot be allocated or initialised.
SwsContext* MakeScaler(const AVFrame* pFrame, int nWidth, int nHeight)
{
    const bool bSameSize = nWidth == pFrame->width && nHeight == pFrame->height;
    // The full-range "J" formats are the plain ones with the range said separately.
    AVPixelFormat eSource = AVPixelFormat(pFrame->format);
    bool bFullRange = pFrame->color_range == AVCOL_RANGE_JPEG;
    switch (eSource)
    {
    case AV_PIX_FMT_YUVJ420P:
        eSource = AV_PIX_FMT_YUV420P;
        bFullRange = true;
        break;
    case AV_PIX_FMT_YUVJ422P:
        eSource = AV_PIX_FMT_YUV422P;
        bFullRange = true;
        break;
    case AV_PIX_FMT_YUVJ444P:
        eSource = AV_PIX_FMT_YUV444P;
        bFullRange = true;
        break;
    case AV_PIX_FMT_YUVJ440P:
        eSource = AV_PIX_FMT_YUV440P;
        bFullRange = true;
        break;
    default:
        break;
    }
    SwsContext* pScaler = sws_alloc_context();
    if (!pScaler)
        return nullptr;
    // Slices of a full-size picture convert on several threads; thumbnails are too small to
    // gain from it.
    const int nThreads =
        nWidth * nHeight >= 640 * 480 ? std::clamp(QThread::idealThreadCount(), 1, 4) : 1;
    // The options have to be in place before sws_init_context, which builds the conversion from
    // them.
    av_opt_set_int(pScaler, "srcw", pFrame->width, 0);
    av_opt_set_int(pScaler, "srch", pFrame->height, 0);
    av_opt_set_int(pScaler, "src_format", eSource, 0);
    av_opt_set_int(pScaler, "dstw", nWidth, 0);
    av_opt_set_int(pScaler, "dsth", nHeight, 0);
    av_opt_set_int(pScaler, "dst_format", AV_PIX_FMT_RGB24, 0);
    // Exact rounding: the SIMD conversion of 4:2:0 to RGB is up to three levels off it.
    av_opt_set_int(pScaler, "sws_flags", (bSameSize ? SWS_POINT : SWS_BICUBIC) | SWS_ACCURATE_RND,
                   0);
    av_opt_set_int(pScaler, "threads", nThreads, 0);
    if (sws_init_context(pScaler, nullptr, nullptr) < 0)
    {
        sws_freeContext(pScaler);
        return nullptr;
    }
    // Only BT.709 is told apart; any other colour space, unspecified included, gets swscale's
    // default coefficients.
    const int nColorspace = pFrame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    int* pInv = nullptr;
    int* pTable = nullptr;
    int nSrcRange = 0, nDstRange = 0, nBright = 0, nContrast = 0, nSaturation = 0;
    // The current settings are read first so that only the source matrix and, for full-range
    // pictures, the source range change; the rest is written back as it was.
    if (sws_getColorspaceDetails(pScaler, &pInv, &nSrcRange, &pTable, &nDstRange, &nBright,
                                 &nContrast, &nSaturation) >= 0)
        sws_setColorspaceDetails(pScaler, sws_getCoefficients(nColorspace),
                                 bFullRange ? 1 : nSrcRange, pTable, nDstRange, nBright, nContrast,
                                 nSaturation);
    return pScaler;
}
} // namespace

bool CFrameScaler::ToRgb24(const AVFrame* pFrame, uint8_t* pDest, int nStride, int nWidth,
                           int nHeight)
{
    const SScalerKey key{pFrame->width,      pFrame->height, pFrame->format, pFrame->color_range,
                         pFrame->colorspace, nWidth,         nHeight};
    // A null context also leads here, so a failed build is tried again on the next call even
    // though its key was stored.
    if (!t_scaler.pScaler || !(t_scaler.key == key))
    {
        sws_freeContext(t_scaler.pScaler);
        t_scaler.pScaler = MakeScaler(pFrame, nWidth, nHeight);
        t_scaler.key = key;
    }
    if (!t_scaler.pScaler)
        return false;
    // The caller's memory, lent to the scaler as a frame it must not free.
    AVFrame* pDestFrame = av_frame_alloc();
    if (!pDestFrame)
        return false;
    pDestFrame->format = AV_PIX_FMT_RGB24;
    pDestFrame->width = nWidth;
    pDestFrame->height = nHeight;
    pDestFrame->data[0] = pDest;
    pDestFrame->linesize[0] = nStride;
    // sws_scale_frame allocates its own memory for a destination without a buffer, and the pixels
    // would then miss pDest. The empty callback keeps av_frame_free from releasing the caller's
    // memory.
    pDestFrame->buf[0] = av_buffer_create(
        pDest, size_t(nStride) * size_t(nHeight), [](void*, uint8_t*) {}, nullptr, 0);
    const bool bOk =
        pDestFrame->buf[0] && sws_scale_frame(t_scaler.pScaler, pDestFrame, pFrame) >= 0;
    av_frame_free(&pDestFrame);
    return bOk;
}
