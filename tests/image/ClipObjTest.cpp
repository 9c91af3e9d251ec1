/*
 * Checks how a clip entry paints its cell and how it decodes, keeps and clones the image behind
 * it. The drawing tests render two cells side by side on one canvas and compare single pixels.
 * Their thumbnail blocks store each pixel's own row and column as its colour, so a painted pixel
 * tells which stored pixel it came from. The image tests write PNG files of differing sizes into a
 * temporary directory and use the decoded width and height to tell which file, or which state of a
 * file, was read.
 */
#include "CClipObj.h"
#include "ImageTestSupport.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Bytes ahead of the pixel rows in a thumbnail block. SetThumb is given the start of the block,
// DrawThumbBits the address just past these bytes.
constexpr int kHeader = 40;

// A w x h thumbnail block whose stored row i, column j holds (blue j, green i, red 200).
quint8* MakeBlock(int w, int h)
{
    auto* pBlock = new quint8[kHeader + w * h * 3];
    // The header bytes run from 1 to 40, so the byte comparison in the clone test notices one that
    // is lost, zeroed or shifted.
    for (int k = 0; k < kHeader; ++k)
        pBlock[k] = quint8(k + 1);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
        {
            // Rows follow each other without padding: with w 80, row 1 column 2 starts at 40 + 3 *
            // 82 = 286.
            quint8* p = pBlock + kHeader + 3 * (w * i + j);
            p[0] = quint8(j);
            p[1] = quint8(i);
            p[2] = 200;
        }
    return pBlock;
}

// 0x00BBGGRR as the QRgb a QImage pixel reads back.
QRgb Ref(quint32 clr)
{
    // The lowest byte is red: 0x00804040 gives red 0x40, green 0x40, blue 0x80. qRgb sets full
    // alpha, as does reading a Format_RGB32 pixel, so the two compare equal.
    return qRgb(int(clr & 0xFF), int((clr >> 8) & 0xFF), int((clr >> 16) & 0xFF));
}

const QRgb kBack = Ref(0x00E0D2BA);
const QRgb kBlack = Ref(0x000000);
const QRgb kWhite = Ref(0xFFFFFF);
const QRgb kSilver = Ref(0xC0C0C0);

// Two neighbouring 96 x 100 cells, unselected at x 0 and selected at x 96, on the background.
class ClipDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        for (CClipObj* pClip : {&m_unselected, &m_selected})
        {
            pClip->SetName(QStringLiteral("cam_1"));
            pClip->SetThumb(MakeBlock(80, 60), 80, 60);
        }
        m_selected.m_bSelected = 1;
    }

    QImage Render(const CClipObj& left, const CClipObj& right) const
    {
        // Both cells share one canvas, so paint that spills over a cell's edge shows up in its
        // neighbour. A pixel still equal to kBack lies outside face and shadow.
        QImage canvas(192, 100, QImage::Format_RGB32);
        canvas.fill(kBack);
        QPainter painter(&canvas);
        left.Draw(&painter, QRect(0, 0, 96, 100));
        right.Draw(&painter, QRect(96, 0, 96, 100));
        return canvas;
    }

    CClipObj m_unselected;
    CClipObj m_selected;
};
} // namespace

