#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QString>

// One QGuiApplication for the whole test program (gtest_main provides main()); call it on the
// main thread before anything needs the application.
QGuiApplication& TestApp();

// An image with smooth gradients (as a photograph has) and a few hard-edged colour blocks.
QImage TestPattern(int nWidth, int nHeight);

// What FFmpeg's own image decoders make of a file: the demuxer it detected by content
// ("bmp_pipe", "png_pipe", ...) and the first frame as RGB888; a null image on failure.
struct SFfmpegDecoded
{
    QString strFormat;
    QImage image;
};
SFfmpegDecoded FfmpegDecode(const QString& strPath);

// How far two equally sized RGB888 images differ, over all channels of all pixels.
struct SDifference
{
    int nMax = 0;        // largest absolute difference; 256 when the sizes differ
    double dMean = 0.0;  // mean absolute difference
    double dPsnr = 99.0; // peak signal-to-noise ratio in dB; 99 when equal
};
SDifference Compare(const QImage& a, const QImage& b);
