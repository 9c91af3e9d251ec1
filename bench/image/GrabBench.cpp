// A 1920 x 1080 camera grab per image type (frame to image, file, entry, thumbnail, hand-over)
// side by side with the ffmpeg command line encoding the same frame from a raw bgr24 file.
// Run with QT_QPA_PLATFORM=offscreen.

#include "CClipObj.h"
#include "CClipSink.h"
#include "CGrabStore.h"
#include "FfmpegRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// An odd count, so that the median is a real middle value, the fourth of seven.
constexpr int kRuns = 7;

// Owns the entries it is given and deletes them at once, so the hand-over is part of the timed
// grab but no entries pile up over the runs.
class CDiscardingSink : public CClipSink
{
public:
    void OnAddClip(CClipObj* pClip) override { delete pClip; }
    void OnGrabFailed(const QString& strReason) override
    {
        std::fprintf(stderr, "grab failed: %s\n", qPrintable(strReason));
    }
};

// Peak signal-to-noise ratio of a written file against the source frame, in dB (99: equal).
double Psnr(const QString& strPath, const QImage& source)
{
    // Brings both images to three bytes per pixel in the same order. A file that can't be read
    // gives a null image, whose size differs from the source, and so scores 0.
    const QImage image = QImage(strPath).convertToFormat(QImage::Format_RGB888);
    if (image.size() != source.size())
        return 0.0;
    double dSquares = 0.0;
    for (int y = 0; y < image.height(); ++y)
    {
        // Rows are fetched one at a time because QImage may pad them to a multiple of four bytes.
        const uchar* pa = image.constScanLine(y);
        const uchar* pb = source.constScanLine(y);
        for (int i = 0; i < image.width() * 3; ++i)
            dSquares += double(pa[i] - pb[i]) * (pa[i] - pb[i]);
    }
    const double dMse = dSquares / (double(image.width()) * image.height() * 3);
    // A mean squared error of 1 gives 10 * log10(65025), about 48.1 dB. An error of zero would
    // mean dividing by zero, hence the fixed 99 for equal images.
    return dMse > 0 ? 10.0 * std::log10(255.0 * 255.0 / dMse) : 99.0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString strRaw = dir.filePath(QStringLiteral("frame.bgr"));
    const QString strSize = QStringLiteral("%1x%2").arg(kWidth).arg(kHeight);
    // The frame is made once and kept as a raw file, so that the grab and the command line encode
    // the same pixels.
    if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=" + strSize, "-frames:v", "1", "-f",
                    "rawvideo", "-pix_fmt", "bgr24", strRaw}))
    {
        std::fprintf(stderr, "ffmpeg could not make the test frame\n");
        return 1;
    }
    QFile raw(strRaw);
    if (!raw.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray topDown = raw.readAll();
    const qsizetype nRowBytes = qsizetype(kWidth) * 3;
    // The row copies below rely on exactly 1920 * 1080 * 3 = 6,220,800 bytes; a short file would
    // make them read past its end.
    if (topDown.size() != nRowBytes * kHeight)
        return 1;
    // A camera frame is stored bottom row first.
    std::vector<quint8> frame(size_t(topDown.size()));
    // Stored row 0 is picture row 1079, and stored row 1079 is picture row 0.
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(topDown.constData() + (kHeight - 1 - y) * nRowBytes, nRowBytes,
                    frame.begin() + y * nRowBytes);

    // The inner QImage only refers to topDown's bytes; the conversion to RGB order gives source
    // its own pixels. It stays top-down, as the images Psnr reads back are.
    const QImage source = QImage(reinterpret_cast<const uchar*>(topDown.constData()), kWidth,
                                 kHeight, int(nRowBytes), QImage::Format_BGR888)
                              .convertToFormat(QImage::Format_RGB888);

    CDiscardingSink sink;

    std::printf("1920x1080 camera grab (testsrc2), median of %d runs; size in bytes; PSNR "
                "against the frame\n",
                kRuns);
    std::printf("%-5s %10s %10s %10s %10s %9s %9s\n", "type", "grab ms", "ffmpeg ms", "grab B",
                "ffmpeg B", "grab dB", "ffmpeg dB");
    for (int nType = 0; nType <= 4; ++nType)
    {
        const QString strExt = ImageTypeExtension(ImageTypeFromCode(nType));
        // A folder per type: camera numbers go on after those already in the folder.
        const QString strImageDir = dir.filePath(QStringLiteral("images-") + strExt);
        QDir().mkpath(strImageDir);
        std::vector<double> grabMs;
        std::vector<double> ffmpegMs;
        const QString strOut = dir.filePath(QStringLiteral("ffmpeg.") + strExt);
        for (int nRun = 0; nRun < kRuns; ++nRun)
        {
            QElapsedTimer timer;
            timer.start();
            const auto result = CGrabStore::GrabCameraFrame(
                frame.data(), qsizetype(frame.size()), kWidth, kHeight, 24,
                QStringLiteral("Bench Camera"), nRun + 1, {strImageDir, nType}, &sink);
            grabMs.push_back(timer.nsecsElapsed() / 1e6);
            // A grab that was not filed ends the benchmark, since its time would not stand for a
            // full grab.
            if (result != CGrabStore::EGrabResult::Filed)
                return 1;

            timer.restart();
            // With -update 1 ffmpeg writes to the one fixed file name instead of expecting a
            // numbered series.
            if (!RunFfmpeg({"-f", "rawvideo", "-pix_fmt", "bgr24", "-s", strSize, "-i", strRaw,
                            "-frames:v", "1", "-update", "1", strOut}))
                return 1;
            ffmpegMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        // The file of the first run stands for all seven, as they encode the same frame. The name
        // is the camera name and number 1, which relies on the folder being new for this type.
        const QString strGrabFile = strImageDir + QStringLiteral("/Bench Camera_1.") + strExt;
        std::printf("%-5s %10.1f %10.1f %10lld %10lld %9.1f %9.1f\n", qPrintable(strExt),
                    Median(grabMs), Median(ffmpegMs), QFileInfo(strGrabFile).size(),
                    QFileInfo(strOut).size(), Psnr(strGrabFile, source), Psnr(strOut, source));
    }
    return 0;
}