TEST_F(ClipDrawTest, ShadowAndSelectionShift)
{
    const QImage canvas = Render(m_unselected, m_selected);
    // Unselected: face (0, 0, 92, 96), black shadow 4 pixels to the lower right.
    EXPECT_EQ(canvas.pixel(0, 99), kBack);
    // The shadow covers x 4 to 95 and y 4 to 99, so only the corners at the lower left and upper
    // right stay background.
    EXPECT_EQ(canvas.pixel(95, 0), kBack);
    for (const QPoint& pt : {QPoint(4, 96), QPoint(50, 99), QPoint(92, 4), QPoint(95, 99)})
        EXPECT_EQ(canvas.pixel(pt), kBlack) << pt.x() << "," << pt.y();
    EXPECT_NE(canvas.pixel(0, 0), kBack);
    EXPECT_EQ(canvas.pixel(88, 50), kSilver);

    // Selected: face (100, 4, 192, 100), no shadow; the strip it left is background.
    for (const QPoint& pt : {QPoint(96, 0), QPoint(99, 50), QPoint(150, 3), QPoint(191, 0)})
        EXPECT_EQ(canvas.pixel(pt), kBack) << pt.x() << "," << pt.y();
    EXPECT_EQ(canvas.pixel(188, 54), kSilver);
    // Drawn as unselected, this cell would have its black shadow in rows 96 to 99 from x 100 on,
    // so row 98 would be black. Here it belongs to the face's lower edge.
    for (int x = 100; x < 192; ++x)
        EXPECT_NE(canvas.pixel(x, 98), kBlack) << x;

    // Raised face edge: light outer top-left, dark outer bottom-right.
    EXPECT_EQ(canvas.pixel(0, 0), canvas.pixel(100, 4));
    EXPECT_EQ(canvas.pixel(91, 95), canvas.pixel(191, 99));
    EXPECT_GT(qGray(canvas.pixel(1, 1)), qGray(kSilver));
    EXPECT_LT(qGray(canvas.pixel(90, 94)), qGray(kSilver));
}

TEST_F(ClipDrawTest, CaptionBarColoursAndFrame)
{
    // Without a name no glyph covers the bar, so its whole interior can be compared with the fill
    // colour.
    m_unselected.SetName(QString());
    m_selected.SetName(QString());
    const QImage canvas = Render(m_unselected, m_selected);
    // Caption bars (5, 5, 87, 21) and (105, 9, 187, 25).
    const struct
    {
        int nLeft, nTop;
        QRgb rgbFill;
    } bars[] = {{5, 5, Ref(0x00A5A5A5)}, {105, 9, Ref(0x00804040)}};
    for (const auto& bar : bars)
    {
        // The one pixel frame is black along the top and left and white along the bottom and
        // right. The bar is 82 x 16, so its last column is nLeft + 81 and its last row nTop + 15.
        EXPECT_EQ(canvas.pixel(bar.nLeft, bar.nTop), kBlack);
        EXPECT_EQ(canvas.pixel(bar.nLeft + 40, bar.nTop), kBlack);
        EXPECT_EQ(canvas.pixel(bar.nLeft, bar.nTop + 8), kBlack);
        EXPECT_EQ(canvas.pixel(bar.nLeft + 81, bar.nTop + 15), kWhite);
        EXPECT_EQ(canvas.pixel(bar.nLeft + 40, bar.nTop + 15), kWhite);
        EXPECT_EQ(canvas.pixel(bar.nLeft + 81, bar.nTop + 8), kWhite);
        for (int y = bar.nTop + 1; y < bar.nTop + 15; ++y)
            for (int x = bar.nLeft + 1; x < bar.nLeft + 81; ++x)
                ASSERT_EQ(canvas.pixel(x, y), bar.rgbFill) << x << "," << y;
    }
}

// The caption is drawn in 0x00FAFAFA, centred (within the glyphs' own side bearings), and
// never outside the bar's frame.
TEST_F(ClipDrawTest, CaptionCentredAndClipped)
{
    // Same thumbnail but no name: whatever differs between the two renderings is caption text.
    CClipObj blank;
    blank.SetThumb(MakeBlock(80, 60), 80, 60);
    const QImage empty = Render(blank, blank);

    for (const QString& strName :
         {QStringLiteral("cam_1"),
          QStringLiteral("A rather long camera name that cannot fit_12345")})
    {
        m_unselected.SetName(strName);
        const QImage canvas = Render(m_unselected, blank);
        QRect rcText;
        int nBrightest = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 96; ++x)
                if (canvas.pixel(x, y) != empty.pixel(x, y))
                {
                    // Starts as a null rectangle and grows to the bounding box of the changed
                    // pixels.
                    rcText |= QRect(x, y, 1, 1);
                    // Antialiased: a blend of the bar's grey 0xA5 and the text's 0xFA.
                    const QRgb rgb = canvas.pixel(x, y);
                    for (int nChannel : {qRed(rgb), qGreen(rgb), qBlue(rgb)})
                        EXPECT_TRUE(nChannel >= 0xA5 && nChannel <= 0xFA) << x << "," << y;
                    nBrightest = qMax(nBrightest, qGray(rgb));
                }
        ASSERT_FALSE(rcText.isEmpty());
        EXPECT_GE(nBrightest, 0xE0);
        // The bar's interior without its frame, x 6 to 85 and y 6 to 19. The long name must be cut
        // off at these limits.
        EXPECT_TRUE(QRect(6, 6, 80, 14).contains(rcText)) << strName.toStdString();
        // Centred on the bar's middle, x 46 and y 13.
        EXPECT_LE(std::abs(rcText.center().x() - 46), 2) << strName.toStdString();
        EXPECT_LE(std::abs(rcText.center().y() - 13), 2) << strName.toStdString();
    }
}

