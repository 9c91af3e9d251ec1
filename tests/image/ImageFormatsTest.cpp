#include "CImage.h"
#include "FfmpegRun.h"
#include "ImageTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
struct SFormatCase
{
    EImageType eType;
    const char* pszFfmpegFormat; // the demuxer FFmpeg detects from the content
    int nMaxDiff;                // largest channel difference allowed
    double dMeanDiff;            // mean channel difference allowed
    double dMinPsnr;             // in dB
};

// Lossless formats must come back exactly. JPEG at its default quality subsamples colour, so
// single pixels at the edges of pure colour blocks may be far off, but the mean stays within
// a few levels; GIF's 256 dithered colours keep every pixel close.
const SFormatCase kFormats[] = {
    {EImageType::Bmp, "bmp_pipe", 0, 0.0, 99.0},   {EImageType::Jpeg, "jpeg_pipe", 255, 3.0, 26.0},
    {EImageType::Png, "png_pipe", 0, 0.0, 99.0},   {EImageType::Gif, "gif", 24, 3.5, 34.0},
    {EImageType::Tiff, "tiff_pipe", 0, 0.0, 99.0},
};

class ImageFormatsTest : public ::testing::TestWithParam<SFormatCase>
{
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString Path(const QString& strName) const { return m_dir.filePath(strName); }

    QTemporaryDir m_dir;
};

std::string CaseName(const ::testing::TestParamInfo<SFormatCase>& info)
{
    return ImageTypeExtension(info.param.eType).toStdString();
}
} // namespace

// Written by our encoder, read back by FFmpeg's decoder.
TEST_P(ImageFormatsTest, SavedFileDecodesIndependently)
{
    const SFormatCase& c = GetParam();
    const QImage source = TestPattern(161, 97);
    const CImage image(source);
    const QString strPath = Path(QStringLiteral("frame.") + ImageTypeExtension(c.eType));
    QString strError;
    ASSERT_TRUE(image.Save(strPath, c.eType, &strError)) << strError.toStdString();

    const SFfmpegDecoded decoded = FfmpegDecode(strPath);
    EXPECT_EQ(decoded.strFormat.toStdString(), c.pszFfmpegFormat);
    ASSERT_FALSE(decoded.image.isNull());
    const SDifference diff = Compare(decoded.image, source);
    EXPECT_LE(diff.nMax, c.nMaxDiff);
    EXPECT_LE(diff.dMean, c.dMeanDiff);
    EXPECT_GE(diff.dPsnr, c.dMinPsnr);
}

// The type picks the encoder; the name's extension does not.
TEST_P(ImageFormatsTest, EncoderFollowsTypeNotExtension)
{
    const SFormatCase& c = GetParam();
    const QString strPath = Path(QStringLiteral("misnamed.txt"));
    ASSERT_TRUE(CImage(TestPattern(32, 24)).Save(strPath, c.eType));
    EXPECT_EQ(FfmpegDecode(strPath).strFormat.toStdString(), c.pszFfmpegFormat);
}

// Written by the ffmpeg command line, read by Load: the same pixels FFmpeg decodes.
TEST_P(ImageFormatsTest, LoadReadsFilesOfOtherEncoders)
{
    const SFormatCase& c = GetParam();
    const QImage source = TestPattern(160, 96);
    const QString strRaw = Path(QStringLiteral("frame.rgb"));
    QFile raw(strRaw);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    for (int y = 0; y < source.height(); ++y)
        raw.write(reinterpret_cast<const char*>(source.constScanLine(y)), source.width() * 3);
    raw.close();
    // Named with another extension, so Load has to go by the content.
    const QString strFile = Path(QStringLiteral("ffmpeg.") + ImageTypeExtension(c.eType));
    const QString strMisnamed = Path(QStringLiteral("ffmpeg.dat"));
    ASSERT_TRUE(RunFfmpeg({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "160x96", "-i", strRaw,
                           "-frames:v", "1", "-update", "1", strFile}));
    ASSERT_TRUE(QFile::rename(strFile, strMisnamed));

    CImage image;
    ASSERT_TRUE(image.Load(strMisnamed));
    const SFfmpegDecoded decoded = FfmpegDecode(strMisnamed);
    ASSERT_FALSE(decoded.image.isNull());
    const SDifference diff = Compare(image.GetQImage(), decoded.image);
    // Two JPEG decoders differ in their upsampling and rounding; the others are exact.
    EXPECT_LE(diff.nMax, c.eType == EImageType::Jpeg ? 24 : 0);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, ImageFormatsTest, ::testing::ValuesIn(kFormats), CaseName);

