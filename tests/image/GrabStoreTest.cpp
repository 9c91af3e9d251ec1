/*
 * Runs CGrabStore's still-frame grabs end to end and checks the three things a grab leaves behind:
 * its result code, the image file and the clip entry. Frames come either from raw buffers whose
 * pixels encode their own position or from a fake video, and they pass through CGrabStore into a
 * sink that keeps what it receives. Files are read back through FfmpegDecode, so the code that
 * wrote them does not judge them. The naming and thumbnail tests need no folder, while the fixture
 * tests each get a fresh temporary one.
 */
#include "CClipObj.h"
#include "CClipSink.h"
#include "CGrabStore.h"
#include "CVideoFrameSource.h"
#include "ImageTestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using EGrabResult = CGrabStore::EGrabResult;

// Records what the main frame would be handed, and on which thread.
class CRecordingSink : public CClipSink
{
public:
    void OnAddClip(CClipObj* pClip) override
    {
        // The raw pointer goes straight into a unique_ptr, so the sink owns the entry from here on
        // and frees it with the fixture.
        m_lstClips.emplace_back(pClip);
        // The flag is combined with &=, so one call on another thread leaves it false for the rest
        // of the test.
        m_bOnAppThread &= QThread::currentThread() == TestApp().thread();
    }
    void OnGrabFailed(const QString& strReason) override
    {
        m_lstFailures << strReason;
        m_bOnAppThread &= QThread::currentThread() == TestApp().thread();
    }

    std::vector<std::unique_ptr<CClipObj>> m_lstClips;
    QStringList m_lstFailures;
    // Starts out true and so stays true if no call arrives at all; the tests that read it also
    // check how many clips or failures came in.
    bool m_bOnAppThread = true;
};

// An open video file: frames are flat colours, thumbnails blocks of a known pattern.
class CFakeVideo : public CVideoFrameSource
{
public:
    QString GetFileName() const override { return m_strPath; }
    // At 25 frames a second, frame 250 is at 10.0 seconds, the value VideoGrabFilesEntry expects
    // in both recorded times.
    double FrameToSec(quint32 nFrame) const override { return nFrame / 25.0; }
    QImage GetBitmap(double dTimeSec, int nWidth, int nHeight) override
    {
        // Time and size are recorded before the no-frame exit, so they show what was asked for
        // even when a null image goes back.
        m_dBitmapSec = dTimeSec;
        m_size = QSize(nWidth, nHeight);
        if (!m_bHasFrame)
            return QImage();
        QImage image(nWidth, nHeight, QImage::Format_RGB888);
        image.fill(m_rgbFrame);
        return image;
    }
    // The block is made with new[] and not kept here, so it belongs to whoever receives it. It has
    // 40 bytes before the pixels, then three bytes a pixel with no row padding. When there is no
    // thumbnail the two size outputs are left untouched.
    quint8* GetThumbnail(double dTimeSec, int nWidth, int nHeight, int* pnWidth,
                         int* pnHeight) override
    {
        m_dThumbSec = dTimeSec;
        if (!m_bHasThumb)
            return nullptr;
        auto* pBlock = new quint8[40 + nWidth * nHeight * 3];
        // Each byte is its index times 7, cut to eight bits: byte 100 is 700 mod 256 = 188. The
        // pattern covers the first 40 bytes too.
        for (int k = 0; k < 40 + nWidth * nHeight * 3; ++k)
            pBlock[k] = quint8(k * 7);
        *pnWidth = nWidth;
        *pnHeight = nHeight;
        return pBlock;
    }

    QString m_strPath = QStringLiteral("/clips/holiday.avi");
    QRgb m_rgbFrame = qRgb(10, 120, 230);
    bool m_bHasFrame = true;
    bool m_bHasThumb = true;
    double m_dBitmapSec = -1;
    double m_dThumbSec = -1;
    QSize m_size;
};

