/*
 * Compares the BGR24 output of CFrameConverter with what the ffmpeg command line makes of the same
 * raw picture, over a table of sizes and pixel formats. PatternIn produces the raw picture,
 * ReferenceBgr its expected conversion, and DecodedFrame puts the same bytes into an AVFrame for
 * the converter. The converter writes its rows bottom-up and the reference is top-down, so rows
 * are paired in reverse. A separate test counts the converter's set-ups and libav's warnings for
 * full-range formats.
 */
#include "CFrameConverter.h"
#include "FfmpegRun.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

namespace
{
// testsrc2's frame 0 at nWidth x nHeight, as the ffmpeg command line gives it in strFormat.
QByteArray PatternIn(const char* pszFormat, int nWidth, int nHeight, const char* pszRange = "tv")
{
    // scale sets the value range and format the pixel layout. A failed run yields an empty array,
    // which the caller's size check catches.
    return FfmpegOutput({"-f", "lavfi", "-i",
                         QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(nWidth).arg(nHeight),
                         "-frames:v", "1", "-vf",
                         QStringLiteral("scale=out_range=%1,format=%2").arg(pszRange, pszFormat),
                         "-f", "rawvideo", "-"})
        .value_or(QByteArray());
}

// The same frame converted by the command line from that format to BGR24, top row first.
QByteArray ReferenceBgr(const QByteArray& raw, const char* pszFormat, int nWidth, int nHeight,
                        const char* pszRange)
{
    // Format and size are part of the name, so the rows of the case table use different files.
    const QString strIn = QDir::temp().filePath(
        QStringLiteral("lensora-conv-%1-%2x%3.raw").arg(pszFormat).arg(nWidth).arg(nHeight));
    QFile file(strIn);
    if (!file.open(QIODevice::WriteOnly) || file.write(raw) != raw.size())
        return {};
    // Closed before ffmpeg starts, so that buffered bytes are in the file when it is read.
    file.close();
    // Raw video has no header, so format, range and size are given before -i, where they describe
    // the input; the options after it describe the output.
    const QByteArray out =
        FfmpegOutput({"-f", "rawvideo", "-pix_fmt", pszFormat, "-color_range", pszRange, "-s",
                      QStringLiteral("%1x%2").arg(nWidth).arg(nHeight), "-i", strIn, "-pix_fmt",
                      "bgr24", "-f", "rawvideo", "-"})
            .value_or(QByteArray());
    QFile::remove(strIn);
    return out;
}

// One case of the table. The format is given twice, as a name for the command line and as a value
// for libav, and both must mean the same layout.
struct SCase
{
    const char* pszFormat;
    AVPixelFormat eFormat;
    int nWidth;
    int nHeight;
    const char* pszRange; // "pc" for the full-range formats of JPEG decoders
};

// Sizes whose rows libswscale's vector code does not divide, in the formats cameras deliver.
const SCase s_lstCases[] = {
    {"yuyv422", AV_PIX_FMT_YUYV422, 322, 242, "tv"},
    {"yuyv422", AV_PIX_FMT_YUYV422, 424, 240, "tv"},
    {"yuyv422", AV_PIX_FMT_YUYV422, 854, 480, "tv"},
    {"yuyv422", AV_PIX_FMT_YUYV422, 1366, 768, "tv"},
    {"nv12", AV_PIX_FMT_NV12, 426, 240, "tv"},
    {"nv12", AV_PIX_FMT_NV12, 322, 242, "tv"},
    {"yuv420p", AV_PIX_FMT_YUV420P, 854, 480, "tv"},
    {"yuvj422p", AV_PIX_FMT_YUVJ422P, 424, 240, "pc"},
    {"yuvj420p", AV_PIX_FMT_YUVJ420P, 426, 240, "pc"},
    {"rgb24", AV_PIX_FMT_RGB24, 322, 242, "pc"},
    {"yuyv422", AV_PIX_FMT_YUYV422, 640, 480, "tv"},
};

// gtest finds this overload by argument type and prints it for a case instead of the bytes of the
// struct.
void PrintTo(const SCase& c, std::ostream* pOut)
{
    *pOut << c.pszFormat << " " << c.nWidth << "x" << c.nHeight;
}

class ConverterTest : public ::testing::TestWithParam<SCase>
{
};

// The frame as a decoder hands it over: its own buffers, rows padded to its alignment.
AVFrame* DecodedFrame(const SCase& c, const QByteArray& raw)
{
    // The caller owns the returned frame and frees it with av_frame_free; null means that its
    // buffers could not be allocated.
    AVFrame* pFrame = av_frame_alloc();
    pFrame->format = c.eFormat;
    pFrame->width = c.nWidth;
    pFrame->height = c.nHeight;
    pFrame->color_range = std::strcmp(c.pszRange, "pc") == 0 ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    // Format, width and height have to be set before this call, as the buffer sizes follow from
    // them. Alignment 0 leaves the row padding to libav, so linesize may be larger than a packed
    // row.
    if (av_frame_get_buffer(pFrame, 0) < 0)
    {
        av_frame_free(&pFrame);
        return nullptr;
    }
    // raw is packed with alignment 1, so its strides can differ from those of the frame. The copy
    // therefore goes row by row with both sets of strides and not as one block.
    const uint8_t* pSrc[4] = {};
    int lstSrcStride[4] = {};
    av_image_fill_arrays(const_cast<uint8_t**>(pSrc), lstSrcStride,
                         reinterpret_cast<const uint8_t*>(raw.constData()), c.eFormat, c.nWidth,
                         c.nHeight, 1);
    av_image_copy(pFrame->data, pFrame->linesize, pSrc, lstSrcStride, c.eFormat, c.nWidth,
                  c.nHeight);
    return pFrame;
}

TEST_P(ConverterTest, AnySizeConvertsBottomUpLikeTheCommandLineWithinItsBuffer)
{
    const SCase& c = GetParam();
    const QByteArray raw = PatternIn(c.pszFormat, c.nWidth, c.nHeight, c.pszRange);
    // At alignment 1 a YUYV picture of 322 x 242 takes 322 x 2 x 242 = 155848 bytes; a failed or
    // short ffmpeg run ends the test here.
    ASSERT_EQ(raw.size(), av_image_get_buffer_size(c.eFormat, c.nWidth, c.nHeight, 1));
    const QByteArray ref = ReferenceBgr(raw, c.pszFormat, c.nWidth, c.nHeight, c.pszRange);
    // BGR24 rows carry no padding on either side: 322 pixels are 966 bytes, although that is no
    // multiple of 4.
    const size_t nRowBytes = size_t(c.nWidth) * 3;
    ASSERT_EQ(size_t(ref.size()), nRowBytes * c.nHeight);

    AVFrame* pFrame = DecodedFrame(c, raw);
    ASSERT_NE(pFrame, nullptr);
    CFrameConverter converter;
    SFrame frame;
    // Twice, as a stream does: the second frame reuses the conversion and the buffer.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        // Leaves a size of 4 bytes before each pass, so Convert has to size the buffer itself, and
        // the pixels checked below come from the second pass.
        frame.lstData.assign(4, 0);
        ASSERT_EQ(converter.Convert(*pFrame, frame), 0);
    }
    av_frame_free(&pFrame);
    // Two frames of one format and size must share a single set-up.
    EXPECT_EQ(converter.SetupCount(), 1);
    ASSERT_EQ(frame.nWidth, c.nWidth);
    ASSERT_EQ(frame.nHeight, c.nHeight);
    ASSERT_EQ(frame.lstData.size(), nRowBytes * c.nHeight);
    int nMaxDiff = 0;
    for (int y = 0; y < c.nHeight; ++y)
    {
        // At height 242, reference row 0 is compared with buffer row 241 and reference row 241
        // with buffer row 0.
        const auto* pOurs = frame.lstData.data() + nRowBytes * (c.nHeight - 1 - y);
        const auto* pRef = reinterpret_cast<const uint8_t*>(ref.constData()) + nRowBytes * y;
        for (size_t i = 0; i < nRowBytes; ++i)
            nMaxDiff = std::max(nMaxDiff, std::abs(int(pOurs[i]) - int(pRef[i])));
    }
    // The largest difference is kept, not the mean, so a single byte that is off by more than 2
    // fails the case, for example at the end of a row.
    EXPECT_LE(nMaxDiff, 2) << c.pszFormat << " " << c.nWidth << "x" << c.nHeight;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConverterTest, ::testing::ValuesIn(s_lstCases));

