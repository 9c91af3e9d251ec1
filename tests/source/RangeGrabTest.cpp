// Grab Range: the dialog's choices, frames exact and filed in order across a group boundary,
// the same files and thumbnails as Grab Image, progress, Cancel half way, and the main
// window's close while a range runs.
#include "SourceFixture.h"

#include "CDSGraph.h"
#include "CGrabStore.h"
#include "CRangeGrab.h"
#include "CRangeGrabDlg.h"
#include "CRangePlan.h"
#include "CSourceDlg.h"
#include "CSourcePane.h"
#include "CSourcePaneToolBar.h"

#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>

#include <functional>
#include <limits>

namespace
{
// Also runs fnOnAdd after each entry it keeps.
class CHookSink : public CTestSink
{
public:
    void OnAddClip(CClipObj* pClip) override
    {
        CTestSink::OnAddClip(pClip);
        if (fnOnAdd)
            fnOnAdd();
    }
    std::function<void()> fnOnAdd;
};

class RangeGrabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        m_strSavedDir = g_SetObj.m_strImageDir;
        m_nSavedType = g_SetObj.m_nImageType;
        g_SetObj.m_strImageDir = m_images.path();
        g_SetObj.m_nImageType = 2; // PNG
        m_pFrame = std::make_unique<QMainWindow>();
        m_pFrame->resize(900, 700);
        m_pPane = new CSourcePane(QStringLiteral("Source Pane"), m_pFrame.get());
        m_pFrame->addDockWidget(Qt::LeftDockWidgetArea, m_pPane);
        m_pPane->SetClipSink(&m_sink);
        m_pFrame->statusBar();
        m_pFrame->show();
        m_strVideo = Clip100(); // key frames at 0 and 50
        ASSERT_FALSE(m_strVideo.isEmpty());
        Dlg().OpenChosenFile(m_strVideo);
        ASSERT_TRUE(Dlg().IsVideoLoaded());
    }
    void TearDown() override
    {
        m_pFrame.reset();
        g_SetObj.m_strImageDir = m_strSavedDir;
        g_SetObj.m_nImageType = m_nSavedType;
    }

    CSourceDlg& Dlg() { return *m_pPane->GetSourceDlg(); }
    CRangeGrab& Range() { return *m_pPane->GetRangeGrab(); }
    bool WaitDone()
    {
        return WaitFor([this] { return !Range().IsRunning(); });
    }
    QStringList ImageFiles() const
    {
        return QDir(m_images.path()).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir m_images;
    QString m_strSavedDir;
    qint32 m_nSavedType = 0;
    std::unique_ptr<QMainWindow> m_pFrame;
    CSourcePane* m_pPane = nullptr; // owned by the frame
    CHookSink m_sink;
    QString m_strVideo;
};

TEST_F(RangeGrabTest, DialogOffersCurrentToLastAndBothKindsOfStep)
{
    CRangeGrabDlg dlg(100, 30, SFrameRate{25, 1});
    EXPECT_EQ(dlg.m_pFirst->value(), 30);
    EXPECT_EQ(dlg.m_pLast->value(), 99);
    dlg.m_pByFrames->setChecked(true);
    dlg.m_pEveryFrames->setValue(20);
    EXPECT_EQ(dlg.GetFrames(), (std::vector<quint32>{30, 50, 70, 90}));
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("RangeCount"))->text(),
              QStringLiteral("4 images will be grabbed."));
    dlg.m_pBySeconds->setChecked(true);
    dlg.m_pEverySec->setValue(1.5);
    EXPECT_EQ(dlg.GetFrames(), (std::vector<quint32>{30, 67})); // 37.5 frames apart
    // The last frame follows the first up, and the first follows the last down.
    dlg.m_pFirst->setValue(95);
    dlg.m_pLast->setValue(90);
    EXPECT_EQ(dlg.m_pFirst->value(), 90);
    dlg.accept();
    // The step is offered again next time.
    CRangeGrabDlg again(100, 200, SFrameRate{25, 1});
    EXPECT_TRUE(again.m_pBySeconds->isChecked());
    EXPECT_DOUBLE_EQ(again.m_pEverySec->value(), 1.5);
    EXPECT_EQ(again.m_pFirst->value(), 99); // a current frame past the end: the last one
}