// A bottom-up BGR24 camera frame whose pixel (x, y from the top) encodes its coordinates:
// blue x low byte, green y low byte, red x high nibble and y high nibble.
std::vector<quint8> CodedFrame(int nWidth, int nHeight)
{
    // The cast comes first so that the whole product is computed in size_t and not in int.
    std::vector<quint8> frame(size_t(nWidth) * nHeight * 3);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            // Row y from the top is stored at row nHeight - 1 - y, so the buffer begins with the
            // bottom row. Rows are packed; the widths used in this file are multiples of 4, so a
            // row also ends on a four-byte boundary without padding.
            quint8* p = frame.data() + (size_t(nHeight - 1 - y) * nWidth + x) * 3;
            p[0] = quint8(x & 0xFF);
            p[1] = quint8(y & 0xFF);
            // Each coordinate has 12 bits, so sizes up to 4096 stay unambiguous. For x = 639
            // (0x27F) and y = 479 (0x1DF) the three bytes are 0x7F, 0xDF and 0x12.
            p[2] = quint8((x >> 8) | ((y >> 8) << 4));
        }
    return frame;
}

// Inverse of CodedFrame for one pixel: 0x7F, 0xDF, 0x12 gives back (639, 479). It tells which
// source pixel a thumbnail pixel was copied from, which works only while pixels are picked and not
// blended.
QPoint DecodeBgr(const quint8* p)
{
    return QPoint(p[0] | ((p[2] & 0x0F) << 8), p[1] | ((p[2] >> 4) << 8));
}

// A file that cannot be opened gives an empty array, so a comparison with expected content fails
// instead of crashing.
QByteArray Head(const QString& strPath, int nBytes)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.read(nBytes) : QByteArray();
}

class GrabStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object has to exist before a grab, because the sink compares the calling
        // thread with the application's thread.
        TestApp();
        ASSERT_TRUE(m_dir.isValid());
        // The images go into a subfolder, which leaves room in the temporary folder for files that
        // a grab must not touch or create.
        m_strImageDir = m_dir.filePath(QStringLiteral("images"));
        ASSERT_TRUE(QDir().mkpath(m_strImageDir));
    }
    CGrabStore::STarget Target(int nType) const { return {m_strImageDir, nType}; }
    EGrabResult GrabCamera(const QString& strChan, int nNumber, int nType,
                           const std::vector<quint8>& frame, int w, int h)
    {
        return CGrabStore::GrabCameraFrame(frame.data(), qsizetype(frame.size()), w, h, 24, strChan,
                                           nNumber, Target(nType), &m_sink);
    }

    // Deletes the folder and its content when the fixture goes away; googletest builds a new
    // fixture for each test, so no names carry over from one test to the next.
    QTemporaryDir m_dir;
    QString m_strImageDir;
    CRecordingSink m_sink;
};
} // namespace