TEST(ImageTypeTest, CodesMapToExtensions)
{
    const struct
    {
        int nCode;
        const char* pszExt;
    } cases[] = {{0, "bmp"}, {1, "jpg"}, {2, "png"},  {3, "gif"},
                 {4, "tif"}, {5, "bmp"}, {-1, "bmp"}, {1000, "bmp"}};
    for (const auto& c : cases)
        EXPECT_EQ(ImageTypeExtension(ImageTypeFromCode(c.nCode)).toStdString(), c.pszExt)
            << c.nCode;
}

class ImageSaveFailureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(m_dir.isValid());
    }
    QTemporaryDir m_dir;
};

// A save that cannot be written says so, leaves nothing behind and keeps an older file.
TEST_F(ImageSaveFailureTest, FailuresReportAndLeaveNoFile)
{
    const CImage image(TestPattern(16, 16));
    QFile plain(m_dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));

    const QString paths[] = {
        m_dir.filePath(QStringLiteral("missing/x.png")), // no such folder
        m_dir.filePath(QStringLiteral("plain/x.png")),   // a file where the folder should be
        m_dir.filePath(QStringLiteral("folder")),        // the name is taken by a folder
    };
    for (EImageType eType : {EImageType::Png, EImageType::Gif})
        for (const QString& strPath : paths)
        {
            QString strError;
            EXPECT_FALSE(image.Save(strPath, eType, &strError)) << strPath.toStdString();
            EXPECT_FALSE(strError.isEmpty());
            EXPECT_FALSE(QFileInfo(strPath).isFile());
        }

    QString strError;
    EXPECT_FALSE(
        CImage().Save(m_dir.filePath(QStringLiteral("empty.png")), EImageType::Png, &strError));
    EXPECT_FALSE(strError.isEmpty());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("empty.png"))));
}

TEST_F(ImageSaveFailureTest, SaveReplacesAndLoadRejectsNonImages)
{
    const QString strPath = m_dir.filePath(QStringLiteral("x.bmp"));
    ASSERT_TRUE(CImage(TestPattern(40, 30)).Save(strPath, EImageType::Bmp));
    ASSERT_TRUE(CImage(TestPattern(20, 10)).Save(strPath, EImageType::Bmp));
    CImage image;
    ASSERT_TRUE(image.Load(strPath));
    EXPECT_EQ(image.GetWidth(), 20);
    EXPECT_EQ(image.GetHeight(), 10);

    QFile junk(m_dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image at all");
    junk.close();
    EXPECT_FALSE(image.Load(junk.fileName()));
    EXPECT_TRUE(image.IsNull());
    EXPECT_FALSE(image.Load(m_dir.filePath(QStringLiteral("absent.png"))));
}

// The BMP writer is our own: its files are byte for byte those of Qt's writer, for every row
// padding and with or without a resolution set.
TEST(ImageTest, BmpBytesMatchQtWriter)
{
    TestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        int nWidth;
        int nHeight;
        int nDotsPerMeter; // 0: as QImage makes it
    } cases[] = {{1, 1, 0}, {2, 3, 0}, {3, 2, 0}, {5, 4, 0}, {161, 97, 0}, {64, 8, 5000}};
    for (const auto& c : cases)
    {
        QImage source = TestPattern(c.nWidth, c.nHeight);
        if (c.nDotsPerMeter)
        {
            source.setDotsPerMeterX(c.nDotsPerMeter);
            source.setDotsPerMeterY(c.nDotsPerMeter + 1);
        }
        const CImage image(source);
        const QString strOurs = dir.filePath(QStringLiteral("ours.bmp"));
        ASSERT_TRUE(image.Save(strOurs, EImageType::Bmp));
        const QString strQt = dir.filePath(QStringLiteral("qt.bmp"));
        ASSERT_TRUE(image.GetQImage().save(strQt, "bmp"));
        QFile ours(strOurs), qt(strQt);
        ASSERT_TRUE(ours.open(QIODevice::ReadOnly) && qt.open(QIODevice::ReadOnly));
        EXPECT_EQ(ours.readAll(), qt.readAll()) << c.nWidth << " x " << c.nHeight;
    }
}

TEST(ImageTest, PixelsAndCreate)
{
    CImage image;
    ASSERT_TRUE(image.Create(3, 2));
    EXPECT_EQ(image.GetPixel(2, 1), qRgb(0, 0, 0));
    image.SetPixel(2, 1, qRgb(10, 20, 30));
    EXPECT_EQ(image.GetPixel(2, 1), qRgb(10, 20, 30));
    EXPECT_EQ(image.GetQImage().pixel(2, 1), qRgb(10, 20, 30));
    image.Destroy();
    EXPECT_TRUE(image.IsNull());
}
