// Frame-exact extraction in every container, and the player's picture agreeing with it.
#include "CDSGraph.h"
#include "CFileInfo.h"
#include "CSysRef.h"
#include "CVideoEngine.h"
#include "CVideoWidget.h"
#include "VideoFixtures.h"
#include "WaitFor.h"

extern "C"
{
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace VideoFixtures;

namespace VideoFixtures
{
void PrintTo(const SFormat& format, std::ostream* pOut)
{
    *pOut << format.pszName;
}
} // namespace VideoFixtures

namespace
{
QTemporaryDir* g_pDir = nullptr;

QString FixturePath(const SFormat& format)
{
    return g_pDir->filePath(QString("%1.%2").arg(format.pszName, format.pszExt));
}

class VideoFileTest : public ::testing::TestWithParam<SFormat>
{
public:
    static void SetUpTestSuite()
    {
        g_pDir = new QTemporaryDir;
        for (const SFormat& format : Formats())
            ASSERT_TRUE(MakePattern(FixturePath(format), format.lstArgs)) << format.pszName;
    }
    static void TearDownTestSuite()
    {
        delete g_pDir;
        g_pDir = nullptr;
    }
};

TEST_P(VideoFileTest, CountsDurationAndExactFrames)
{
    CFileInfo info;
    EXPECT_TRUE(info.GetFileName().isEmpty());
    const QString strPath = FixturePath(GetParam());
    ASSERT_NE(info.SetFileName(strPath), 0);
    EXPECT_EQ(info.GetFileName(), strPath);
    EXPECT_EQ(info.GetVideoStreamCount(), 1);
    EXPECT_DOUBLE_EQ(CSysRef::GetFrameRate(), double(kFps));
    EXPECT_NEAR(info.GetDuration(), double(kFrames) / kFps, 1e-9);
    EXPECT_EQ(CSysRef::SecToFrame(info.GetDuration()), quint32(kFrames));

    // First, just before key frames, last, and a scattered order that forces seeks both ways.
    for (int nFrame : {0, kGop - 1, 3 * kGop - 1, kFrames - 1, 73, 7, 3 * kGop, 120, 188, 51, kGop,
                       1, 2 * kGop - 1, 2 * kGop})
    {
        const QImage image = info.GetBitmap(CSysRef::FrameToSec(nFrame), kWidth, kHeight);
        ASSERT_FALSE(image.isNull()) << "frame " << nFrame;
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        EXPECT_EQ(ReadIndex(image), nFrame);
    }
    // Every frame in a row, then backwards through a group (the way Previous Frame goes).
    for (int nFrame = 0; nFrame < kFrames; ++nFrame)
        ASSERT_EQ(ReadIndex(info.GetBitmap(CSysRef::FrameToSec(nFrame), kWidth, kHeight)), nFrame);
    for (int nFrame = 2 * kGop + 5; nFrame >= kGop - 5; --nFrame)
        ASSERT_EQ(ReadIndex(info.GetBitmap(CSysRef::FrameToSec(nFrame), 80, 60)), nFrame);
    // A time past the end gives the last frame; scaling keeps the frame.
    EXPECT_EQ(ReadIndex(info.GetBitmap(info.GetDuration() + 5, kWidth, kHeight)), kFrames - 1);
    EXPECT_EQ(info.GetBitmap(0, 320, 240).size(), QSize(320, 240));
}

TEST_P(VideoFileTest, SeekToShowsTheFrameGetBitmapGives)
{
    CFileInfo info;
    ASSERT_NE(info.SetFileName(FixturePath(GetParam())), 0);
    QWidget window;
    window.resize(200, 150);
    window.show();
    CDSGraph graph;
    ASSERT_EQ(graph.Init(info.GetFileName(), &window, nullptr), 0);
    int nWidth = 0, nHeight = 0;
    ASSERT_EQ(graph.GetVideoSize(nWidth, nHeight), 0);
    EXPECT_EQ(QSize(nWidth, nHeight), QSize(kWidth, kHeight));
    EXPECT_EQ(CSysRef::SecToFrame(graph.GetDuration()), quint32(kFrames));

    for (quint32 nFrame : {quint32(3 * kGop - 1), 13u, quint32(kFrames - 1), 0u, 101u, 100u, 99u})
    {
        graph.SeekTo(nFrame);
        ASSERT_TRUE(WaitFor([&] { return graph.GetCurFrame() == nFrame; })) << nFrame;
        const QImage imgShown =
            graph.GetVideoWidget()->GetFrame().convertToFormat(QImage::Format_RGB888);
        // The picture is converted at the size it is shown at.
        const QImage imgGrab =
            info.GetBitmap(info.FrameToSec(nFrame), imgShown.width(), imgShown.height());
        EXPECT_EQ(ReadIndex(imgShown), int(nFrame));
        EXPECT_EQ(imgShown, imgGrab) << "frame " << nFrame;
    }
    // Numbers at or past the end show the last frame.
    graph.SeekTo(kFrames);
    EXPECT_TRUE(WaitFor([&] { return graph.GetCurFrame() == quint32(kFrames - 1); }));
}

// MP4 and Matroska files are opened from what their headers say (no stream probe); the pixel
// aspect, the rate and the frames must come out as they do for a probed container.
TEST(VideoHeaderTest, AspectAndRateWithoutProbe)
{
    QTemporaryDir dir;
    const struct
    {
        const char* pszExt;
        const char* pszCodec;
        const char* pszRate;
        double dFps;
    } cases[] = {{"mp4", "libx264", "25", 25.0},
                 {"mkv", "libx264", "30000/1001", 30000.0 / 1001},
                 {"avi", "mpeg4", "25", 25.0}};
    for (const auto& c : cases)
    {
        const QString strPath = dir.filePath(QString("sar.%1").arg(c.pszExt));
        ASSERT_TRUE(MakePattern(strPath, {"-vf", "setsar=16/15", "-c:v", c.pszCodec, "-g", "20"},
                                60, c.pszRate));
        const std::shared_ptr<CVideoEngine> pEngine = CVideoEngine::Open(strPath);
        ASSERT_TRUE(pEngine) << c.pszExt;
        EXPECT_NEAR(pEngine->GetPixelAspect(), 16.0 / 15, 1e-9) << c.pszExt;
        EXPECT_NEAR(pEngine->GetFrameRate().FrameToSec(1), 1 / c.dFps, 1e-9) << c.pszExt;
        EXPECT_EQ(pEngine->GetFrameCount(), 60) << c.pszExt;
        for (int nFrame : {37, 0, 59})
        {
            AVFrame* pFrame = pEngine->GetFrame(nFrame, CVideoEngine::EKeep::Target);
            EXPECT_EQ(
                ReadIndex(CVideoEngine::ToImage(pFrame, kWidth, kHeight, QImage::Format_RGB888)),
                nFrame)
                << c.pszExt;
            av_frame_free(&pFrame);
        }
    }
}

// Pictures of 640 x 480 and more convert in slices on several threads, with a scaler kept for
// the stream: the pixels must be those of one exact conversion of the whole picture, at the
// picture's size and scaled.
TEST(VideoConversionTest, ThreadedSlicesMatchOneConversion)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath("pal.mp4");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=720x576:r=25", "-frames:v", "3", "-c:v",
                           "libx264", "-pix_fmt", "yuv420p", strPath}));
    const std::shared_ptr<CVideoEngine> pEngine = CVideoEngine::Open(strPath);
    ASSERT_TRUE(pEngine);
    AVFrame* pFrame = pEngine->GetFrame(2, CVideoEngine::EKeep::Target);
    ASSERT_TRUE(pFrame);
    for (const QSize size : {QSize(720, 576), QSize(1280, 720), QSize(640, 480)})
    {
        const bool bSameSize = size == QSize(pFrame->width, pFrame->height);
        SwsContext* pScaler = sws_getContext(
            pFrame->width, pFrame->height, AVPixelFormat(pFrame->format), size.width(),
            size.height(), AV_PIX_FMT_RGB24,
            (bSameSize ? SWS_POINT : SWS_BICUBIC) | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        ASSERT_TRUE(pScaler);
        QImage reference(size, QImage::Format_RGB888);
        uint8_t* pDest[4] = {reference.bits(), nullptr, nullptr, nullptr};
        int nDestStride[4] = {int(reference.bytesPerLine()), 0, 0, 0};
        sws_scale(pScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, pDest, nDestStride);
        sws_freeContext(pScaler);
        const QImage image =
            CVideoEngine::ToImage(pFrame, size.width(), size.height(), QImage::Format_RGB888);
        ASSERT_EQ(image.size(), size);
        // Twice: the second conversion re-uses the thread's scaler.
        ASSERT_EQ(image, CVideoEngine::ToImage(pFrame, size.width(), size.height(),
                                               QImage::Format_RGB888));
        EXPECT_EQ(image, reference) << size.width() << " x " << size.height();
    }
    av_frame_free(&pFrame);
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoFileTest, ::testing::ValuesIn(Formats()),
                         [](const auto& info) { return std::string(info.param.pszName); });
} // namespace
