/*
 * Checks what the preview viewer really paints by grabbing its viewport as an image and comparing
 * single pixels. The test images mostly carry their own coordinates as colours (CoordColor), so a
 * painted pixel tells which image pixel it came from. A test saves an image, shows it through the
 * fixture, zooms, scrolls or resizes the viewer, pumps events where the layout changed, and only
 * then takes the shot. Expected positions come from GetImageRect(), the image's place in client
 * coordinates.
 */
#include "PreviewFixture.h"

#include <QPainter>
#include <QSettings>

namespace
{
// The same colour in two byte orders: the viewer takes red in the low byte (0x99 here), while QRgb
// holds it in bits 16 to 23. The three channels differ, so swapping red and blue would fail the
// comparisons.
constexpr quint32 kBack = 0x00336699; // 0x00BBGGRR
const QRgb kBackRgb = qRgb(0x99, 0x66, 0x33);

// Where image pixel coordinates decode from a painted colour (CoordColor).
QPoint DecodeCoord(QRgb rgb)
{
    // Red and green hold the low 8 bits of x and y, blue holds bits 8 to 11 of x in its high
    // nibble and of y in its low one, so coordinates up to 4095 fit. Red 0x3F, green 0xAF, blue
    // 0x64 gives x = 0x63F = 1599 and y = 0x4AF = 1199.
    return QPoint(qRed(rgb) | ((qBlue(rgb) >> 4) << 8), qGreen(rgb) | ((qBlue(rgb) & 0xF) << 8));
}
} // namespace

