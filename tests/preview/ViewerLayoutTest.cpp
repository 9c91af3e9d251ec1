/*
 * Pins down the viewer's arithmetic for scale, image position, centre and scroll bars, mostly in a
 * view of 400 x 300. Each test shows a generated image, zooms, scrolls or resizes, lets queued
 * events run and then compares exact numbers. The values describe one position: the image starts
 * at half the client size minus the scaled centre, and a bar with a range stands at minus that
 * start. One zoom step multiplies or divides the scale by 1.1. Pump() has to come before the
 * geometry is read, because a bar that appears or goes changes the client size and the layout.
 */
#include "PreviewFixture.h"

#include <QKeyEvent>
#include <QTest>

#include <cmath>

namespace
{
// An image size and the layout expected for it in the 400 x 300 view.
struct SFitCase
{
    int nWidth;
    int nHeight;
    double dScale;
    QRect rcImage;
    QPoint ptCenter; // the image point in the middle after the integer halvings
};
} // namespace

TEST_F(PreviewTest, FitPlacesTheImageWithoutScrollBars)
{
    // The scale is the smallest of 1, 400 / width and 300 / height. For 1000 x 200 that is 0.4, so
    // the image is 80 high and starts at 150 - 40 = 110. Halves are cut separately: a width of 75
    // starts at 200 - 37 = 163, while (400 - 75) / 2 would give 162.
    const SFitCase cases[] = {
        // smaller than the view: original size
        {200, 100, 1.0, Rect(100, 100, 300, 200), QPoint(100, 50)},
        // same aspect: sx == sy, fills the view
        {1600, 1200, 0.25, Rect(0, 0, 400, 300), QPoint(800, 600)},
        // wide: width fitted, centred vertically
        {1000, 200, 0.4, Rect(0, 110, 400, 190), QPoint(500, 100)},
        // tall: height fitted, centred horizontally (75 / 2 / 0.25 = 148)
        {300, 1200, 0.25, Rect(163, 0, 238, 300), QPoint(148, 600)},
    };
    for (const SFitCase& fit : cases)
    {
        SCOPED_TRACE(testing::Message() << fit.nWidth << "x" << fit.nHeight);
        Show(MakeImage(fit.nWidth, fit.nHeight));
        EXPECT_TRUE(m_dlg.IsFit());
        EXPECT_DOUBLE_EQ(m_dlg.GetScale(), fit.dScale);
        EXPECT_EQ(m_dlg.GetImageRect(), fit.rcImage);
        EXPECT_EQ(m_dlg.GetCenter(), fit.ptCenter);
        EXPECT_EQ(Horz()->maximum(), 0);
        EXPECT_EQ(Vert()->maximum(), 0);
        EXPECT_FALSE(Horz()->isVisible());
        EXPECT_FALSE(Vert()->isVisible());
        EXPECT_EQ(m_dlg.viewport()->size(), QSize(400, 300));
    }
}

TEST_F(PreviewTest, ZoomInFromAFitOverflowsWithTheCentreKept)
{
    Show(MakeImage(1000, 200));
    // The scale goes from 0.4 to 0.44 and the image to 440 x 88. It is 40 wider than the view,
    // which is the bar's range, and the kept centre puts the bar at 20 and the left edge at 200 -
    // 220 = -20.
    m_dlg.OnZoomIn();
    Pump();
    EXPECT_DOUBLE_EQ(m_dlg.GetScale(), 0.44);
    EXPECT_FALSE(m_dlg.IsFit());
    EXPECT_TRUE(m_dlg.IsZoomIn());
    EXPECT_FALSE(m_dlg.IsZoomOut());
    EXPECT_EQ(m_dlg.GetImageRect().size(), QSize(440, 88));
    EXPECT_EQ(Horz()->minimum(), 0);
    EXPECT_EQ(Horz()->maximum(), 40);
    EXPECT_EQ(Horz()->value(), 20);
    EXPECT_EQ(m_dlg.GetImageRect().left(), -20);
    // The horizontal bar now takes part of the client height; the image follows the middle.
    EXPECT_TRUE(Horz()->isVisible());
    EXPECT_EQ(Vert()->maximum(), 0);
    const QRect rc = m_dlg.GetImageRect();
    // Top plus bottom, halved, is the image's middle. One pixel of difference is allowed for the
    // integer halvings.
    EXPECT_LE(std::abs((rc.top() + rc.top() + rc.height()) / 2 - ClientH() / 2), 1);
}