TEST(GrabNamingTest, CaptionsStemsAndPaths)
{
    EXPECT_EQ(CGrabStore::Caption(QStringLiteral("USB Camera"), 3), QStringLiteral("USB Camera_3"));
    EXPECT_EQ(CGrabStore::Caption(QStringLiteral("x"), -7), QStringLiteral("x_-7"));

    // Only the last dot of the file name itself ends the stem: "a.b.avi" gives "a.b", and the dot
    // in "/some.dir/video" is ignored. A name whose only dot comes first has an empty stem.
    const struct
    {
        const char* pszVideo;
        const char* pszStem;
    } stems[] = {{"/clips/holiday.avi", "holiday"}, {"/clips/a.b.avi", "a.b"},
                 {"/clips/noext", "noext"},         {"/some.dir/video", "video"},
                 {"holiday.avi", "holiday"},        {"/clips/.hidden", ""}};
    for (const auto& c : stems)
        EXPECT_EQ(CGrabStore::VideoStem(QString::fromUtf8(c.pszVideo)).toStdString(), c.pszStem);

    // Types 1 to 4 select jpg, png, gif and tif, and the other codes listed fall back to bmp. The
    // caption keeps the name as given, while in the path each slash becomes an underscore:
    // "../../x" with number 1 turns into ".._.._x_1". Colons, quotes, stars and backslashes stay.
    const struct
    {
        const char* pszStem;
        int nNumber;
        int nType;
        const char* pszCaption;
        const char* pszPath;
    } names[] = {
        {"USB Camera", 3, 1, "USB Camera_3", "/img/USB Camera_3.jpg"},
        {"holiday", 250, 2, "holiday_250", "/img/holiday_250.png"},
        {"a", 1, 3, "a_1", "/img/a_1.gif"},
        {"a", 1, 4, "a_1", "/img/a_1.tif"},
        {"a", 1, 0, "a_1", "/img/a_1.bmp"},
        {"a", 1, 5, "a_1", "/img/a_1.bmp"},
        {"a", 1, -1, "a_1", "/img/a_1.bmp"},
        {"../../x", 1, 2, "../../x_1", "/img/.._.._x_1.png"},
        {"Cam: \"1\" *?\\", 2, 0, "Cam: \"1\" *?\\_2", "/img/Cam: \"1\" *?\\_2.bmp"},
    };
    for (const auto& c : names)
    {
        const CGrabStore::SNames n =
            CGrabStore::Names(QString::fromUtf8(c.pszStem), c.nNumber, {"/img", c.nType});
        EXPECT_EQ(n.strCaption.toStdString(), c.pszCaption);
        EXPECT_EQ(n.strPath.toStdString(), c.pszPath);
    }

    // The NUL is joined on as a QChar so that it becomes part of the string. Both it and the slash
    // have to come out as underscores.
    const QString strWithNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b/c");
    EXPECT_EQ(CGrabStore::SafeFileName(strWithNul), QStringLiteral("a_b_c"));
}

TEST(ThumbnailTest, Samples640x480)
{
    const std::vector<quint8> frame = CodedFrame(640, 480);
    CImage image;
    ASSERT_TRUE(
        CGrabStore::FrameToImage(frame.data(), qsizetype(frame.size()), 640, 480, 24, &image));
    // The top image row comes from the last stored row.
    EXPECT_EQ(image.GetPixel(0, 0), qRgb(0, 0, 0));
    // qRgb takes red first while the buffer stores blue first, so this also checks the channel
    // swap: red 0x12, green 0xDF, blue 0x7F.
    EXPECT_EQ(image.GetPixel(639, 479), qRgb(0x2 | (0x1 << 4), 479 & 0xFF, 639 & 0xFF));

    quint8* pRaw = nullptr;
    ASSERT_TRUE(CGrabStore::MakeThumbnail(image, &pRaw));
    // MakeThumbnail hands over an array the caller must delete[], hence the array form of
    // unique_ptr.
    std::unique_ptr<quint8[]> pThumb(pRaw);
    // The thumbnail is 80 x 60 and stored bottom row first, so each step covers 8 source pixels.
    // Stored row 0 comes from image row 479 and stored row 59 from 479 - 472 = 7. ASSERT ends the
    // test at the first wrong pixel rather than reporting up to 4800 of them.
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 80; ++j)
            ASSERT_EQ(DecodeBgr(pThumb.get() + 40 + 3 * (80 * i + j)), QPoint(8 * j, 479 - 8 * i))
                << i << "," << j;
    // The top thumbnail row (stored last) samples image row 7.
    EXPECT_EQ(DecodeBgr(pThumb.get() + 40 + 3 * (80 * 59)).y(), 7);
}

