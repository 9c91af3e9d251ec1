/*
 * Makes test videos by running ffmpeg on computed pictures, and turns decoded pictures back into
 * numbers a test can compare. MakePattern draws the frame number into the luma, and ReadIndex
 * recovers it from a picture, so a test can tell which frame it was handed. ReferenceIndices
 * applies the same reader to ffmpeg's own decode, which gives the expected sequence for a file.
 * MakeInterlaced and Combing work apart from these: one makes frames whose two fields differ, the
 * other measures how strongly neighbouring rows disagree.
 */
#include "VideoFixtures.h"

#include <QFile>

#include <cmath>

namespace VideoFixtures
{
const std::vector<SFormat>& Formats()
{
    const QString strGop = QString::number(kGop);
    // Built once, on the first call. Tests pick entries by position (0, 4 and 7), so a new format
    // belongs at the end. The scene-cut settings keep the abrupt changes of the blocks from adding
    // key frames between the multiples of kGop.
    static const std::vector<SFormat> vecFormats = {
        {"h264_bframes",
         "mp4",
         {"-c:v", "libx264", "-bf", "3", "-g", strGop, "-x264-params",
          "keyint=" + strGop + ":min-keyint=" + strGop + ":scenecut=0", "-pix_fmt", "yuv420p"}},
        {"mpeg4", "avi", {"-c:v", "mpeg4", "-g", strGop, "-q:v", "4"}},
        {"mjpeg", "avi", {"-c:v", "mjpeg", "-q:v", "4", "-pix_fmt", "yuvj420p"}},
        {"mpeg1_vcd",
         "dat",
         {"-c:v", "mpeg1video", "-bf", "2", "-g", strGop, "-sc_threshold", "1000000000", "-q:v",
          "4", "-f", "mpeg"}},
        {"mpeg2_ps",
         "mpg",
         {"-c:v", "mpeg2video", "-bf", "2", "-g", strGop, "-sc_threshold", "1000000000", "-q:v",
          "4", "-f", "mpeg"}},
        {"mpeg2_dvd",
         "vob",
         {"-c:v", "mpeg2video", "-bf", "2", "-g", strGop, "-sc_threshold", "1000000000", "-q:v",
          "4", "-f", "vob"}},
        {"wmv2", "wmv", {"-c:v", "wmv2", "-g", strGop, "-q:v", "4", "-f", "asf"}},
        // A start time that is not zero, and B-frames.
        {"h264_mkv",
         "mkv",
         {"-c:v", "libx264", "-bf", "2", "-g", strGop, "-x264-params",
          "keyint=" + strGop + ":min-keyint=" + strGop + ":scenecut=0", "-pix_fmt", "yuv420p",
          "-output_ts_offset", "3.5"}},
    };
    return vecFormats;
}

bool MakePattern(const QString& strPath, const QStringList& lstArgs, int nFrames,
                 const QString& strRate)
{
    // Column floor(X/40) plus four times row floor(Y/30) is the bit a block stands for. Frame 37
    // is 1 + 4 + 32, so bits 0, 2 and 5 are white: the first and third blocks of the top row and
    // the second of the next. The 40 and 30 are a quarter of kWidth and kHeight and must change
    // with them. The commas inside the expression are escaped because a bare one would end the
    // filter.
    const QString strSource =
        QString("color=c=black:s=%1x%2:r=%3,format=yuv420p,"
                "geq=lum='if(bitand(floor(N/pow(2\\,floor(X/40)+4*floor(Y/30)))\\,1)\\,235\\,16)'"
                ":cb=128:cr=128")
            .arg(kWidth)
            .arg(kHeight)
            .arg(strRate);
    // lstArgs comes after the input, so ffmpeg takes it as output options.
    return RunFfmpeg(
               QStringList{"-f", "lavfi", "-i", strSource, "-frames:v", QString::number(nFrames)} +
               lstArgs + QStringList{strPath}) &&
           QFile::exists(strPath);
}

std::vector<int> ReferenceIndices(const QString& strPath)
{
    // Passthrough keeps ffmpeg from dropping or doubling frames to suit a rate, and setpts
    // restamps them by count, so repeated or uneven stamps in the file can't alter the sequence.
    const std::optional<QByteArray> baRaw =
        FfmpegOutput({"-i", strPath, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                      "gray", "-vf", "setpts=N/TB", "-"});
    std::vector<int> vecIndices;
    if (!baRaw)
        return vecIndices;
    const qsizetype nFrameBytes = qsizetype(kWidth) * kHeight;
    // Grey raw video is one byte a pixel, 160 * 120 = 19200 bytes a frame; an incomplete frame at
    // the end is ignored. Each QImage only borrows the buffer, so baRaw must outlive it.
    for (qsizetype nAt = 0; nAt + nFrameBytes <= baRaw->size(); nAt += nFrameBytes)
    {
        const QImage image(reinterpret_cast<const uchar*>(baRaw->constData() + nAt), kWidth,
                           kHeight, kWidth, QImage::Format_Grayscale8);
        vecIndices.push_back(ReadIndex(image));
    }
    return vecIndices;
}

int ReadIndex(const QImage& imageIn)
{
    if (imageIn.isNull())
        return -1;
    const QImage image = imageIn.convertToFormat(QImage::Format_Grayscale8);
    // Block sizes come from the picture itself, so scaled copies read as well: 80 x 60 gives
    // blocks of 20 x 15.
    const int nBlockW = image.width() / 4;
    const int nBlockH = image.height() / 4;
    int nIndex = 0;
    for (int nBit = 0; nBit < 16; ++nBit)
    {
        const int x0 = (nBit % 4) * nBlockW;
        const int y0 = (nBit / 4) * nBlockH;
        // The middle half of the block, away from edges the encoders blur.
        long nSum = 0;
        int nCount = 0;
        for (int y = y0 + nBlockH / 4; y < y0 + nBlockH * 3 / 4; ++y)
        {
            const uchar* pRow = image.constScanLine(y);
            for (int x = x0 + nBlockW / 4; x < x0 + nBlockW * 3 / 4; ++x, ++nCount)
                nSum += pRow[x];
        }
        const int nMean = nCount ? int(nSum / nCount) : 0;
        // One unclear block rejects the whole picture. The wide gap leaves room for coding noise
        // and for black and white at 16 and 235 or stretched to 0 and 255.
        if (nMean > 80 && nMean < 175)
            return -1; // neither black nor white
        if (nMean >= 175)
            nIndex |= 1 << nBit;
    }
    return nIndex;
}

bool MakeInterlaced(const QString& strPath)
{
    // The source draws one picture per field, 50 a second, and tinterlace weaves each two into a
    // frame. In frame 0 the upper field has the bar at x = 0 and the lower at x = 16. Adding 1600,
    // a multiple of 160, keeps the argument of mod from going negative: the 40 fields move the bar
    // by at most 39 * 16 = 624.
    return RunFfmpeg({"-f",
                      "lavfi",
                      "-i",
                      "color=c=black:s=160x120:r=50,format=yuv420p,"
                      "geq=lum='if(lt(mod(X-N*16+1600\\,160)\\,60)\\,235\\,16)':cb=128:cr=128",
                      "-vf",
                      "tinterlace=mode=interleave_top",
                      "-frames:v",
                      QString::number(kInterlacedFrames),
                      "-c:v",
                      "mpeg2video",
                      "-flags",
                      "+ildct+ilme",
                      "-top",
                      "1",
                      "-q:v",
                      "2",
                      "-g",
                      "6",
                      "-bf",
                      "2",
                      "-f",
                      "mpeg",
                      strPath});
}

double Combing(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double dSum = 0;
    // The first and last rows lack a neighbour and are left out, hence height - 2 in the divisor;
    // the picture needs at least three rows. A row of 235 between two rows of 16 adds 219 a pixel,
    // while equal rows add 0.
    for (int y = 1; y + 1 < grey.height(); ++y)
    {
        const uchar* pAbove = grey.constScanLine(y - 1);
        const uchar* pRow = grey.constScanLine(y);
        const uchar* pBelow = grey.constScanLine(y + 1);
        for (int x = 0; x < grey.width(); ++x)
            dSum += std::abs(pRow[x] - (pAbove[x] + pBelow[x]) / 2.0);
    }
    return dSum / (double(grey.width()) * (grey.height() - 2));
}
} // namespace VideoFixtures