TEST_F(PreviewTest, ZoomOutActsOnlyWhileTheImageSticksOutOrIsEnlarged)
{
    // Scale 1, the whole image visible: only the check states change.
    Show(MakeImage(200, 100));
    // Zooming in first sets the zoom-in state and original size returns to scale 1, so the change
    // of state by the zoom out below can be seen.
    m_dlg.OnZoomIn();
    m_dlg.OnOriginalSize();
    Pump();
    EXPECT_TRUE(m_dlg.IsZoomIn());
    const QRect rcOriginal = m_dlg.GetImageRect();
    m_dlg.OnZoomOut();
    Pump();
    EXPECT_DOUBLE_EQ(m_dlg.GetScale(), 1.0);
    EXPECT_EQ(m_dlg.GetImageRect(), rcOriginal);
    EXPECT_TRUE(m_dlg.IsZoomOut());
    EXPECT_FALSE(m_dlg.IsZoomIn());
    // Enlarged beyond 1 it zooms out even when the whole image is visible.
    m_dlg.OnZoomIn();
    m_dlg.OnZoomOut();
    Pump();
    // At 1.1 the image is 220 x 110 and lies wholly inside the view, so the scale above 1 is what
    // lets it shrink. The expected value repeats the multiplication and division to get the same
    // rounding.
    EXPECT_DOUBLE_EQ(m_dlg.GetScale(), 1.1 / 1.1);

    // Right after a fit.
    Show(MakeImage(1600, 1200));
    // At 0.25 the image fills the view exactly and nothing sticks out, so only the check states
    // change.
    m_dlg.OnZoomOut();
    Pump();
    EXPECT_DOUBLE_EQ(m_dlg.GetScale(), 0.25);
    EXPECT_EQ(m_dlg.GetImageRect(), Rect(0, 0, 400, 300));
    EXPECT_TRUE(m_dlg.IsZoomOut());

    // Below scale 1, scrolled to the top-left corner, although it overflows right and below.
    for (int i = 0; i < 3; ++i)
        m_dlg.OnZoomIn();
    Pump();
    Trigger(Horz(), QAbstractSlider::SliderToMinimum);
    Trigger(Vert(), QAbstractSlider::SliderToMinimum);
    const double dScale = m_dlg.GetScale();
    const QRect rcCorner = m_dlg.GetImageRect();
    // Makes sure the case is the intended one: three steps give 0.25 * 1.331, about 532 x 399
    // pixels. With the left and top edges in view, zooming out leaves scale and position alone.
    ASSERT_EQ(rcCorner.topLeft(), QPoint(0, 0));
    ASSERT_GT(rcCorner.width(), ClientW());
    ASSERT_GT(rcCorner.height(), ClientH());
    m_dlg.OnZoomOut();
    Pump();
    EXPECT_DOUBLE_EQ(m_dlg.GetScale(), dScale);
    EXPECT_EQ(m_dlg.GetImageRect(), rcCorner);
}

