// Cut and byte-damaged files of every container: opened as far as they can be read, every
// frame asked for, never a crash, a hang or another frame handed out as the one asked for.
#include "CVideoEngine.h"
#include "VideoFixtures.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace VideoFixtures;

namespace
{
constexpr int kDamageFrames = 60;

struct SDamage
{
    double dAt; // where, as a share of the file's length
    int nBytes; // 0: the file is cut there; else this many bytes are overwritten
    char cFill; // with this byte
};

// Truncations through the header, the first group and the rest; damage in the header, in key
// and in other pictures.
const SDamage kDamages[] = {
    {0.002, 0, 0},      {0.02, 0, 0},  {0.1, 0, 0},       {0.23, 0, 0},   {0.37, 0, 0},
    {0.5, 0, 0},        {0.61, 0, 0},  {0.77, 0, 0},      {0.9, 0, 0},    {0.995, 0, 0},
    {0.01, 32, '\xff'}, {0.05, 64, 0}, {0.3, 16, '\x47'}, {0.55, 200, 0}, {0.8, 8, '\x01'},
};

// The index frame nFrame spells, or none when the engine refuses it, saying which frame.
std::optional<int> HandedIndex(CVideoEngine& engine, int nFrame)
{
    QString strReason;
    AVFrame* pFrame = engine.GetFrame(nFrame, CVideoEngine::EKeep::Target, &strReason);
    if (!pFrame)
    {
        EXPECT_TRUE(strReason.startsWith(QString("frame %1 ").arg(nFrame)))
            << strReason.toStdString();
        return std::nullopt;
    }
    const int nIndex =
        ReadIndex(CVideoEngine::ToImage(pFrame, kWidth, kHeight, QImage::Format_RGB888));
    av_frame_free(&pFrame);
    return nIndex;
}

std::vector<SFormat> SweepFormats()
{
    std::vector<SFormat> vecFormats = Formats();
    vecFormats.push_back({"xvid_packed", "avi", {"-c:v", "libxvid", "-bf", "1", "-g", "20"}});
    vecFormats.push_back(
        {"h264_ts", "ts", {"-c:v", "libx264", "-bf", "2", "-g", "20", "-pix_fmt", "yuv420p"}});
    vecFormats.push_back(
        {"h264_raw", "h264", {"-c:v", "libx264", "-bf", "2", "-g", "20", "-pix_fmt", "yuv420p"}});
    return vecFormats;
}

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& strPath, const QByteArray& baData)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(baData) == baData.size();
}

TEST(VideoDamageTest, CutAndDamagedFilesOfEveryContainer)
{
    QTemporaryDir dir;
    int nVariants = 0;
    for (const SFormat& format : SweepFormats())
    {
        const QString strWhole = dir.filePath(QString("%1.%2").arg(format.pszName, format.pszExt));
        ASSERT_TRUE(MakePattern(strWhole, format.lstArgs, kDamageFrames)) << format.pszName;
        const QByteArray baWhole = ReadAll(strWhole);
        for (const SDamage& damage : kDamages)
        {
            const qsizetype nAt = qsizetype(damage.dAt * double(baWhole.size()));
            SCOPED_TRACE(QString("%1 %2 at %3 of %4")
                             .arg(format.pszName, damage.nBytes ? "damaged" : "cut")
                             .arg(nAt)
                             .arg(baWhole.size())
                             .toStdString());
            QByteArray baData = baWhole;
            if (damage.nBytes == 0)
                baData.truncate(nAt);
            else
                baData.replace(nAt, damage.nBytes, QByteArray(damage.nBytes, damage.cFill));
            const QString strPath =
                dir.filePath(QString("bad%1.%2").arg(nVariants++).arg(format.pszExt));
            ASSERT_TRUE(WriteAll(strPath, baData));
            const std::shared_ptr<CVideoEngine> pEngine =
                CVideoEngine::Open(strPath, nullptr, CVideoEngine::EShare::Private);
            if (!pEngine || pEngine->GetVideoStreamCount() == 0)
                continue;
            const int nCount = pEngine->GetFrameCount();
            EXPECT_LE(nCount, kDamageFrames);
            // Frame n is the n-th frame of ffmpeg's full decode of the cut file. (Damage in the
            // middle may make the two decoders part ways, so it is only checked to be safe.)
            const std::vector<int> vecReference =
                damage.nBytes == 0 ? ReferenceIndices(strPath) : std::vector<int>();
            int nHanded = 0;
            for (int nFrame = 0; nFrame < nCount; ++nFrame)
            {
                const std::optional<int> oIndex = HandedIndex(*pEngine, nFrame);
                if (!oIndex)
                    continue;
                ++nHanded;
                if (damage.nBytes == 0)
                {
                    ASSERT_LT(size_t(nFrame), vecReference.size());
                    EXPECT_EQ(*oIndex, vecReference[size_t(nFrame)]) << "frame " << nFrame;
                    EXPECT_NE(*oIndex, -1) << "frame " << nFrame;
                }
            }
            // What the cut left before it is still read.
            if (damage.nBytes == 0 && damage.dAt >= 0.5)
                EXPECT_GT(nHanded, kDamageFrames / 6);
        }
    }
}