TEST(ThumbnailTest, SmallFrameRepeatsPixelsAndColoursKeepTheirOrder)
{
    const std::vector<quint8> frame = CodedFrame(40, 30);
    CImage image;
    ASSERT_TRUE(
        CGrabStore::FrameToImage(frame.data(), qsizetype(frame.size()), 40, 30, 24, &image));
    quint8* pRaw = nullptr;
    ASSERT_TRUE(CGrabStore::MakeThumbnail(image, &pRaw));
    std::unique_ptr<quint8[]> pThumb(pRaw);
    // Enlarging 40 x 30 to 80 x 60 uses each source pixel twice in both directions: stored rows 0
    // and 1 come from image row 29, rows 58 and 59 from row 0.
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 80; ++j)
            ASSERT_EQ(DecodeBgr(pThumb.get() + 40 + 3 * (80 * i + j)), QPoint(j / 2, 29 - i / 2))
                << i << "," << j;

    const std::vector<quint8> blue = []
    {
        // The vector starts zeroed, so setting the first byte of each triple gives pure blue in
        // BGR order. Swapped channels would show up as red in the thumbnail.
        std::vector<quint8> f(64 * 48 * 3);
        for (size_t k = 0; k < f.size(); k += 3)
            f[k] = 255;
        return f;
    }();
    ASSERT_TRUE(CGrabStore::FrameToImage(blue.data(), qsizetype(blue.size()), 64, 48, 24, &image));
    ASSERT_TRUE(CGrabStore::MakeThumbnail(image, &pRaw));
    // Until this reset pThumb still owns the first thumbnail, although pRaw already points to the
    // second.
    pThumb.reset(pRaw);
    for (int k = 0; k < 80 * 60; ++k)
    {
        const quint8* p = pThumb.get() + 40 + 3 * k;
        ASSERT_TRUE(p[0] == 255 && p[1] == 0 && p[2] == 0) << k;
    }
}

TEST(ThumbnailTest, MismatchedFramesAreRefused)
{
    // The frame holds 40 * 30 * 3 = 3600 bytes. One byte less is refused, and so is a claim of 32
    // bits a pixel, which would need 4800.
    const std::vector<quint8> frame = CodedFrame(40, 30);
    CImage image;
    EXPECT_FALSE(
        CGrabStore::FrameToImage(frame.data(), qsizetype(frame.size()) - 1, 40, 30, 24, &image));
    EXPECT_FALSE(
        CGrabStore::FrameToImage(frame.data(), qsizetype(frame.size()), 40, 30, 32, &image));
    EXPECT_FALSE(CGrabStore::FrameToImage(nullptr, 0, 40, 30, 24, &image));
    // None of the refused calls may leave a picture in the image; the null image is then the input
    // for the thumbnail failure below.
    EXPECT_TRUE(image.IsNull());
    quint8* pThumb = nullptr;
    EXPECT_FALSE(CGrabStore::MakeThumbnail(image, &pThumb));
    EXPECT_EQ(pThumb, nullptr);
}

TEST_F(GrabStoreTest, CameraGrabFilesEntry)
{
    const std::vector<quint8> frame = CodedFrame(64, 48);
    // The test runs on the application's thread with no event loop running, so the sink has to be
    // reached within the call itself.
    ASSERT_EQ(GrabCamera(QStringLiteral("USB Camera"), 3, 1, frame, 64, 48), EGrabResult::Filed);
    ASSERT_EQ(m_sink.m_lstClips.size(), 1u);
    EXPECT_TRUE(m_sink.m_lstFailures.isEmpty());
    EXPECT_TRUE(m_sink.m_bOnAppThread);
    const CClipObj& clip = *m_sink.m_lstClips.front();
    EXPECT_EQ(clip.GetName(), QStringLiteral("USB Camera_3"));
    EXPECT_EQ(clip.GetPath(), m_strImageDir + QStringLiteral("/USB Camera_3.jpg"));
    EXPECT_TRUE(clip.m_strSource.isEmpty());
    EXPECT_EQ(clip.m_nFrame, 3u);
    // Camera entries carry source type 1 and an empty source path; video entries carry 0 and the
    // path of the video.
    EXPECT_EQ(clip.m_nSourceType, 1);
    ASSERT_NE(clip.m_pThumb, nullptr);
    EXPECT_EQ(clip.m_nThumbWidth, 80);
    EXPECT_EQ(clip.m_nThumbHeight, 60);
    EXPECT_TRUE(Head(clip.GetPath(), 3).startsWith("\xFF\xD8\xFF"));
    // JPEG is lossy, so only the size is compared here and not the pixels.
    EXPECT_EQ(FfmpegDecode(clip.GetPath()).image.size(), QSize(64, 48));
}

