// Files whose container gives no presentation time on every packet, repeats one, packs B-frames
// or discards packets by an edit list: every frame the engine gives is the frame ffmpeg's full
// decode shows at that position.
#include "CVideoEngine.h"
#include "VideoFixtures.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace VideoFixtures;

namespace
{
constexpr int kOrderFrames = 120;
constexpr int kOrderGop = 30;

struct SOrderCase
{
    const char* pszName;
    const char* pszExt;
    QStringList lstEncode; // from the pattern into the file (or into the intermediate)
    // Optional second step from the intermediate "<name>.src.<pszSourceExt>" into the file.
    QStringList lstRemux;
    CFrameIndex::EOrderSource eSource;
    const char* pszSourceExt = "mp4";
};

const std::vector<SOrderCase>& OrderCases()
{
    const QString strGop = QString::number(kOrderGop);
    const QStringList lstX264{"-c:v", "libx264", "-bf", "3", "-g", strGop, "-pix_fmt", "yuv420p"};
    const QStringList lstX265{"-c:v",         "libx265",
                              "-x265-params", "bframes=4:keyint=" + strGop + ":log-level=0",
                              "-pix_fmt",     "yuv420p"};
    static const std::vector<SOrderCase> vecCases = {
        {"mpeg4_bf_avi",
         "avi",
         {"-c:v", "mpeg4", "-bf", "1", "-g", strGop, "-q:v", "4"},
         {},
         CFrameIndex::EOrderSource::PictureTypes},
        {"h264_bf_avi", "avi", lstX264, {}, CFrameIndex::EOrderSource::PictureOrderCount},
        // Raw streams copied into MP4: distinct stamps, but in decode order, with no
        // composition offsets; an edit list hides the first packets.
        {"h264_remux_mp4",
         "mp4",
         lstX264,
         {"-r", "25", "-c", "copy"},
         CFrameIndex::EOrderSource::PictureOrderCount,
         "h264"},
        {"hevc_remux_mp4",
         "mp4",
         lstX265,
         {"-r", "25", "-c", "copy"},
         CFrameIndex::EOrderSource::PictureOrderCount,
         "hevc"},
        // libxvid writes packed B-frames into AVI: a placeholder packet follows each pair.
        {"xvid_packed_avi",
         "avi",
         {"-c:v", "libxvid", "-bf", "1", "-g", strGop, "-q:v", "4"},
         {},
         CFrameIndex::EOrderSource::PictureTypes},
        // With two B-frames a packed pair's second picture rides in the next B packet.
        {"xvid_packed_bf2_avi",
         "avi",
         {"-c:v", "libxvid", "-bf", "2", "-g", "25", "-q:v", "2"},
         {},
         CFrameIndex::EOrderSource::PictureTypes},
        {"raw_h264", "h264", lstX264, {}, CFrameIndex::EOrderSource::PictureOrderCount},
        {"raw_m4v",
         "m4v",
         {"-c:v", "mpeg4", "-bf", "2", "-g", strGop, "-q:v", "4"},
         {},
         CFrameIndex::EOrderSource::Stamps},
        {"hevc_raw", "hevc", lstX265, {}, CFrameIndex::EOrderSource::PictureOrderCount},
        // A quick trim: the packets from the key frame before the cut to the cut are discarded.
        {"cut_mp4",
         "mp4",
         lstX264,
         {"-ss", "1.5", "-c", "copy"},
         CFrameIndex::EOrderSource::Stamps},
        // Every tenth packet repeats the time stamp of the one before.
        {"repeated_mkv",
         "mkv",
         lstX264,
         {"-c", "copy", "-bsf:v", "setts=pts=if(eq(mod(N\\,10)\\,3)\\,PREV_OUTPTS\\,PTS)"},
         CFrameIndex::EOrderSource::PictureOrderCount},
    };
    return vecCases;
}

void PrintTo(const SOrderCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

QTemporaryDir* g_pDir = nullptr;

QString CasePath(const SOrderCase& c)
{
    return g_pDir->filePath(QString("%1.%2").arg(c.pszName, c.pszExt));
}

int EngineIndex(CVideoEngine& engine, int nFrame)
{
    AVFrame* pFrame = engine.GetFrame(nFrame, CVideoEngine::EKeep::Target);
    const int nIndex =
        ReadIndex(CVideoEngine::ToImage(pFrame, kWidth, kHeight, QImage::Format_RGB888));
    av_frame_free(&pFrame);
    return nIndex;
}

class VideoOrderTest : public ::testing::TestWithParam<SOrderCase>
{
public:
    static void SetUpTestSuite()
    {
        g_pDir = new QTemporaryDir;
        for (const SOrderCase& c : OrderCases())
        {
            const QString strPath = CasePath(c);
            if (c.lstRemux.isEmpty())
            {
                ASSERT_TRUE(MakePattern(strPath, c.lstEncode, kOrderFrames)) << c.pszName;
                continue;
            }
            const QString strSource =
                g_pDir->filePath(QString("%1.src.%2").arg(c.pszName, c.pszSourceExt));
            ASSERT_TRUE(MakePattern(strSource, c.lstEncode, kOrderFrames)) << c.pszName;
            QStringList lstArgs = c.lstRemux;
            // Input options (the cut, the rate of a raw stream) go before the input.
            QStringList lstInput{"-i", strSource};
            for (const char* pszOption : {"-ss", "-r"})
            {
                const qsizetype nOption = lstArgs.indexOf(pszOption);
                if (nOption < 0)
                    continue;
                lstInput = QStringList{pszOption, lstArgs[nOption + 1]} + lstInput;
                lstArgs.remove(nOption, 2);
            }
            ASSERT_TRUE(RunFfmpeg(lstInput + lstArgs + QStringList{strPath})) << c.pszName;
        }
    }
    static void TearDownTestSuite()
    {
        delete g_pDir;
        g_pDir = nullptr;
    }
};

TEST_P(VideoOrderTest, EveryFrameIsTheFullDecodesFrame)
{
    const SOrderCase& c = GetParam();
    const std::vector<int> vecReference = ReferenceIndices(CasePath(c));
    ASSERT_FALSE(vecReference.empty());
    // The fixture itself: every picture spells a different index.
    ASSERT_EQ(std::set<int>(vecReference.begin(), vecReference.end()).size(), vecReference.size());
    ASSERT_EQ(std::count(vecReference.begin(), vecReference.end(), -1), 0);

    const std::shared_ptr<CVideoEngine> pEngine =
        CVideoEngine::Open(CasePath(c), nullptr, CVideoEngine::EShare::Private);
    ASSERT_TRUE(pEngine);
    EXPECT_EQ(pEngine->GetIndex().GetOrderSource(), c.eSource);
    ASSERT_EQ(pEngine->GetFrameCount(), int(vecReference.size()));
    const int nFrames = pEngine->GetFrameCount();
    for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        ASSERT_EQ(EngineIndex(*pEngine, nFrame), vecReference[size_t(nFrame)]) << nFrame;
    // Seeks both ways, onto and around key frames, and backwards through a group.
    for (int nFrame : {nFrames - 1, 0, kOrderGop + 1, kOrderGop - 1, 2 * kOrderGop, 7, nFrames / 2})
    {
        if (nFrame < nFrames)
            EXPECT_EQ(EngineIndex(*pEngine, nFrame), vecReference[size_t(nFrame)]) << nFrame;
    }
    for (int nFrame = std::min(nFrames - 1, 2 * kOrderGop + 3); nFrame >= kOrderGop - 3; --nFrame)
        ASSERT_EQ(EngineIndex(*pEngine, nFrame), vecReference[size_t(nFrame)]) << nFrame;
}

// A frame asked for alone is decoded from the key frame before it, skipping the pictures
// nothing refers to on the way: another path through the decoder than stepping on.
TEST_P(VideoOrderTest, EveryFrameAskedForAloneIsTheFullDecodesFrame)
{
    const SOrderCase& c = GetParam();
    const std::vector<int> vecReference = ReferenceIndices(CasePath(c));
    ASSERT_FALSE(vecReference.empty());
    for (int nFrame = 0; nFrame < int(vecReference.size()); ++nFrame)
    {
        const std::shared_ptr<CVideoEngine> pEngine =
            CVideoEngine::Open(CasePath(c), nullptr, CVideoEngine::EShare::Private);
        ASSERT_TRUE(pEngine);
        ASSERT_EQ(EngineIndex(*pEngine, nFrame), vecReference[size_t(nFrame)]) << nFrame;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, VideoOrderTest, ::testing::ValuesIn(OrderCases()),
                         [](const auto& info) { return std::string(info.param.pszName); });
} // namespace