// An 80 x 60 thumbnail fills the picture rectangle pixel for pixel, bottom row last; the
// sunken edge covers its outer two pixels.
TEST_F(ClipDrawTest, ThumbnailDrawnUnscaled)
{
    const QImage canvas = Render(m_unselected, m_selected);
    for (const QPoint& ptPicture : {QPoint(6, 31), QPoint(106, 35)})
    {
        // Stored rows run bottom up: canvas row y shows stored row 59 - y, so y 2 has green 57.
        // The loops leave out the two pixels on each side that the edge covers.
        for (int y = 2; y < 58; ++y)
            for (int x = 2; x < 78; ++x)
                ASSERT_EQ(canvas.pixel(ptPicture + QPoint(x, y)), qRgb(200, 59 - y, x))
                    << x << "," << y;
        // Sunken: dark outer top-left, white outer bottom-right.
        EXPECT_LT(qGray(canvas.pixel(ptPicture)), qGray(kSilver));
        EXPECT_EQ(canvas.pixel(ptPicture + QPoint(79, 59)), kWhite);
        EXPECT_EQ(canvas.pixel(ptPicture + QPoint(-1, 30)), kSilver);
        EXPECT_EQ(canvas.pixel(ptPicture + QPoint(80, 30)), kSilver);
    }
}

TEST_F(ClipDrawTest, NoThumbnailLeavesEmptyFrame)
{
    // Neither name nor thumbnail: the sunken edge is still drawn around x 6 to 85 and y 31 to 90,
    // and the inside keeps the face colour.
    CClipObj bare;
    const QImage canvas = Render(bare, m_selected);
    EXPECT_LT(qGray(canvas.pixel(6, 31)), qGray(kSilver));
    EXPECT_EQ(canvas.pixel(85, 90), kWhite);
    for (int y = 33; y < 89; ++y)
        for (int x = 8; x < 84; ++x)
            ASSERT_EQ(canvas.pixel(x, y), kSilver) << x << "," << y;
}

TEST(DrawThumbBitsTest, StretchesByPlainCopying)
{
    TestApp();
    std::unique_ptr<quint8[]> pBlock(MakeBlock(40, 30));
    QImage canvas(80, 60, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    // Doubling the size turns each stored pixel into a 2 x 2 square with no blending. Canvas pixel
    // (5, 3) shows stored row 29 - 1 = 28 and column 2, so it reads (200, 28, 2).
    ASSERT_TRUE(DrawThumbBits(&painter, pBlock.get() + kHeader, 0, 0, 80, 60, 40, 30));
    painter.end();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(canvas.pixel(x, y), qRgb(200, 29 - y / 2, x / 2)) << x << "," << y;

    // This painter was never begun on a device, so the call has to report failure.
    QPainter idle;
    EXPECT_FALSE(DrawThumbBits(&idle, pBlock.get() + kHeader, 0, 0, 80, 60, 40, 30));
}

class ClipImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString Write(const QString& strName, int w, int h) const
    {
        const QString strPath = m_dir.filePath(strName);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(CImage(TestPattern(w, h)).Save(strPath, EImageType::Png));
        return strPath;
    }
    QTemporaryDir m_dir;
};