TEST_F(GrabStoreTest, UnknownTypesWriteBmp)
{
    const std::vector<quint8> frame = CodedFrame(16, 12);
    for (int nType : {0, 5, -1})
    {
        // The type is part of the channel name, so the three grabs get separate files: cam0_1,
        // cam5_1 and cam-1_1.
        ASSERT_EQ(GrabCamera(QStringLiteral("cam%1").arg(nType), 1, nType, frame, 16, 12),
                  EGrabResult::Filed);
        const QString strPath = m_sink.m_lstClips.back()->GetPath();
        EXPECT_TRUE(strPath.endsWith(QStringLiteral(".bmp"))) << strPath.toStdString();
        EXPECT_EQ(FfmpegDecode(strPath).strFormat, QStringLiteral("bmp_pipe"));
    }
}

// A device name that looks like a path still writes into the image folder.
TEST_F(GrabStoreTest, DeviceNameCannotLeaveImageFolder)
{
    const std::vector<quint8> frame = CodedFrame(16, 12);
    ASSERT_EQ(GrabCamera(QStringLiteral("../../x"), 1, 2, frame, 16, 12), EGrabResult::Filed);
    const CClipObj& clip = *m_sink.m_lstClips.front();
    EXPECT_EQ(clip.GetName(), QStringLiteral("../../x_1"));
    EXPECT_EQ(clip.GetPath(), m_strImageDir + QStringLiteral("/.._.._x_1.png"));
    EXPECT_TRUE(QFileInfo(clip.GetPath()).isFile());
    // The file name begins with a dot, which Unix treats as hidden; without QDir::Hidden the list
    // would miss it.
    EXPECT_EQ(QDir(m_strImageDir).entryList(QDir::Files | QDir::Hidden),
              QStringList{".._.._x_1.png"});
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("x_1.png"))));
    // With its slashes kept, "../../x_1.png" would resolve from the image folder to this place,
    // one level above the temporary folder.
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).absoluteFilePath(QStringLiteral("../x_1.png"))));
}

// A file that could not be written makes no entry; the sink learns why.
TEST_F(GrabStoreTest, FailedSaveMakesNoEntry)
{
    const std::vector<quint8> frame = CodedFrame(16, 12);
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder is once absent and once a plain file, so the image cannot be created in either.
    // The grab must not create the missing folder itself.
    for (const QString& strDir : {m_dir.filePath(QStringLiteral("missing")), blocker.fileName()})
    {
        m_sink.m_lstFailures.clear();
        const EGrabResult result =
            CGrabStore::GrabCameraFrame(frame.data(), qsizetype(frame.size()), 16, 12, 24,
                                        QStringLiteral("cam"), 1, {strDir, 1}, &m_sink);
        EXPECT_EQ(result, EGrabResult::NotSaved);
        EXPECT_TRUE(m_sink.m_lstClips.empty());
        ASSERT_EQ(m_sink.m_lstFailures.size(), 1);
        EXPECT_TRUE(m_sink.m_lstFailures.front().contains(strDir + QStringLiteral("/cam_1.jpg")))
            << m_sink.m_lstFailures.front().toStdString();
        EXPECT_FALSE(QFile::exists(strDir + QStringLiteral("/cam_1.jpg")));
    }

    CFakeVideo video;
    EXPECT_EQ(CGrabStore::GrabVideoFrame(&video, 250, 32, 24,
                                         {m_dir.filePath(QStringLiteral("missing")), 2}, &m_sink),
              EGrabResult::NotSaved);
    EXPECT_TRUE(m_sink.m_lstClips.empty());
    // The list was last cleared at the start of the final loop round, so it holds that round's
    // failure plus the one from the video grab.
    EXPECT_EQ(m_sink.m_lstFailures.size(), 2);
}