class ViewerPaintTest : public PreviewTest
{
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        m_dlg.SetBackgroundColor(kBack);
    }

    QImage Shot() const
    {
        // RGB32 pixels read back with alpha 0xFF, as qRgb() builds them, so whole QRgb values can
        // be compared.
        return m_dlg.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(ViewerPaintTest, UnloadableEntryShowsOnlyTheBackground)
{
    QFile broken(QDir(m_strDir).filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A valid PNG signature with junk behind it: the type is recognisable but decoding has to
    // fail.
    broken.write("\x89PNG\r\n\x1a\n this is no image");
    broken.close();
    for (const QString& strPath : {broken.fileName(), QDir(m_strDir).filePath("missing.jpg")})
    {
        SCOPED_TRACE(strPath.toStdString());
        Show(strPath);
        EXPECT_TRUE(m_dlg.HasClip());
        EXPECT_TRUE(m_dlg.GetImageRect().isEmpty());
        // With an empty image rectangle there is nothing to scale, yet the zoom commands must
        // leave the view as it is.
        m_dlg.OnZoomIn();
        m_dlg.OnZoomOut();
        m_dlg.OnOriginalSize();
        Pump();
        const QImage shot = Shot();
        // Without this an empty grab would pass, as the loops below would find no differing pixel.
        ASSERT_EQ(shot.size(), QSize(400, 300));
        int nOther = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                nOther += (shot.pixel(x, y) & 0xFFFFFF) != (kBackRgb & 0xFFFFFF);
        EXPECT_EQ(nOther, 0);
    }
}

TEST_F(ViewerPaintTest, BackgroundOnlyWhereTheImageLeavesTheViewUncovered)
{
    Show(MakeImage(200, 100));
    const QImage shot = Shot();
    const QRect rc = m_dlg.GetImageRect();
    ASSERT_EQ(rc, Rect(100, 100, 300, 200));
    // These points lie in the corners and one pixel beyond each edge: the rectangle's right and
    // bottom are exclusive, so x = 300 and y = 200 are already background.
    for (const QPoint pt : {QPoint(0, 0), QPoint(99, 150), QPoint(300, 150), QPoint(200, 99),
                            QPoint(200, 200), QPoint(399, 299)})
        EXPECT_EQ(shot.pixel(pt), kBackRgb) << pt.x() << "," << pt.y();
    for (const QPoint pt : {QPoint(100, 100), QPoint(299, 199), QPoint(150, 120)})
        EXPECT_EQ(shot.pixel(pt), CoordColor(pt.x() - 100, pt.y() - 100))
            << pt.x() << "," << pt.y();

    m_dlg.SetBackgroundColor(0x00000080);
    EXPECT_EQ(Shot().pixel(0, 0), qRgb(0x80, 0, 0));
}

TEST_F(ViewerPaintTest, ReductionAveragesInsteadOfDroppingPixels)
{
    // One-pixel black and white stripes: nearest-neighbour reduction to a quarter would show
    // pure black or pure white; area averaging shows grey.
    QImage stripes(1600, 1200, QImage::Format_RGB32);
    // Neighbours differ in both directions, so each 4x4 block that becomes one screen pixel has 8
    // black and 8 white pixels, a mean of about 127. Taking every fourth pixel would hit one
    // colour only.
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    Show(Save(stripes, QStringLiteral("stripes.png")));
    ASSERT_DOUBLE_EQ(m_dlg.GetScale(), 0.25);
    const QImage shot = Shot();
    for (const QPoint pt : {QPoint(0, 0), QPoint(200, 150), QPoint(399, 299), QPoint(57, 211)})
    {
        const int nGrey = qGray(shot.pixel(pt));
        EXPECT_GT(nGrey, 100) << pt.x() << "," << pt.y();
        EXPECT_LT(nGrey, 155) << pt.x() << "," << pt.y();
    }
}

TEST_F(ViewerPaintTest, OriginalSizeScrolledShowsTheRightPixels)
{
    Show(MakeImage(1600, 1200));
    m_dlg.OnOriginalSize();
    Pump();
    Trigger(Vert(), QAbstractSlider::SliderPageStepAdd);
    Trigger(Horz(), QAbstractSlider::SliderSingleStepSub);
    const QImage shot = Shot();
    // The origin is negative once scrolled, so subtracting it gives the image pixel: with an
    // origin of (-600, -450), client point (17, 250) shows image pixel (617, 700).
    const QPoint ptOrigin = m_dlg.GetImageRect().topLeft();
    for (const QPoint pt : {QPoint(0, 0), QPoint(ClientW() - 1, ClientH() - 1),
                            QPoint(ClientW() / 2, ClientH() / 2), QPoint(17, 250)})
        EXPECT_EQ(shot.pixel(pt), CoordColor(pt.x() - ptOrigin.x(), pt.y() - ptOrigin.y()))
            << pt.x() << "," << pt.y();

    // Scrolled to the bottom-right corner the last image pixel is in the last client pixel.
    Trigger(Vert(), QAbstractSlider::SliderToMaximum);
    Trigger(Horz(), QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Shot().pixel(ClientW() - 1, ClientH() - 1), CoordColor(1599, 1199));
}

TEST_F(ViewerPaintTest, EnlargedImageMapsScreenToImagePixels)
{
    Show(MakeImage(200, 100));
    for (int nStep = 0; nStep < 40; ++nStep)
    {
        m_dlg.OnZoomIn();
        // Looks at steps 0, 8, 16, 24, 32 and 39 only; the zoom steps between them just add up.
        if (nStep % 8 != 0 && nStep != 39)
            continue;
        Pump();
        SCOPED_TRACE(testing::Message() << "scale " << m_dlg.GetScale());
        const QImage shot = Shot();
        const QRect rc = m_dlg.GetImageRect();
        const double dScale = m_dlg.GetScale();
        for (const QPoint pt : {QPoint(0, 0), QPoint(ClientW() / 2, ClientH() / 2),
                                QPoint(ClientW() - 1, ClientH() - 1)})
        {
            // At small scales the corners are still background, whose colour would decode to a
            // meaningless coordinate.
            if (!rc.contains(pt))
                continue;
            // Compared as coordinates, not colours, so that a sample may be off by one image
            // pixel. At scale 2 with the left edge at 0, client x = 150 should decode to about 75.
            const QPoint ptImage = DecodeCoord(shot.pixel(pt));
            EXPECT_NEAR(ptImage.x(), (pt.x() - rc.left()) / dScale, 1.0) << pt.x();
            EXPECT_NEAR(ptImage.y(), (pt.y() - rc.top()) / dScale, 1.0) << pt.y();
        }
    }
}

TEST_F(ViewerPaintTest, TransparentPixelsShowTheBackgroundColour)
{
    // Left half transparent, then half-transparent red, then opaque green; as RGBA and as a
    // colour table with a transparent entry (no half transparency there).
    QImage rgba(200, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            rgba.setPixel(x, y,
                          x < 100   ? qRgba(255, 255, 255, 0)
                          : x < 150 ? qRgba(255, 0, 0, 128)
                                    : qRgba(0, 255, 0, 255));
    QImage indexed(200, 100, QImage::Format_Indexed8);
    // Entry 0 is white with alpha 0, as in the RGBA image, so a painter that ignored alpha would
    // show white and not the background.
    indexed.setColorTable({qRgba(255, 255, 255, 0), qRgb(0, 255, 0)});
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            indexed.setPixel(x, y, x < 100 ? 0 : 1);

    const struct
    {
        QImage image;
        const char* pszName;
        bool bHalf;
    } cases[] = {
        {rgba, "rgba.png", true}, {rgba, "rgba.tif", true}, {indexed, "indexed.png", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // The encoder by the name's suffix.
        const QString strPath = QDir(m_strDir).filePath(QString::fromLatin1(c.pszName));
        ASSERT_TRUE(c.image.save(strPath));
        Show(strPath);
        ASSERT_EQ(m_dlg.GetImageRect(), Rect(100, 100, 300, 200));
        const QImage shot = Shot();
        // The image starts at (100, 100), so client x = 150 and 199 are image columns 50 and 99,
        // the latter the last transparent one; 280 is column 180, in the green part.
        EXPECT_EQ(shot.pixel(150, 150), kBackRgb);
        EXPECT_EQ(shot.pixel(199, 199), kBackRgb);
        EXPECT_EQ(shot.pixel(280, 150), qRgb(0, 255, 0));
        if (c.bHalf)
        {
            // Column 125, red at alpha 128 over the background: red (255 + 153) / 2 = 204, green
            // 102 / 2 = 51, blue 51 / 2 = 25. The tolerance of 2 covers 128 / 255 not being
            // exactly half.
            const QRgb rgbHalf = shot.pixel(225, 150);
            EXPECT_NEAR(qRed(rgbHalf), (255 + qRed(kBackRgb)) / 2, 2);
            EXPECT_NEAR(qGreen(rgbHalf), qGreen(kBackRgb) / 2, 2);
            EXPECT_NEAR(qBlue(rgbHalf), qBlue(kBackRgb) / 2, 2);
        }
        // Reduced below scale 1 it still blends.
        m_dlg.resize(150, 100);
        Pump();
        // The row comes from the image's centre because any band above or below it would show the
        // background anyway.
        EXPECT_EQ(Shot().pixel(2, m_dlg.GetImageRect().center().y()), kBackRgb);
        // Back to the full size, as the next case expects the image at (100, 100) again.
        m_dlg.resize(400, 300);
        Pump();
    }
}