// Setting a path decodes nothing; the image is decoded on first use, from the last path.
TEST_F(ClipImageTest, ImageDecodedOnFirstUse)
{
    CClipObj clip;
    clip.SetPath(Write(QStringLiteral("a.png"), 30, 20));
    clip.SetPath(Write(QStringLiteral("b.png"), 50, 40));
    // Looks at the field directly, since GetImage would itself trigger the decoding.
    EXPECT_TRUE(clip.m_Image.IsNull());
    EXPECT_EQ(clip.GetImage().GetWidth(), 50);
    EXPECT_EQ(clip.GetImage().GetHeight(), 40);
    EXPECT_FALSE(clip.m_Image.IsNull());

    // A new path must also drop the image already decoded, otherwise the 50 x 40 picture would
    // come back here.
    clip.SetPath(m_dir.filePath(QStringLiteral("absent.png")));
    EXPECT_TRUE(clip.GetImage().IsNull());
}

// A clone reads the file as it is now, not the original's decoded copy.
TEST_F(ClipImageTest, CloneCopiesFieldsAndRereadsFile)
{
    CClipObj clip;
    clip.m_strSource = QStringLiteral("/videos/holiday.avi");
    clip.m_nFrame = 250;
    clip.m_nSourceType = 0;
    clip.m_bSelected = 1;
    clip.m_nOffset = 6;
    clip.SetName(QStringLiteral("holiday_250"));
    clip.SetPath(Write(QStringLiteral("holiday_250.png"), 30, 20));
    clip.SetThumb(MakeBlock(80, 60), 80, 60);
    // Decodes the 30 x 20 file into the original before the next line overwrites it with 64 x 48,
    // so the kept copy and the file differ.
    ASSERT_EQ(clip.GetImage().GetWidth(), 30);
    Write(QStringLiteral("holiday_250.png"), 64, 48);

    std::unique_ptr<CClipObj> pClone(clip.Clone());
    EXPECT_EQ(pClone->m_strSource, clip.m_strSource);
    EXPECT_EQ(pClone->m_nFrame, 250u);
    EXPECT_EQ(pClone->m_nSourceType, 0);
    EXPECT_EQ(pClone->m_bSelected, 1);
    EXPECT_EQ(pClone->m_nOffset, 6);
    EXPECT_EQ(pClone->GetName(), clip.GetName());
    EXPECT_EQ(pClone->GetPath(), clip.GetPath());
    // Read from the field without calling GetImage first: Clone has already decoded the file by
    // the time it returns.
    EXPECT_EQ(pClone->m_Image.GetWidth(), 64);
    EXPECT_EQ(pClone->m_Image.GetHeight(), 48);
    EXPECT_EQ(clip.GetImage().GetWidth(), 30);
}

TEST_F(ClipImageTest, CloneOfDeletedFileKeepsThumbnail)
{
    CClipObj clip;
    clip.SetPath(Write(QStringLiteral("gone.png"), 30, 20));
    clip.SetThumb(MakeBlock(80, 60), 80, 60);
    ASSERT_TRUE(QFile::remove(clip.GetPath()));

    std::unique_ptr<CClipObj> pClone(clip.Clone());
    EXPECT_TRUE(pClone->GetImage().IsNull());
    ASSERT_NE(pClone->m_pThumb, nullptr);
    // The clone needs a block of its own with equal contents, header included: 40 + 14400 bytes.
    EXPECT_NE(pClone->m_pThumb, clip.m_pThumb);
    EXPECT_EQ(pClone->m_nThumbWidth, 80);
    EXPECT_EQ(pClone->m_nThumbHeight, 60);
    EXPECT_EQ(std::memcmp(pClone->m_pThumb, clip.m_pThumb, kHeader + 80 * 60 * 3), 0);

    CClipObj bare;
    std::unique_ptr<CClipObj> pBareClone(bare.Clone());
    EXPECT_EQ(pBareClone->m_pThumb, nullptr);
    EXPECT_EQ(pBareClone->m_nThumbWidth, 0);
    EXPECT_TRUE(pBareClone->GetImage().IsNull());
}