// Raw streams and transport streams have no container size to tell that their last picture is
// cut off, and frame threads lose the decoders' flags of damaged pictures: every frame handed
// out, the last ones asked for alone included, must be the whole file's frame.
TEST(VideoDamageTest, StreamsCutOrDamagedHandOutNoBrokenPicture)
{
    const QStringList lstX264 = {"-c:v", "libx264", "-bf", "3", "-g", "20", "-pix_fmt", "yuv420p"};
    struct SStream
    {
        const char* pszName;
        const char* pszExt;
        QStringList lstArgs;
        bool bCutsCaught;
        bool bDamage;
    };
    // The HEVC decoder reports nothing for some cut-off P pictures (it reads the missing end
    // as zeros): those cuts are not caught yet.
    const std::vector<SStream> vecFormats = {
        {"h264_raw", "h264", lstX264, true, true},
        {"h264_ts", "ts", lstX264, true, false},
        {"hevc_raw",
         "hevc",
         {"-c:v", "libx265", "-x265-params", "bframes=4:keyint=20:log-level=error", "-pix_fmt",
          "yuv420p"},
         false,
         true},
    };
    // Bytes cut off the end, reaching into the last few pictures.
    const int kCuts[] = {30, 150, 400, 900};
    QTemporaryDir dir;
    int nVariants = 0;
    for (const SStream& format : vecFormats)
    {
        const QString strWhole = dir.filePath(QString("%1.%2").arg(format.pszName, format.pszExt));
        ASSERT_TRUE(MakePattern(strWhole, format.lstArgs, kDamageFrames)) << format.pszName;
        const QByteArray baWhole = ReadAll(strWhole);
        const std::vector<int> vecWhole = ReferenceIndices(strWhole);
        ASSERT_EQ(vecWhole.size(), size_t(kDamageFrames));
        std::vector<QByteArray> vecBad;
        for (const int nCut : kCuts)
        {
            if (format.bCutsCaught)
                vecBad.push_back(baWhole.left(baWhole.size() - nCut));
        }
        if (format.bDamage)
        {
            // The middle of the last key picture: its headers stay whole, so the frames keep
            // their numbers, and the pictures after it refer to damage.
            const std::shared_ptr<CVideoEngine> pWhole =
                CVideoEngine::Open(strWhole, nullptr, CVideoEngine::EShare::Private);
            ASSERT_TRUE(pWhole);
            const CFrameIndex& index = pWhole->GetIndex();
            int nKey = index.GetPacketCount() - 1;
            while (nKey > 0 && !index.GetPacket(nKey).bKey)
                --nKey;
            ASSERT_GT(nKey, 0);
            const CFrameIndex::SPacket& packet = index.GetPacket(nKey);
            QByteArray baDamaged = baWhole;
            // No zero bytes, so no start code is made.
            for (int i = 0; i < 16; ++i)
                baDamaged[qsizetype(packet.nPos) + packet.nSize / 2 + i] = char(0x5b + 7 * i);
            vecBad.push_back(baDamaged);
        }
        for (const QByteArray& baData : vecBad)
        {
            SCOPED_TRACE(QString("%1 of %2 bytes (whole %3)")
                             .arg(format.pszName)
                             .arg(baData.size())
                             .arg(baWhole.size())
                             .toStdString());
            const QString strPath =
                dir.filePath(QString("stream%1.%2").arg(nVariants++).arg(format.pszExt));
            ASSERT_TRUE(WriteAll(strPath, baData));
            const std::shared_ptr<CVideoEngine> pEngine =
                CVideoEngine::Open(strPath, nullptr, CVideoEngine::EShare::Private);
            ASSERT_TRUE(pEngine && pEngine->GetVideoStreamCount() == 1);
            const int nCount = pEngine->GetFrameCount();
            ASSERT_LE(nCount, kDamageFrames);
            std::vector<int> vecAsked = {nCount - 1, nCount - 2, nCount - 3};
            for (int nFrame = 0; nFrame < nCount; ++nFrame)
                vecAsked.push_back(nFrame);
            int nHanded = 0;
            for (const int nFrame : vecAsked)
            {
                const std::optional<int> oIndex = HandedIndex(*pEngine, nFrame);
                if (!oIndex)
                    continue;
                ++nHanded;
                EXPECT_EQ(*oIndex, vecWhole[size_t(nFrame)]) << "frame " << nFrame;
            }
            EXPECT_GT(nHanded, kDamageFrames / 2);
        }
    }
}
} // namespace