// From a grab thread the entry reaches the sink on the application's thread, and the grab
// returns only after the sink has taken it.
TEST_F(GrabStoreTest, HandOverFromGrabThreadBlocksUntilFiled)
{
    const std::vector<quint8> frame = CodedFrame(320, 240);
    QEventLoop loop;
    size_t nFiledBeforeReturn = 0;
    int nFailuresBeforeReturn = 0;
    // Both results start with a value the test does not expect, so a grab that never ran cannot
    // pass.
    EGrabResult result = EGrabResult::NoFrame;
    EGrabResult failed = EGrabResult::Filed;
    std::thread grabber(
        [&]
        {
            result = GrabCamera(QStringLiteral("cam"), 1, 2, frame, 320, 240);
            // Read on the grab thread straight after the call. The count is 1 only if the sink had
            // already run on the other thread by then.
            nFiledBeforeReturn = m_sink.m_lstClips.size();
            failed = CGrabStore::GrabCameraFrame(
                frame.data(), qsizetype(frame.size()), 320, 240, 24, QStringLiteral("cam"), 2,
                {m_dir.filePath(QStringLiteral("missing")), 2}, &m_sink);
            nFailuresBeforeReturn = int(m_sink.m_lstFailures.size());
            // Quit is queued, so it runs inside the loop even if the thread finishes before exec
            // starts; a direct call made that early would have no effect.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    // The loop delivers the grab thread's calls to the sink. Joining first would deadlock, since
    // the grab waits for this thread.
    loop.exec();
    grabber.join();
    EXPECT_EQ(result, EGrabResult::Filed);
    EXPECT_EQ(nFiledBeforeReturn, 1u);
    EXPECT_EQ(failed, EGrabResult::NotSaved);
    EXPECT_EQ(nFailuresBeforeReturn, 1);
    EXPECT_TRUE(m_sink.m_bOnAppThread);
    EXPECT_TRUE(QFileInfo(m_strImageDir + QStringLiteral("/cam_1.png")).isFile());
}

TEST_F(GrabStoreTest, VideoGrabFilesEntry)
{
    CFakeVideo video;
    ASSERT_EQ(CGrabStore::GrabVideoFrame(&video, 250, 64, 48, Target(2), &m_sink),
              EGrabResult::Filed);
    EXPECT_DOUBLE_EQ(video.m_dBitmapSec, 10.0);
    EXPECT_DOUBLE_EQ(video.m_dThumbSec, 10.0);
    EXPECT_EQ(video.m_size, QSize(64, 48));
    ASSERT_EQ(m_sink.m_lstClips.size(), 1u);
    const CClipObj& clip = *m_sink.m_lstClips.front();
    EXPECT_EQ(clip.GetName(), QStringLiteral("holiday_250"));
    EXPECT_EQ(clip.GetPath(), m_strImageDir + QStringLiteral("/holiday_250.png"));
    EXPECT_EQ(clip.m_strSource, QStringLiteral("/clips/holiday.avi"));
    EXPECT_EQ(clip.m_nFrame, 250u);
    EXPECT_EQ(clip.m_nSourceType, 0);
    ASSERT_NE(clip.m_pThumb, nullptr);
    EXPECT_EQ(clip.m_nThumbWidth, 80);
    EXPECT_EQ(clip.m_nThumbHeight, 60);
    // Byte 100 is 60 bytes into the pixels, the blue byte of pixel 20. A thumbnail made from the
    // flat picture would have 230 there; 188 shows that the video's own block was used.
    EXPECT_EQ(clip.m_pThumb[100], quint8(100 * 7));
    const SFfmpegDecoded decoded = FfmpegDecode(clip.GetPath());
    EXPECT_EQ(decoded.strFormat, QStringLiteral("png_pipe"));
    EXPECT_EQ(decoded.image.pixel(5, 5), qRgb(10, 120, 230));
}

// A name already in the folder is never written over: not a file an entry uses, not a folder,
// not a symbolic link (which would lead outside the folder). The grab takes the next free name
// and keeps its caption.
TEST_F(GrabStoreTest, VideoGrabNeverReplacesWhatHasItsName)
{
    const QString strOutside = m_dir.filePath(QStringLiteral("outside.tif"));
    // The order matters: the second case expects "(3)" because the first has already taken "(2)"
    // for the same stem. An empty fnTake means that earlier grabs already occupy the name.
    const struct
    {
        const char* pszCase;
        const char* pszVideo;
        std::function<void(const QString& strTaken)> fnTake;
        const char* pszPath;
    } cases[] = {
        {"the same frame grabbed again", "/clips/holiday.avi", nullptr, "holiday_7 (2).tif"},
        {"another video with that stem", "/b/holiday.mp4", nullptr, "holiday_7 (3).tif"},
        {"a symbolic link to a file outside", "/c/link.avi",
         [&](const QString& strTaken) { ASSERT_TRUE(QFile::link(strOutside, strTaken)); },
         "link_7 (2).tif"},
        {"a dangling symbolic link", "/c/dangling.avi",
         [&](const QString& strTaken)
         { ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("gone")), strTaken)); },
         "dangling_7 (2).tif"},
        {"a folder", "/c/dir.avi",
         [](const QString& strTaken) { ASSERT_TRUE(QDir().mkpath(strTaken)); }, "dir_7 (2).tif"},
    };
    {
        // The inner scope closes the file, so "keep" is on disk before a link to it is made.
        QFile outside(strOutside);
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
        outside.write("keep");
    }
    CFakeVideo video;
    ASSERT_EQ(CGrabStore::GrabVideoFrame(&video, 7, 32, 24, Target(4), &m_sink),
              EGrabResult::Filed);
    const QString strFirst = m_sink.m_lstClips.front()->GetPath();
    ASSERT_EQ(strFirst, m_strImageDir + QStringLiteral("/holiday_7.tif"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        video.m_strPath = QString::fromUtf8(c.pszVideo);
        // Differs from the first grab's colour, so the check after the loop can tell whether that
        // file was written over.
        video.m_rgbFrame = qRgb(200, 0, 50);
        if (c.fnTake)
            c.fnTake(m_strImageDir + '/' + CGrabStore::VideoStem(video.m_strPath) + "_7.tif");
        ASSERT_EQ(CGrabStore::GrabVideoFrame(&video, 7, 32, 24, Target(4), &m_sink),
                  EGrabResult::Filed);
        const CClipObj& clip = *m_sink.m_lstClips.back();
        EXPECT_EQ(clip.GetPath(), m_strImageDir + '/' + QString::fromUtf8(c.pszPath));
        EXPECT_EQ(clip.GetName(), CGrabStore::VideoStem(video.m_strPath) + "_7");
        EXPECT_TRUE(QFileInfo(clip.GetPath()).isFile());
        // isFile follows links, so a link to a regular file would pass the check above; this one
        // rules it out.
        EXPECT_FALSE(QFileInfo(clip.GetPath()).isSymLink());
        EXPECT_EQ(FfmpegDecode(clip.GetPath()).image.pixel(0, 0), qRgb(200, 0, 50));
    }
    EXPECT_EQ(FfmpegDecode(strFirst).image.pixel(0, 0), qRgb(10, 120, 230))
        << "the first grab's picture is still its own";
    EXPECT_EQ(Head(strOutside, 16), QByteArray("keep"));
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("gone"))));
}

