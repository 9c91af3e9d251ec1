// Deinterlacing: an interlaced MPEG-2 file whose two fields show different moments is shown
// and grabbed without combing in Auto and woven with Off; the grab is the frame shown;
// progressive frames are never touched.
#include "CDSGraph.h"
#include "CDeinterlacer.h"
#include "CFileInfo.h"
#include "CVideoWidget.h"
#include "VideoFixtures.h"
#include "WaitFor.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace VideoFixtures;

namespace
{
class DeinterlaceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pDir = new QTemporaryDir;
        s_strInterlaced = s_pDir->filePath("broadcast.mpg");
        s_strProgressive = s_pDir->filePath("progressive.mpg");
        ASSERT_TRUE(MakeInterlaced(s_strInterlaced));
        ASSERT_TRUE(MakePattern(s_strProgressive, Formats()[4].lstArgs, 30));
    }
    static void TearDownTestSuite() { delete s_pDir; }
    void TearDown() override { CDeinterlacer::SetMode(EDeinterlace::Auto); }

    static QImage Grab(CFileInfo& info, int nFrame)
    {
        return info.GetBitmap(info.FrameToSec(quint32(nFrame)), 160, 120);
    }

    static QTemporaryDir* s_pDir;
    static QString s_strInterlaced;
    static QString s_strProgressive;
};
QTemporaryDir* DeinterlaceTest::s_pDir = nullptr;
QString DeinterlaceTest::s_strInterlaced;
QString DeinterlaceTest::s_strProgressive;

TEST_F(DeinterlaceTest, AutoMakesFieldsWholeAndOffWeavesThem)
{
    CFileInfo info;
    ASSERT_NE(info.SetFileName(s_strInterlaced), 0);
    ASSERT_EQ(info.GetFrameCount(), quint32(kInterlacedFrames));
    // The first and last frames have a neighbour on one side only.
    for (int nFrame : {0, 1, 7, kInterlacedFrames - 1})
    {
        SCOPED_TRACE(nFrame);
        CDeinterlacer::SetMode(EDeinterlace::Off);
        const QImage woven = Grab(info, nFrame);
        CDeinterlacer::SetMode(EDeinterlace::Auto);
        const QImage whole = Grab(info, nFrame);
        ASSERT_FALSE(woven.isNull());
        ASSERT_FALSE(whole.isNull());
        EXPECT_GT(Combing(woven), 20.0);
        EXPECT_LT(Combing(whole), 6.0);
        // The same frame either way: the bar's kept field is where it was.
        EXPECT_EQ(woven.pixel(0, 0), whole.pixel(0, 0));
    }
}

TEST_F(DeinterlaceTest, TheGrabIsTheFrameShown)
{
    QWidget window;
    window.resize(160, 120);
    CDSGraph graph;
    QObject notify;
    ASSERT_EQ(graph.Init(s_strInterlaced, &window, &notify), 0);
    CFileInfo info;
    ASSERT_NE(info.SetFileName(s_strInterlaced), 0);
    for (EDeinterlace eMode : {EDeinterlace::Auto, EDeinterlace::Off})
    {
        CDeinterlacer::SetMode(eMode);
        // Stepping back and forth, as the player does, and a jump.
        for (int nFrame : {5, 4, 6, 13})
        {
            SCOPED_TRACE(nFrame);
            graph.SeekTo(quint32(nFrame));
            ASSERT_TRUE(WaitFor([&] { return graph.GetCurFrame() == quint32(nFrame); }));
            ASSERT_TRUE(WaitFor([&] { return !graph.GetVideoWidget()->GetFrame().isNull(); }));
            const QImage shown =
                graph.GetVideoWidget()->GetFrame().convertToFormat(QImage::Format_RGB888);
            EXPECT_EQ(shown, Grab(info, nFrame));
            // Leave the frame so the next seek of the same number shows it again.
            graph.SeekTo(quint32(nFrame == 0 ? 1 : 0));
            ASSERT_TRUE(WaitFor([&] { return graph.GetCurFrame() != quint32(nFrame); }));
        }
    }
}

TEST_F(DeinterlaceTest, ProgressiveFramesAreNeverTouched)
{
    CFileInfo info;
    ASSERT_NE(info.SetFileName(s_strProgressive), 0);
    for (int nFrame : {0, 12, 29})
    {
        SCOPED_TRACE(nFrame);
        CDeinterlacer::SetMode(EDeinterlace::Off);
        const QImage decoded = Grab(info, nFrame);
        CDeinterlacer::SetMode(EDeinterlace::Auto);
        EXPECT_EQ(Grab(info, nFrame), decoded);
        EXPECT_EQ(ReadIndex(decoded), nFrame);
    }
}
} // namespace