TEST_F(PreviewTest, OriginalAndFitSizeKeepTheCheckStates)
{
    Show(MakeImage(1600, 1200));
    m_dlg.OnZoomIn();
    m_dlg.OnOriginalSize();
    Pump();
    EXPECT_DOUBLE_EQ(m_dlg.GetScale(), 1.0);
    EXPECT_FALSE(m_dlg.IsFit());
    EXPECT_TRUE(m_dlg.IsZoomIn());
    EXPECT_EQ(m_dlg.GetCenter(), QPoint(800, 600));
    // At scale 1 the centre needs no scaling. The client size is read instead of using 400 x 300,
    // since visible bars may take part of it.
    EXPECT_EQ(m_dlg.GetImageRect().topLeft(), QPoint(ClientW() / 2 - 800, ClientH() / 2 - 600));
    m_dlg.OnFitSize();
    Pump();
    EXPECT_TRUE(m_dlg.IsFit());
    EXPECT_TRUE(m_dlg.IsZoomIn());
    // Exactly 0.25 again, so the fit has to use the full view and not the area that was left
    // beside the scroll bars.
    EXPECT_DOUBLE_EQ(m_dlg.GetScale(), 0.25);
    EXPECT_EQ(m_dlg.GetImageRect(), Rect(0, 0, 400, 300));
    // A new preview returns to fit mode and keeps the check states too.
    Show(MakeImage(200, 100));
    EXPECT_TRUE(m_dlg.IsFit());
    EXPECT_TRUE(m_dlg.IsZoomIn());
}

namespace
{
struct SScrollStep
{
    QAbstractSlider::SliderAction eAction;
    const char* pszName;
};
} // namespace

TEST_F(PreviewTest, ScrollingMovesImageAndCentreWithinTheRange)
{
    Show(MakeImage(1600, 1200));
    m_dlg.OnOriginalSize();
    Pump();
    ASSERT_TRUE(Horz()->isVisible());
    ASSERT_TRUE(Vert()->isVisible());
    // The same steps run for both directions; the lambdas below pick the matching coordinate.
    for (QScrollBar* pBar : {Vert(), Horz()})
    {
        const bool bVert = pBar == Vert();
        SCOPED_TRACE(bVert ? "vertical" : "horizontal");
        const int nClient = bVert ? ClientH() : ClientW();
        const int nImage = bVert ? 1200 : 1600;
        EXPECT_EQ(pBar->maximum(), nImage - nClient);
        // The bar starts with the image's middle in the view's middle, with both halves cut to
        // integers.
        EXPECT_EQ(pBar->value(), nImage / 2 - nClient / 2);
        auto start = [&]
        { return bVert ? m_dlg.GetImageRect().top() : m_dlg.GetImageRect().left(); };
        auto centre = [&] { return bVert ? m_dlg.GetCenter().y() : m_dlg.GetCenter().x(); };
        // Each step: what the position becomes, with the image placed at minus the position.
        const struct
        {
            QAbstractSlider::SliderAction eAction;
            int nExpected;
        } steps[] = {
            {QAbstractSlider::SliderSingleStepAdd, pBar->value() + 10},
            {QAbstractSlider::SliderSingleStepSub, pBar->value()},
            {QAbstractSlider::SliderPageStepAdd, pBar->value() + nClient},
            {QAbstractSlider::SliderToMaximum, nImage - nClient},
            {QAbstractSlider::SliderPageStepAdd, nImage - nClient},
            {QAbstractSlider::SliderSingleStepAdd, nImage - nClient},
            {QAbstractSlider::SliderPageStepSub, nImage - 2 * nClient},
            {QAbstractSlider::SliderToMinimum, 0},
            {QAbstractSlider::SliderSingleStepSub, 0},
            {QAbstractSlider::SliderPageStepSub, 0},
        };
        for (const auto& step : steps)
        {
            const int nOldValue = pBar->value();
            const int nOldCentre = centre();
            Trigger(pBar, step.eAction);
            EXPECT_EQ(pBar->value(), step.nExpected) << "action " << step.eAction;
            EXPECT_EQ(start(), -step.nExpected);
            // At scale 1 a bar unit is one image pixel, so the centre moves by the same amount as
            // the bar, and not at all when the bar is at its end.
            EXPECT_EQ(centre() - nOldCentre, step.nExpected - nOldValue);
        }
        // Dragging the thumb.
        pBar->setSliderPosition(123);
        Pump();
        EXPECT_EQ(start(), -123);
        // The far edge meets the client edge at the maximum.
        Trigger(pBar, QAbstractSlider::SliderToMaximum);
        EXPECT_EQ(start() + nImage, nClient);
    }
}