TEST(ConverterSetupTest, FullRangeJpegFormatsWarnNotAndANewFormatSetsUpAgain)
{
    // Static, because libav takes a plain function pointer and only a lambda without captures
    // converts to one.
    static std::atomic<int> s_nWarnings{0};
    // Lower levels are more severe in libav, so errors count here as well as warnings.
    av_log_set_callback([](void*, int nLevel, const char*, va_list)
                        { s_nWarnings += nLevel <= AV_LOG_WARNING ? 1 : 0; });
    CFrameConverter converter;
    SFrame frame;
    // The first frame sets up, the second reuses that, the third changes the format and the fourth
    // the width, which makes the 3 set-ups expected below.
    for (const auto& [eFormat, nWidth] : {std::pair{AV_PIX_FMT_YUVJ422P, 424},
                                          {AV_PIX_FMT_YUVJ422P, 424},
                                          {AV_PIX_FMT_YUVJ420P, 424},
                                          {AV_PIX_FMT_YUVJ420P, 640}})
    {
        AVFrame* pFrame = av_frame_alloc();
        pFrame->format = eFormat;
        pFrame->width = nWidth;
        pFrame->height = 240;
        pFrame->color_range = AVCOL_RANGE_JPEG;
        ASSERT_EQ(av_frame_get_buffer(pFrame, 0), 0);
        ASSERT_EQ(av_frame_make_writable(pFrame), 0);
        // 4:2:0 has half the chroma rows, 240 / 2 = 120, and 4:2:2 has 240. Using 240 for both
        // would write past the smaller chroma planes.
        const int nChromaRows = eFormat == AV_PIX_FMT_YUVJ420P ? 120 : 240;
        for (int p = 0; p < 3; ++p)
            std::memset(pFrame->data[p], 128,
                        size_t(pFrame->linesize[p]) * (p ? nChromaRows : 240));
        EXPECT_EQ(converter.Convert(*pFrame, frame), 0);
        av_frame_free(&pFrame);
    }
    // Puts libav's own logging back, so that later tests do not run into this counter.
    av_log_set_callback(&av_log_default_callback);
    EXPECT_EQ(converter.SetupCount(), 3);
    EXPECT_EQ(s_nWarnings, 0);
}
} // namespace