// Camera numbers go on after the highest one the channel name has in the folder, whatever the
// type, so a dialog that starts counting at 1 again after a restart, or a second camera of
// that name, never meets an earlier grab. A grab that still finds its name taken moves on.
TEST_F(GrabStoreTest, CameraNumberingGoesOnAfterTheFolder)
{
    const std::vector<quint8> frame = CodedFrame(16, 12);
    // Only the first two names count for "USB Camera": the others have no number, no extension or
    // another channel name. The highest is 7, so a grab asked for number 1 becomes 8.
    for (const char* pszName : {"USB Camera_2.png", "USB Camera_7.bmp", "USB Camera_x.png",
                                "USB Camera_9", "USB Camera 2_40.png", "Other_50.png"})
    {
        QFile file(m_strImageDir + '/' + QString::fromUtf8(pszName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    int nUsed = 0;
    ASSERT_EQ(CGrabStore::GrabCameraFrame(frame.data(), qsizetype(frame.size()), 16, 12, 24,
                                          QStringLiteral("USB Camera"), 1, Target(1), &m_sink,
                                          &nUsed),
              EGrabResult::Filed);
    EXPECT_EQ(nUsed, 8);
    const CClipObj& clip = *m_sink.m_lstClips.back();
    EXPECT_EQ(clip.GetName(), QStringLiteral("USB Camera_8"));
    EXPECT_EQ(clip.GetPath(), m_strImageDir + QStringLiteral("/USB Camera_8.jpg"));
    EXPECT_EQ(clip.m_nFrame, 8u);
    EXPECT_EQ(Head(m_strImageDir + QStringLiteral("/USB Camera_7.bmp"), 16), "earlier");

    // A dialog further on than the folder keeps its own count.
    ASSERT_EQ(GrabCamera(QStringLiteral("USB Camera"), 20, 1, frame, 16, 12), EGrabResult::Filed);
    // The folder's highest number is now 8, and the requested 20 lies beyond it, so it is used
    // unchanged.
    EXPECT_EQ(m_sink.m_lstClips.back()->GetName(), QStringLiteral("USB Camera_20"));

    // A link's number counts as used; a name the listing does not count as a grab (here a
    // folder, as a file made by another camera between the listing and the write) is passed.
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("elsewhere")),
                            m_strImageDir + QStringLiteral("/Linked_1.jpg")));
    ASSERT_TRUE(QDir().mkpath(m_strImageDir + QStringLiteral("/Raced_1.jpg")));
    for (const char* pszChan : {"Linked", "Raced"})
    {
        ASSERT_EQ(CGrabStore::GrabCameraFrame(frame.data(), qsizetype(frame.size()), 16, 12, 24,
                                              QString::fromUtf8(pszChan), 1, Target(1), &m_sink,
                                              &nUsed),
                  EGrabResult::Filed);
        // nUsed still holds 8 from the first grab, so a 2 shows that it was written again. Both
        // channels end at 2: Linked by counting the link, Raced by finding number 1 taken when it
        // writes.
        EXPECT_EQ(nUsed, 2) << pszChan;
        EXPECT_EQ(m_sink.m_lstClips.back()->GetName(), QString::fromUtf8(pszChan) + "_2");
        EXPECT_TRUE(QFileInfo(m_sink.m_lstClips.back()->GetPath()).isFile());
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("elsewhere"))));
}