TEST_F(PreviewTest, ScrollingBelowScaleOneMovesTheCentreInImagePixels)
{
    Show(MakeImage(1600, 1200));
    m_dlg.OnZoomIn();
    m_dlg.OnZoomIn();
    Pump();
    ASSERT_DOUBLE_EQ(m_dlg.GetScale(), 0.25 * 1.1 * 1.1);
    const QPoint ptBefore = m_dlg.GetCenter();
    Trigger(Vert(), QAbstractSlider::SliderSingleStepAdd);
    // The bar counts screen pixels, the centre image pixels. At scale 0.3025 a step of 10 moves
    // the centre by 10 / 0.3025 = 33.06, cut to 33.
    EXPECT_EQ(m_dlg.GetCenter().y() - ptBefore.y(), static_cast<int>(10 / m_dlg.GetScale()));
}

TEST_F(PreviewTest, BottomStaysOnTheBottomAfterZoomOutAndZoomInKeepsTheMiddle)
{
    Show(MakeImage(1600, 1200));
    for (int i = 0; i < 4; ++i)
        m_dlg.OnZoomIn();
    Pump();
    Trigger(Vert(), QAbstractSlider::SliderToMaximum);
    // The starting point of the test: the image's bottom edge lies exactly on the client's.
    ASSERT_EQ(m_dlg.GetImageRect().top() + m_dlg.GetImageRect().height(), ClientH());

    // Keeping the centre alone would open a gap here. In a client 300 high, the 150 pixels below
    // the middle shrink to 150 / 1.1, about 136, so the image would end some 14 pixels too early.
    m_dlg.OnZoomOut();
    Pump();
    ASSERT_LT(m_dlg.GetScale(), 0.25 * std::pow(1.1, 4));
    const QRect rc = m_dlg.GetImageRect();
    EXPECT_EQ(rc.top() + rc.height(), ClientH());
    EXPECT_EQ(Vert()->value(), Vert()->maximum());

    // Worked out from the image's rectangle instead of GetCenter(), so it tests what is really in
    // the middle of the view.
    const QPointF ptMiddle = MiddlePoint();
    m_dlg.OnZoomIn();
    Pump();
    const QPointF ptAfter = MiddlePoint();
    // One screen pixel covers 1 / scale image pixels, about 2.7 here; the extra 1 allows for a
    // centre cut to whole pixels.
    EXPECT_NEAR(ptAfter.x(), ptMiddle.x(), 1.0 / m_dlg.GetScale() + 1);
    EXPECT_NEAR(ptAfter.y(), ptMiddle.y(), 1.0 / m_dlg.GetScale() + 1);
    EXPECT_LT(m_dlg.GetImageRect().top() + m_dlg.GetImageRect().height(), ClientH() + 200)
        << "zoomed in around the middle, not the bottom";
    // Growing around the middle pushes the bottom edge below the client again; it does not stay
    // attached as it did when zooming out.
    EXPECT_GT(m_dlg.GetImageRect().top() + m_dlg.GetImageRect().height(), ClientH());
}

