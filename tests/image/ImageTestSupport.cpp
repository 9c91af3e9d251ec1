/*
 * Shared helpers for the image tests: a single application object, a synthetic test picture, a
 * decoder built on FFmpeg's libraries and a pixel comparison. A test typically saves a
 * TestPattern, reads the file with FfmpegDecode and passes both pictures to Compare, which expects
 * three bytes a pixel.
 */
#include "ImageTestSupport.h"

#include <cmath>
#include <cstdlib>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

QGuiApplication& TestApp()
{
    // QGuiApplication keeps references to argc and argv, so they are static like the object
    // itself. The first call creates it, and that thread becomes the application's thread.
    static int s_argc = 1;
    static char s_arg0[] = "image_test";
    static char* s_argv[] = {s_arg0, nullptr};
    static QGuiApplication s_app(s_argc, s_argv);
    return s_app;
}

QImage TestPattern(int nWidth, int nHeight)
{
    QImage image(nWidth, nHeight, QImage::Format_RGB888);
    for (int y = 0; y < nHeight; ++y)
    {
        // QImage pads rows to four bytes (161 pixels take 484 bytes, not 483), so each row is
        // fetched anew.
        uchar* p = image.scanLine(y);
        for (int x = 0; x < nWidth; ++x, p += 3)
        {
            // The qMax calls avoid dividing by zero for a picture one pixel wide or high.
            p[0] = uchar(x * 255 / qMax(1, nWidth - 1));
            p[1] = uchar(y * 255 / qMax(1, nHeight - 1));
            p[2] = uchar((x + y) * 127 / qMax(1, nWidth + nHeight - 2) + 64);
        }
    }
    // Flat blocks of pure colours in the lower right quarter.
    const QRgb blocks[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    const int nBlock = qMax(1, nWidth / 8);
    for (int k = 0; k < 4; ++k)
        for (int y = nHeight * 3 / 4; y < nHeight; ++y)
            for (int x = nWidth / 2 + k * nBlock; x < qMin(nWidth, nWidth / 2 + (k + 1) * nBlock);
                 ++x)
                image.setPixel(x, y, blocks[k]);
    return image;
}

SFfmpegDecoded FfmpegDecode(const QString& strPath)
{
    SFfmpegDecoded result;
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* pFormat = nullptr;
    // On failure avformat_open_input frees the context itself, so nothing is left to release.
    if (avformat_open_input(&pFormat, strPath.toUtf8().constData(), nullptr, nullptr) < 0)
        return result;
    result.strFormat = QString::fromUtf8(pFormat->iformat->name);
    const AVCodec* pCodec = nullptr;
    const int nStream = av_find_best_stream(pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &pCodec, 0);
    AVCodecContext* pCodecCtx = nStream >= 0 ? avcodec_alloc_context3(pCodec) : nullptr;
    AVPacket* pPacket = av_packet_alloc();
    AVFrame* pFrame = av_frame_alloc();
    bool bGot = false;
    if (pCodecCtx &&
        avcodec_parameters_to_context(pCodecCtx, pFormat->streams[nStream]->codecpar) >= 0 &&
        avcodec_open2(pCodecCtx, pCodec, nullptr) >= 0)
    {
        while (!bGot && av_read_frame(pFormat, pPacket) >= 0)
        {
            if (pPacket->stream_index == nStream && avcodec_send_packet(pCodecCtx, pPacket) >= 0)
                bGot = avcodec_receive_frame(pCodecCtx, pFrame) >= 0;
            av_packet_unref(pPacket);
        }
        // A null packet flushes the decoder, which may hold its only frame back until the input
        // ends.
        if (!bGot && avcodec_send_packet(pCodecCtx, nullptr) >= 0)
            bGot = avcodec_receive_frame(pCodecCtx, pFrame) >= 0;
    }
    if (bGot)
    {
        QImage image(pFrame->width, pFrame->height, QImage::Format_RGB888);
        SwsContext* pSws = sws_getContext(
            pFrame->width, pFrame->height, AVPixelFormat(pFrame->format), pFrame->width,
            pFrame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
            nullptr, nullptr, nullptr);
        uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
        // The image is handed over only when every row was converted; otherwise it stays null,
        // though the format name is kept.
        if (pSws && sws_scale(pSws, pFrame->data, pFrame->linesize, 0, pFrame->height, dst,
                              dstStride) == pFrame->height)
            result.image = image;
        sws_freeContext(pSws);
    }
    av_frame_free(&pFrame);
    av_packet_free(&pPacket);
    avcodec_free_context(&pCodecCtx);
    avformat_close_input(&pFormat);
    return result;
}

SDifference Compare(const QImage& a, const QImage& b)
{
    SDifference diff;
    if (a.size() != b.size())
    {
        // One more than the largest possible difference, so even a limit of 255 rejects pictures
        // of different size.
        diff.nMax = 256;
        return diff;
    }
    qint64 nSum = 0;
    qint64 nSquares = 0;
    for (int y = 0; y < a.height(); ++y)
    {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        for (int i = 0; i < a.width() * 3; ++i)
        {
            const int d = std::abs(int(pa[i]) - int(pb[i]));
            diff.nMax = qMax(diff.nMax, d);
            nSum += d;
            nSquares += qint64(d) * d;
        }
    }
    const double dCount = double(a.width()) * a.height() * 3;
    diff.dMean = nSum / dCount;
    // Identical pictures would divide by zero and get 99 instead. A difference of 1 everywhere
    // gives about 48.1 dB.
    diff.dPsnr = nSquares ? 10.0 * std::log10(255.0 * 255.0 / (nSquares / dCount)) : 99.0;
    return diff;
}
