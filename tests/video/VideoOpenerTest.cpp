// Opening off the user-interface thread: progress, readiness, the shared engine it leaves, and
// cancellation when the file is closed or another one opened meanwhile.
#include "CFileInfo.h"
#include "CVideoEngine.h"
#include "CVideoOpener.h"
#include "VideoFixtures.h"
#include "WaitFor.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using namespace VideoFixtures;

namespace
{
struct SReport
{
    std::mutex mutex;
    std::vector<double> vecProgress;
    std::shared_ptr<CVideoEngine> pEngine;
    QString strError;
    std::atomic<int> nDone{0};

    CVideoOpener::SCallbacks Callbacks()
    {
        return {[this](double dShare)
                {
                    std::lock_guard lock(mutex);
                    vecProgress.push_back(dShare);
                },
                [this](std::shared_ptr<CVideoEngine> pOpened, const QString& strWhy)
                {
                    std::lock_guard lock(mutex);
                    pEngine = std::move(pOpened);
                    strError = strWhy;
                    ++nDone;
                }};
    }
};

class VideoOpenerTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_pDir = new QTemporaryDir;
        // Noise makes a file of some megabytes, so the index pass reports progress.
        ASSERT_TRUE(MakePattern(s_pDir->filePath("long.mp4"),
                                Formats()[0].lstArgs +
                                    QStringList{"-vf", "noise=alls=40:allf=t+u", "-crf", "10"},
                                1500));
        ASSERT_TRUE(MakePattern(s_pDir->filePath("short.mkv"), Formats()[7].lstArgs, 100));
    }
    static void TearDownTestSuite() { delete s_pDir; }
    static QTemporaryDir* s_pDir;
};
QTemporaryDir* VideoOpenerTest::s_pDir = nullptr;

TEST_F(VideoOpenerTest, ReportsProgressThenTheSharedEngine)
{
    const QString strPath = s_pDir->filePath("long.mp4");
    SReport report;
    QElapsedTimer timer;
    timer.start();
    CVideoOpener opener(strPath, report.Callbacks());
    // The constructor only starts the thread.
    EXPECT_LT(timer.elapsed(), 100);
    ASSERT_TRUE(WaitFor([&] { return report.nDone.load() == 1; }));
    std::lock_guard lock(report.mutex);
    ASSERT_TRUE(report.pEngine) << report.strError.toStdString();
    EXPECT_EQ(report.pEngine->GetFrameCount(), 1500);
    ASSERT_FALSE(report.vecProgress.empty());
    EXPECT_TRUE(std::is_sorted(report.vecProgress.begin(), report.vecProgress.end()));
    EXPECT_GT(report.vecProgress.front(), 0.0);
    EXPECT_LE(report.vecProgress.back(), 1.0);
    // The player's open now takes the engine already indexed.
    EXPECT_EQ(CVideoEngine::Open(strPath), report.pEngine);
    CFileInfo info;
    EXPECT_NE(info.SetFileName(strPath), 0);
    EXPECT_EQ(info.GetFrameCount(), 1500u);
}

TEST_F(VideoOpenerTest, ClosingOrOpeningAnotherCancels)
{
    SReport reportLong;
    auto pOpener =
        std::make_unique<CVideoOpener>(s_pDir->filePath("long.mp4"), reportLong.Callbacks());
    // Another file is opened at once: the first open is cancelled and never reports done.
    SReport reportShort;
    pOpener =
        std::make_unique<CVideoOpener>(s_pDir->filePath("short.mkv"), reportShort.Callbacks());
    ASSERT_TRUE(WaitFor([&] { return reportShort.nDone.load() == 1; }));
    EXPECT_EQ(reportLong.nDone.load(), 0);
    ASSERT_TRUE(reportShort.pEngine);
    EXPECT_EQ(reportShort.pEngine->GetFrameCount(), 100);
    // Closed while indexing: the destructor stops the pass and returns.
    SReport reportClosed;
    pOpener =
        std::make_unique<CVideoOpener>(s_pDir->filePath("long.mp4"), reportClosed.Callbacks());
    pOpener.reset();
    EXPECT_EQ(reportClosed.nDone.load(), 0);
}

TEST_F(VideoOpenerTest, AFileThatIsNoVideoReportsWhy)
{
    SReport report;
    CVideoOpener opener(s_pDir->filePath("missing.mp4"), report.Callbacks());
    ASSERT_TRUE(WaitFor([&] { return report.nDone.load() == 1; }));
    std::lock_guard lock(report.mutex);
    EXPECT_FALSE(report.pEngine);
    EXPECT_FALSE(report.strError.isEmpty());
}
} // namespace