TEST_F(PreviewTest, SizeChangeRefitsOrKeepsTheCentre)
{
    Show(MakeImage(1600, 1200));
    // Still in fit mode, so the new size gives a new scale: 800 / 1600 = 0.5.
    m_dlg.resize(800, 600);
    Pump();
    EXPECT_DOUBLE_EQ(m_dlg.GetScale(), 0.5);
    EXPECT_EQ(m_dlg.GetImageRect(), Rect(0, 0, 800, 600));

    m_dlg.OnOriginalSize();
    Pump();
    // Moves the centre away from the image's middle, so that keeping it can be told apart from
    // centring the image anew.
    Trigger(Horz(), QAbstractSlider::SliderPageStepAdd);
    const QPoint ptCentre = m_dlg.GetCenter();
    m_dlg.resize(500, 400);
    Pump();
    EXPECT_EQ(m_dlg.GetCenter(), ptCentre);
    EXPECT_EQ(m_dlg.GetImageRect().topLeft(),
              QPoint(ClientW() / 2 - ptCentre.x(), ClientH() / 2 - ptCentre.y()));
    // The bars have to follow the new client size as well, or the next scroll step would make the
    // image jump.
    EXPECT_EQ(Horz()->value(), -m_dlg.GetImageRect().left());
    EXPECT_EQ(Vert()->value(), -m_dlg.GetImageRect().top());
}

TEST_F(PreviewTest, KeyboardScrollsAndZooms)
{
    Show(MakeImage(1600, 1200));
    m_dlg.OnOriginalSize();
    Pump();
    const int nTop = Vert()->value();
    const int nLeft = Horz()->value();
    // keyClick delivers the key before it returns, so the bar values can be read without Pump().
    QTest::keyClick(&m_dlg, Qt::Key_Down);
    EXPECT_EQ(Vert()->value(), nTop + 10);
    QTest::keyClick(&m_dlg, Qt::Key_Right);
    EXPECT_EQ(Horz()->value(), nLeft + 10);
    QTest::keyClick(&m_dlg, Qt::Key_PageUp);
    // A page is the client height. The image is tall enough that the bar does not stop at 0 here,
    // which would hide a wrong page size.
    EXPECT_EQ(Vert()->value(), nTop + 10 - ClientH());
    QTest::keyClick(&m_dlg, Qt::Key_End);
    EXPECT_EQ(Vert()->value(), Vert()->maximum());
    QTest::keyClick(&m_dlg, Qt::Key_Home);
    EXPECT_EQ(Vert()->value(), 0);
    // Plus and minus follow the same 1.1 step as the zoom commands, from 1 to 1.1 and back.
    QTest::keyClick(&m_dlg, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(m_dlg.GetScale(), 1.1);
    QTest::keyClick(&m_dlg, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(m_dlg.GetScale(), 1.0);
    EXPECT_TRUE(m_dlg.IsZoomOut());
}

TEST_F(PreviewTest, DeepZoomStaysWithinTheCoordinateRange)
{
    Show(MakeImage(200, 100));
    // Without a limit 400 steps would give a scale of about 3.6e16 and a width far beyond the
    // range of int, so the viewer has to stop enlarging earlier.
    for (int i = 0; i < 400; ++i)
        m_dlg.OnZoomIn();
    Pump();
    EXPECT_TRUE(std::isfinite(m_dlg.GetScale()));
    EXPECT_GT(m_dlg.GetScale(), 1000.0);
    // For this image 200 pixels wide, a limit of 2^24 = 16777216 pixels means a scale of at most
    // about 83886.
    EXPECT_LE(m_dlg.GetImageRect().width(), 1 << 24);
    EXPECT_EQ(Horz()->maximum(), m_dlg.GetImageRect().width() - ClientW());
    // The pixel at the centre still shows the image pixel that belongs there.
    const QImage shot = m_dlg.viewport()->grab().toImage();
    const QPoint ptCentre = m_dlg.GetCenter();
    // The image's pixels carry their coordinates, so the colour tells which one was drawn: (100,
    // 50) has red 100 and green 50. The mask drops the alpha byte.
    EXPECT_EQ(shot.pixel(ClientW() / 2, ClientH() / 2) & 0xFFFFFF,
              CoordColor(ptCentre.x(), ptCentre.y()) & 0xFFFFFF);
}
