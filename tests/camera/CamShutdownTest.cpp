#include "CamFixture.h"

#include <QFileInfo>

#include <cstdio>

namespace
{
using CamShutdownTest = CamPaneTest;

// Fails the program instead of hanging it when closing deadlocks.
class CWatchdog
{
public:
    CWatchdog()
        : m_Thread(
              [this]
              {
                  std::unique_lock lock(m_mx);
                  if (!m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_bDone; }))
                  {
                      std::fprintf(stderr, "closing the camera pane deadlocked\n");
                      std::abort();
                  }
              })
    {
    }
    ~CWatchdog()
    {
        {
            std::lock_guard lock(m_mx);
            m_bDone = true;
        }
        m_cv.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_mx;
    std::condition_variable m_cv;
    bool m_bDone = false;
    std::thread m_Thread;
};

enum class EClose
{
    Shutdown,   // what the main frame does before it deletes the capture library
    Destructor, // a pane deleted while the library lives on
};

class CamCloseTest : public CamShutdownTest, public ::testing::WithParamInterface<EClose>
{
};

TEST_P(CamCloseTest, ClosingWhileAGrabIsWrittenWaitsForItAndFilesTheEntry)
{
    g_SetObj.m_nImageType = 4; // TIFF of 640 x 480: the slowest write
    StartPicture();
    Press(ID_CAM_GRAB);
    // No events run from here on, as after the event loop has ended: the grab thread finishes
    // its file and then waits for this thread to file the entry.
    ASSERT_TRUE(WaitUntil([&] { return Dlg().IsGrabbing(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_Sink.m_lstClips.empty());
    {
        CWatchdog watchdog;
        if (GetParam() == EClose::Shutdown)
            m_pPane->Shutdown();
        else
            m_pPane.reset();
    }
    ASSERT_EQ(m_Sink.m_lstClips.size(), 1u);
    EXPECT_TRUE(m_Sink.m_bOnAppThread);
    EXPECT_EQ(m_Sink.m_lstClips[0]->m_strName, QStringLiteral("Test Pattern 1_1"));
    EXPECT_TRUE(QFileInfo::exists(m_Sink.m_lstClips[0]->m_strPath));
    EXPECT_FALSE(FfmpegDecode(m_Sink.m_lstClips[0]->m_strPath, 640, 480).isNull());

    // Capture into the dialog has ended with the close.
    const size_t nAfter = m_Tap.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(m_Tap.Count(), nAfter);
}

INSTANTIATE_TEST_SUITE_P(Close, CamCloseTest,
                         ::testing::Values(EClose::Shutdown, EClose::Destructor));

TEST_F(CamShutdownTest, ShutdownStopsCaptureAndTheCommands)
{
    StartPicture();
    m_pPane->Shutdown();
    m_pPane->Shutdown();
    const size_t nAfter = m_Tap.Count();
    EXPECT_EQ(Dlg().m_pCapBase, nullptr);
    EXPECT_EQ(Dlg().m_bStopped, 1);
    // The library can go first now; the pane and its commands are still safe.
    m_pCap.reset();
    for (const int nId : CCamPaneToolBar::GetCommandIds())
        m_pPane->OnCommand(nId);
    EXPECT_EQ(m_Tap.Count(), nAfter);
    m_pPane.reset();
    EXPECT_TRUE(m_Sink.m_lstClips.empty());
}

} // namespace