TEST_F(GrabStoreTest, VideoWithoutFrameOrThumbnail)
{
    CFakeVideo video;
    video.m_bHasFrame = false;
    EXPECT_EQ(CGrabStore::GrabVideoFrame(&video, 3, 32, 24, Target(1), &m_sink),
              EGrabResult::NoFrame);
    // A missing frame is not reported as a failure: the sink hears nothing, no file is written and
    // only the return value tells.
    EXPECT_TRUE(m_sink.m_lstClips.empty());
    EXPECT_TRUE(m_sink.m_lstFailures.isEmpty());
    EXPECT_TRUE(QDir(m_strImageDir).entryList(QDir::Files).isEmpty());

    video.m_bHasFrame = true;
    video.m_bHasThumb = false;
    video.m_strPath = QStringLiteral("/clips/a.b.avi");
    // A missing thumbnail does not stop the grab; the entry is filed with a null pointer and a
    // size of 0 x 0.
    ASSERT_EQ(CGrabStore::GrabVideoFrame(&video, 3, 32, 24, Target(1), &m_sink),
              EGrabResult::Filed);
    const CClipObj& clip = *m_sink.m_lstClips.front();
    EXPECT_EQ(clip.GetName(), QStringLiteral("a.b_3"));
    EXPECT_EQ(clip.m_pThumb, nullptr);
    EXPECT_EQ(clip.m_nThumbWidth, 0);
    EXPECT_EQ(clip.m_nThumbHeight, 0);
}