TEST_F(RangeGrabTest, PlanSteps)
{
    const struct
    {
        quint32 nFirst, nLast;
        double dEvery; // frames when bSeconds is false
        bool bSeconds;
        SFrameRate rate;
        std::vector<quint32> vecFrames;
    } cases[] = {
        {5, 5, 3, false, {}, {5}},
        {0, 10, 5, false, {}, {0, 5, 10}},
        {6, 5, 1, false, {}, {}},
        {0, 0xffffffffu, 0x80000000u, false, {}, {0, 0x80000000u}}, // no wrap past the end
        {0, 100, 1, true, {30000, 1001}, {0, 29, 59, 89}},          // NTSC: 29.97 a second
        {10, 14, 0.01, true, {}, {10, 11, 12, 13, 14}}, // shorter than a frame: every frame
        {0, 10, 0, true, {}, {}},
        {0, 10, std::numeric_limits<double>::quiet_NaN(), true, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nFirst);
        EXPECT_EQ(c.bSeconds ? CRangePlan::EverySeconds(c.nFirst, c.nLast, c.dEvery, c.rate)
                             : CRangePlan::EveryFrames(c.nFirst, c.nLast, quint32(c.dEvery)),
                  c.vecFrames);
    }
}

TEST_F(RangeGrabTest, StepOverAGroupBoundaryIsFrameExactInOrderAndAsGrabImage)
{
    const std::vector<quint32> vecPlan = CRangePlan::EveryFrames(30, 90, 7);
    ASSERT_TRUE(Range().Start(vecPlan));
    EXPECT_FALSE(m_pPane->GetToolBar()->GetAction(ID_SOURCE_GRABRANGE)->isEnabled());
    EXPECT_TRUE(Range().GetProgressWidget()->isVisible());
    EXPECT_EQ(Range().GetProgressWidget()->parentWidget(), m_pFrame->statusBar());
    ASSERT_TRUE(WaitDone());
    EXPECT_FALSE(Range().GetProgressWidget()->isVisible());
    EXPECT_TRUE(m_pPane->GetToolBar()->GetAction(ID_SOURCE_GRABRANGE)->isEnabled());
    EXPECT_EQ(Range().GetProgressBar()->value(), int(vecPlan.size()));
    EXPECT_EQ(m_pFrame->statusBar()->currentMessage(),
              QStringLiteral("Grab Range: 9 of 9 images grabbed"));

    ASSERT_EQ(m_sink.m_lstClips.size(), vecPlan.size());
    for (size_t i = 0; i < vecPlan.size(); ++i)
    {
        const CClipObj& clip = *m_sink.m_lstClips[i];
        SCOPED_TRACE(vecPlan[i]);
        EXPECT_EQ(clip.m_nFrame, vecPlan[i]);
        EXPECT_EQ(clip.m_strName, QStringLiteral("clip100_%1").arg(vecPlan[i]));
        EXPECT_EQ(clip.m_strPath, m_images.filePath(clip.m_strName + QStringLiteral(".png")));
        EXPECT_EQ(clip.m_strSource, m_strVideo);
        EXPECT_EQ(clip.m_nSourceType, 0);
        EXPECT_NE(clip.m_pThumb, nullptr);
        const QImage image(clip.m_strPath, "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(ReadFrameIndex(image), int(vecPlan[i]));
    }
    EXPECT_TRUE(m_sink.m_lstFailures.isEmpty());

    // Grab Image of one of those frames writes the same picture and thumbnail; as a grab never
    // replaces a file, it goes under a new name.
    const CClipObj& ranged = *m_sink.m_lstClips[3]; // 51, just past the key frame at 50
    QFile file(ranged.m_strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray baRanged = file.readAll();
    file.close();
    Dlg().GoToClip(&ranged);
    Dlg().GrabFrame();
    ASSERT_EQ(m_sink.m_lstClips.size(), vecPlan.size() + 1);
    const CClipObj& single = *m_sink.m_lstClips.back();
    EXPECT_NE(single.m_strPath, ranged.m_strPath);
    QFile singleFile(single.m_strPath);
    ASSERT_TRUE(singleFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(singleFile.readAll(), baRanged);
    ASSERT_EQ(single.m_nThumbWidth, ranged.m_nThumbWidth);
    ASSERT_EQ(single.m_nThumbHeight, ranged.m_nThumbHeight);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(single.m_pThumb), CGrabStore::kThumbBytes),
              QByteArray(reinterpret_cast<const char*>(ranged.m_pThumb), CGrabStore::kThumbBytes));
}

TEST_F(RangeGrabTest, CancelHalfWayKeepsWhatWasFiledInOrder)
{
    const std::vector<quint32> vecPlan = CRangePlan::EveryFrames(0, 99, 1);
    m_sink.fnOnAdd = [this]
    {
        if (m_sink.m_lstClips.size() == 5)
            Range().GetCancelButton()->click();
    };
    ASSERT_TRUE(Range().Start(vecPlan));
    // The player goes on meanwhile.
    Dlg().NextFrame();
    ASSERT_TRUE(WaitDone());
    ASSERT_TRUE(WaitFor([this] { return Dlg().GetGraph()->GetCurFrame() == 1; }));

    const size_t nFiled = m_sink.m_lstClips.size();
    EXPECT_GE(nFiled, 5u);
    EXPECT_LT(nFiled, vecPlan.size());
    // The frames before the press, then whatever was being written when it came (the later
    // group decodes meanwhile), in frame order; each entry's file written, no file without an
    // entry.
    QStringList lstExpected;
    for (size_t i = 0; i < nFiled; ++i)
    {
        if (i < 5)
            EXPECT_EQ(m_sink.m_lstClips[i]->m_nFrame, vecPlan[i]);
        else
            EXPECT_GT(m_sink.m_lstClips[i]->m_nFrame, m_sink.m_lstClips[i - 1]->m_nFrame);
        EXPECT_TRUE(QFile::exists(m_sink.m_lstClips[i]->m_strPath));
        lstExpected << QFileInfo(m_sink.m_lstClips[i]->m_strPath).fileName();
    }
    lstExpected.sort();
    EXPECT_EQ(ImageFiles(), lstExpected);
    EXPECT_EQ(m_pFrame->statusBar()->currentMessage(),
              QStringLiteral("Grab Range cancelled: %1 of 100 images grabbed").arg(nFiled));
    EXPECT_FALSE(Range().GetProgressWidget()->isVisible());
}

TEST_F(RangeGrabTest, StopWhileRunningFilesEveryImageWritten)
{
    ASSERT_TRUE(Range().Start(CRangePlan::EveryFrames(0, 99, 1)));
    Range().Stop();
    EXPECT_FALSE(Range().IsRunning());
    EXPECT_EQ(ImageFiles().size(), qsizetype(m_sink.m_lstClips.size()));
    for (size_t i = 1; i < m_sink.m_lstClips.size(); ++i)
        EXPECT_GT(m_sink.m_lstClips[i]->m_nFrame, m_sink.m_lstClips[i - 1]->m_nFrame);
}

TEST_F(RangeGrabTest, UnwritableFolderFilesNothingAndSaysWhy)
{
    g_SetObj.m_strImageDir = m_images.filePath(QStringLiteral("missing"));
    ASSERT_TRUE(Range().Start({1, 2, 3}));
    ASSERT_TRUE(WaitDone());
    EXPECT_TRUE(m_sink.m_lstClips.empty());
    EXPECT_EQ(m_sink.m_lstFailures.size(), 3);
    EXPECT_TRUE(m_pFrame->statusBar()->currentMessage().startsWith(
        QStringLiteral("Grab Range: 0 of 3 images grabbed (Image not saved: ")));
}
} // namespace
