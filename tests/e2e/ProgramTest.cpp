// The program as a user runs it, through theApp: a video grab and a camera grab filed into the
// selected folder, both previewed, and both there again at the next start; a camera grab in
// flight when the window closes is saved too.
#include "CCamDlg.h"
#include "CCamPane.h"
#include "CCamPaneToolBar.h"
#include "CChildFrame.h"
#include "CClipObj.h"
#include "CEditDlg.h"
#include "CEditPane.h"
#include "CLibraryNotifier.h"
#include "CNodeTreeView.h"
#include "CPictavoView.h"
#include "CRangeGrab.h"
#include "CSourceDlg.h"
#include "CSourcePane.h"
#include "CSourcePaneToolBar.h"
#include "E2eFixture.h"
#include "FfmpegRun.h"
#include "Resource.h"
#include "SettingsFile.h"
#include "SourceFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStatusBar>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <numeric>

namespace
{
constexpr int kFillerClips = 120; // enough entries that the new ones lie below the first screen

// The picture the player shows now, as its video widget paints it.
QImage PlayerPicture(CSourceDlg* pDlg)
{
    for (QWidget* pWidget : pDlg->GetPictureArea()->findChildren<QWidget*>())
    {
        if (pWidget->inherits("CVideoWidget") && pWidget->isVisible())
            return pWidget->grab().toImage();
    }
    return {};
}

// The index of the 160 x 120 test video's frame that the player shows, fitted and centred.
int PlayerFrame(CSourceDlg* pDlg)
{
    const QImage image = PlayerPicture(pDlg);
    if (image.isNull())
        return -1;
    const QSize size = QSize(160, 120).scaled(image.size(), Qt::KeepAspectRatio);
    const QRect rcVideo(
        QPoint((image.width() - size.width()) / 2, (image.height() - size.height()) / 2), size);
    return ReadFrameIndex(image, rcVideo);
}

// What the preview viewer shows inside its image rectangle.
QImage PreviewPicture(CEditDlg* pDlg)
{
    return pDlg->viewport()->grab().toImage().copy(pDlg->GetImageRect());
}

// The file decoded by the ffmpeg command line (an independent decoder).
QImage FfmpegDecode(const QString& strPath, int nWidth, int nHeight)
{
    const std::optional<QByteArray> raw =
        FfmpegOutput({"-i", strPath, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!raw || raw->size() != qsizetype(nWidth) * nHeight * 3)
        return {};
    return QImage(reinterpret_cast<const uchar*>(raw->constData()), nWidth, nHeight, nWidth * 3,
                  QImage::Format_RGB888)
        .copy();
}

// A picture with clearly coloured pixels (the test pattern); the indexed video is grey.
bool HasColour(const QImage& image)
{
    int nColoured = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
        {
            const QColor c = image.pixelColor(x, y);
            nColoured += c.hsvSaturation() > 128 && c.value() > 64;
        }
    return nColoured > 20;
}

CChildFrame* ActiveLibraryWindow(CMainFrame* pFrame)
{
    QMdiSubWindow* pWindow = pFrame->GetActiveLibraryWindow();
    return pWindow ? qobject_cast<CChildFrame*>(pWindow->widget()) : nullptr;
}

CNodeObj* FolderNamed(const QString& strName)
{
    for (int i = 0; i < g_SetObj.m_pRootNode->m_lstNodes.GetCount(); ++i)
    {
        auto* pFolder = g_SetObj.m_pRootNode->m_lstNodes.GetAtIndex<CNodeObj>(i);
        if (pFolder->GetName() == strName)
            return pFolder;
    }
    return nullptr;
}

CClipObj* ClipAt(const CNodeObj* pFolder, int nIndex)
{
    return pFolder->m_lstClips.GetAtIndex<CClipObj>(nIndex);
}

// Entries whose files exist, so the thumbnail view keeps them.
void AddFillerClips(CNodeObj* pFolder)
{
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    for (int i = 0; i < kFillerClips; ++i)
    {
        auto* pClip = new CClipObj;
        pClip->SetName(QStringLiteral("filler_%1").arg(i));
        const QString strPath = g_SetObj.m_strImageDir + QStringLiteral("/filler_%1.png").arg(i);
        ASSERT_TRUE(image.save(strPath));
        pClip->SetPath(strPath);
        pClip->m_nSourceType = 1;
        CLibraryNotifier::Instance().AddClip(pFolder, pClip);
    }
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo")).clear();
        QFile::remove(SettingsFilePath());
        CMessageBox::SetHandler([this](const QString& strText, CMessageBox::EIcon)
                                { m_lstMessages << strText; });
    }
    void TearDown() override
    {
        if (theApp.GetMainWnd())
            Exit();
        CMessageBox::SetHandler(nullptr);
        EXPECT_TRUE(m_lstMessages.isEmpty()) << qPrintable(m_lstMessages.join(QLatin1Char('\n')));
    }

    // A start of the program as from the desktop, with a fresh process's empty library.
    CMainFrame* Start()
    {
        g_SetObj.m_pRootNode->m_lstClips.DeleteAll();
        g_SetObj.m_pRootNode->m_lstNodes.DeleteAll();
        EXPECT_TRUE(theApp.InitInstance({QStringLiteral("pictavo")}));
        CMainFrame* pFrame = theApp.GetMainWnd();
        EXPECT_NE(pFrame, nullptr);
        // Wider than the offscreen screen, so the source pane has room for its picture.
        pFrame->showNormal();
        pFrame->resize(1400, 900);
        QApplication::processEvents();
        return pFrame;
    }

    // Closes the main window as the user would, then the rest of the shutdown.
    void Exit()
    {
        CMainFrame* pFrame = theApp.GetMainWnd();
        pFrame->close();
        EXPECT_FALSE(pFrame->isVisible());
        theApp.ExitInstance(0);
    }

    QStringList m_lstMessages;
};
} // namespace

TEST_F(ProgramTest, VideoAndCameraGrabsAreFiledPreviewedAndThereAfterARestart)
{
    const QString strVideo = MediaDir() + QStringLiteral("/walk.avi");
    ASSERT_TRUE(MakeIndexedVideo(strVideo, {.nFrames = 300}));
    SetTestCameras(2);
    CMainFrame* pFrame = Start();
    ASSERT_EQ(pFrame->GetCamPaneCount(), 2);
    g_SetObj.m_nImageType = 2; // PNG: lossless, so a grab can be matched to its frame

    // The folder the grabs go to, selected in the library window, already holding entries.
    CChildFrame* pLibrary = ActiveLibraryWindow(pFrame);
    ASSERT_NE(pLibrary, nullptr);
    CNodeObj* pFolder =
        CLibraryNotifier::Instance().AddFolder(g_SetObj.m_pRootNode, QStringLiteral("Grabs"));
    AddFillerClips(pFolder);
    pLibrary->GetTree()->setCurrentItem(pLibrary->GetTree()->FindItem(pFolder));
    CPictavoView* pView = pLibrary->GetView();
    ASSERT_EQ(pView->GetFolder(), pFolder);
    ASSERT_EQ(pView->GetClipCount(), kFillerClips);
    EXPECT_EQ(pView->GetScrollPos(), 0);

    // Video: open, step to frame 250 one second at a time, grab.
    CSourcePane* pSource = pFrame->GetSourcePane();
    CSourceDlg* pPlayer = pSource->GetSourceDlg();
    pSource->raise();
    pPlayer->OpenChosenFile(strVideo);
    ASSERT_TRUE(pPlayer->IsVideoLoaded());
    for (int i = 0; i < 10; ++i)
        pSource->OnCommand(ID_SOURCE_NEXTSEC);
    ASSERT_EQ(pPlayer->GetCurFrame(), 250u);
    ASSERT_TRUE(WaitFor([&] { return PlayerFrame(pPlayer) == 250; }));
    pSource->OnCommand(ID_SOURCE_GRAB);
    ASSERT_EQ(pFolder->m_lstClips.GetCount(), kFillerClips + 1);

    // Camera: start "Test Pattern 1", grab; the grab thread hands the entry over.
    CCamPane* pCamera = pFrame->GetCamPane(0);
    ASSERT_EQ(pFrame->GetPane(PaneId::CameraFirst)->windowTitle(),
              QStringLiteral("Test Pattern 1"));
    pCamera->OnCommand(ID_CAM_PREVIEW);
    pCamera->OnCommand(ID_CAM_GRAB);
    ASSERT_TRUE(WaitFor([&] { return pFolder->m_lstClips.GetCount() == kFillerClips + 2; }));

    CClipObj* pVideoClip = ClipAt(pFolder, kFillerClips);
    CClipObj* pCameraClip = ClipAt(pFolder, kFillerClips + 1);
    EXPECT_EQ(pVideoClip->m_nSourceType, 0);
    EXPECT_EQ(pVideoClip->m_nFrame, 250u);
    EXPECT_EQ(pVideoClip->m_strSource, strVideo);
    EXPECT_EQ(pVideoClip->m_strName, QStringLiteral("walk_250"));
    EXPECT_EQ(ReadFrameIndex(FfmpegDecode(pVideoClip->m_strPath, 160, 120)), 250);
    EXPECT_EQ(pCameraClip->m_nSourceType, 1);
    EXPECT_EQ(pCameraClip->m_strName, QStringLiteral("Test Pattern 1_1"));
    EXPECT_TRUE(HasColour(FfmpegDecode(pCameraClip->m_strPath, 640, 480)));
    // The newest entry is the selected one, scrolled into view.
    EXPECT_FALSE(pVideoClip->m_bSelected);
    EXPECT_TRUE(pCameraClip->m_bSelected);
    EXPECT_EQ(pView->GetFocus(), kFillerClips + 1);
    EXPECT_GT(pView->GetScrollPos(), 0);
    EXPECT_TRUE(pView->viewport()->rect().contains(pView->GetItemRect(kFillerClips + 1)));

    // Preview of the video entry: the source tab in front, the player at the grabbed frame.
    QDockWidget* pLastCamera = pFrame->GetPane(PaneId::CameraFirst + 1);
    pSource->OnCommand(ID_SOURCE_HEAD);
    ASSERT_TRUE(WaitFor([&] { return PlayerFrame(pPlayer) == 0; }));
    pLastCamera->raise();
    QApplication::processEvents();
    ASSERT_EQ(CurrentTab(TabBarOf(pFrame, pSource)), QStringLiteral("Test Pattern 2"));
    pView->SelectItem(kFillerClips, true);
    pLibrary->OnPreview();
    EXPECT_EQ(CurrentTab(TabBarOf(pFrame, pSource)), QStringLiteral("Soure Pane"));
    EXPECT_EQ(pPlayer->GetCurFrame(), 250u);
    EXPECT_TRUE(WaitFor([&] { return PlayerFrame(pPlayer) == 250; }));
    CEditDlg* pViewer = pFrame->GetEditPane()->GetEditDlg();
    ASSERT_TRUE(pViewer->HasClip());
    EXPECT_EQ(ReadFrameIndex(PreviewPicture(pViewer)), 250);

    // Preview of the camera entry: the source pane is left as it is.
    pSource->OnCommand(ID_SOURCE_NEXTSEC);
    ASSERT_EQ(pPlayer->GetCurFrame(), 275u);
    pLastCamera->raise();
    QApplication::processEvents();
    pView->SelectItem(kFillerClips + 1, true);
    pLibrary->OnPreview();
    EXPECT_EQ(CurrentTab(TabBarOf(pFrame, pSource)), QStringLiteral("Test Pattern 2"));
    EXPECT_EQ(pPlayer->GetCurFrame(), 275u);
    EXPECT_TRUE(HasColour(PreviewPicture(pViewer)));

    Exit();

    // The next start: both entries in their folder, with thumbnails and files.
    pFrame = Start();
    pFolder = FolderNamed(QStringLiteral("Grabs"));
    ASSERT_NE(pFolder, nullptr);
    ASSERT_EQ(pFolder->m_lstClips.GetCount(), kFillerClips + 2);
    const QString names[] = {QStringLiteral("walk_250"), QStringLiteral("Test Pattern 1_1")};
    for (int i = 0; i < 2; ++i)
    {
        const CClipObj* pClip = ClipAt(pFolder, kFillerClips + i);
        EXPECT_EQ(pClip->m_strName, names[i]);
        EXPECT_NE(pClip->m_pThumb, nullptr);
        EXPECT_EQ(pClip->m_nThumbWidth, 80);
        EXPECT_EQ(pClip->m_nThumbHeight, 60);
        EXPECT_TRUE(QFileInfo(pClip->m_strPath).isFile());
    }
    EXPECT_EQ(ClipAt(pFolder, kFillerClips)->m_nFrame, 250u);
}

// The grab lands in the folder selected in the library window, which is still open while
// capture stops.
TEST_F(ProgramTest, CameraGrabInFlightWhenTheWindowClosesIsSaved)
{
    SetTestCameras(1);
    CMainFrame* pFrame = Start();
    ASSERT_EQ(pFrame->GetCamPaneCount(), 1);
    CChildFrame* pLibrary = ActiveLibraryWindow(pFrame);
    ASSERT_NE(pLibrary, nullptr);
    CNodeObj* pFolder =
        CLibraryNotifier::Instance().AddFolder(g_SetObj.m_pRootNode, QStringLiteral("Grabs"));
    pLibrary->GetTree()->setCurrentItem(pLibrary->GetTree()->FindItem(pFolder));
    CCamPane* pCamera = pFrame->GetCamPane(0);
    CCamDlg* pDlg = pCamera->GetCamDlg();
    pCamera->OnCommand(ID_CAM_PREVIEW);
    pCamera->OnCommand(ID_CAM_GRAB);
    // Without running events: once the grab thread writes the grab, it can only end by
    // handing the entry to this thread, which the close below must let happen.
    const QDeadlineTimer deadline(30000);
    while (!pDlg->IsGrabbing() && !deadline.hasExpired())
        QThread::msleep(1);
    ASSERT_FALSE(deadline.hasExpired());
    Exit();

    CSetObj saved;
    ASSERT_TRUE(LoadSettings(SettingsFilePath(), &saved));
    EXPECT_EQ(saved.m_pRootNode->m_lstClips.GetCount(), 0);
    ASSERT_EQ(saved.m_pRootNode->m_lstNodes.GetCount(), 1);
    const auto* pSaved = saved.m_pRootNode->m_lstNodes.GetAtIndex<CNodeObj>(0);
    EXPECT_EQ(pSaved->GetName(), QStringLiteral("Grabs"));
    ASSERT_EQ(pSaved->m_lstClips.GetCount(), 1);
    const auto* pClip = pSaved->m_lstClips.GetAtIndex<CClipObj>(0);
    // The number goes on after the grabs earlier cases left in the image folder.
    EXPECT_TRUE(pClip->m_strName.startsWith(QStringLiteral("Test Pattern 1_")))
        << pClip->m_strName.toStdString();
    EXPECT_TRUE(QFileInfo(pClip->m_strPath).isFile());
}

TEST_F(ProgramTest, RangeGrabRunningWhenTheWindowClosesIsSavedInOrder)
{
    const QString strVideo = MediaDir() + QStringLiteral("/ranged.avi");
    ASSERT_TRUE(MakeIndexedVideo(strVideo, {.nFrames = 300}));
    SetTestCameras(0);
    CMainFrame* pFrame = Start();
    g_SetObj.m_nImageType = 2;
    CChildFrame* pLibrary = ActiveLibraryWindow(pFrame);
    ASSERT_NE(pLibrary, nullptr);
    CNodeObj* pFolder =
        CLibraryNotifier::Instance().AddFolder(g_SetObj.m_pRootNode, QStringLiteral("Range"));
    pLibrary->GetTree()->setCurrentItem(pLibrary->GetTree()->FindItem(pFolder));
    CSourcePane* pSource = pFrame->GetSourcePane();
    pSource->GetSourceDlg()->OpenChosenFile(strVideo);
    ASSERT_TRUE(pSource->GetSourceDlg()->IsVideoLoaded());
    std::vector<quint32> vecAll(300);
    std::iota(vecAll.begin(), vecAll.end(), 0u);
    CRangeGrab* pRange = pSource->GetRangeGrab();
    ASSERT_TRUE(pRange->Start(vecAll));
    // The progress is in the main window's status bar; a few are filed, then the window closes.
    EXPECT_EQ(pRange->GetProgressWidget()->parentWidget(), pFrame->statusBar());
    ASSERT_TRUE(WaitFor([&] { return pFolder->m_lstClips.GetCount() >= 3; }));
    Exit();

    CSetObj saved;
    ASSERT_TRUE(LoadSettings(SettingsFilePath(), &saved));
    ASSERT_EQ(saved.m_pRootNode->m_lstNodes.GetCount(), 1);
    const auto* pSaved = saved.m_pRootNode->m_lstNodes.GetAtIndex<CNodeObj>(0);
    const int nSaved = pSaved->m_lstClips.GetCount();
    EXPECT_GE(nSaved, 3);
    // Every image written has its entry, saved in frame order.
    const QStringList lstFiles =
        QDir(g_SetObj.m_strImageDir).entryList({QStringLiteral("ranged_*.png")}, QDir::Files);
    EXPECT_EQ(lstFiles.size(), nSaved);
    for (int i = 0; i < nSaved; ++i)
    {
        const auto* pClip = pSaved->m_lstClips.GetAtIndex<CClipObj>(i);
        EXPECT_TRUE(QFileInfo(pClip->m_strPath).isFile());
        EXPECT_EQ(pClip->m_strSource, strVideo);
        if (i > 0)
            EXPECT_GT(pClip->m_nFrame, pSaved->m_lstClips.GetAtIndex<CClipObj>(i - 1)->m_nFrame);
    }
}

// Killed a few seconds after two grabs (the program of a child process, in the same data
// folder): the grabs are in the file, and there at the next start, though nothing saved at
// exit. The child's camera numbering went on from the earlier grab's file.
TEST_F(ProgramTest, GrabsSurviveKill9)
{
    if (qEnvironmentVariableIsSet("PICTAVO_GRAB_AND_WAIT"))
        GTEST_SKIP() << "the child's own case";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PICTAVO_GRAB_AND_WAIT"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ProgramChild.GrabTwiceAndWait")});
    ASSERT_TRUE(child.waitForStarted(30000));
    QByteArray out;
    const QDeadlineTimer deadline(120000);
    while (!out.contains("GRABBED") && !deadline.hasExpired() && child.state() == QProcess::Running)
        if (child.waitForReadyRead(1000))
            out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("GRABBED")) << out.toStdString();
    // The autosave follows a change within seconds; poll for it, then kill.
    CSetObj saved;
    const auto Grabs = [&saved]
    {
        CNodeObj* pFolder = saved.m_pRootNode->m_lstNodes.GetAtIndex<CNodeObj>(0);
        return pFolder ? pFolder->m_lstClips.GetCount() : 0;
    };
    const QDeadlineTimer saveDeadline(30000);
    while (!(LoadSettings(SettingsFilePath(), &saved) && Grabs() == 2) &&
           !saveDeadline.hasExpired())
        QThread::msleep(200);
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    CMainFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    CNodeObj* pFolder = FolderNamed(QStringLiteral("Kept"));
    ASSERT_NE(pFolder, nullptr);
    ASSERT_EQ(pFolder->m_lstClips.GetCount(), 2);
    EXPECT_EQ(ClipAt(pFolder, 0)->m_strName, QStringLiteral("Test Pattern 1_2"));
    EXPECT_EQ(ClipAt(pFolder, 1)->m_strName, QStringLiteral("Test Pattern 1_3"));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(QFileInfo(ClipAt(pFolder, i)->m_strPath).isFile());
        EXPECT_NE(ClipAt(pFolder, i)->m_pThumb, nullptr);
    }
}

// Run only as the child of GrabsSurviveKill9: grabs twice into a new folder, says so on
// standard output, and runs until it is killed.
TEST(ProgramChild, GrabTwiceAndWait)
{
    if (!qEnvironmentVariableIsSet("PICTAVO_GRAB_AND_WAIT"))
        GTEST_SKIP() << "run by GrabsSurviveKill9";
    QFile::remove(SettingsFilePath());
    const QString strImageDir = g_SetObj.m_strImageDir;
    QDir(strImageDir).removeRecursively();
    QDir().mkpath(strImageDir);
    {
        QFile earlier(strImageDir + QStringLiteral("/Test Pattern 1_1.png"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier session's grab");
    }
    SetTestCameras(1);
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("pictavo")}));
    CMainFrame* pFrame = theApp.GetMainWnd();
    ASSERT_NE(pFrame, nullptr);
    QApplication::processEvents();
    CChildFrame* pLibrary = ActiveLibraryWindow(pFrame);
    ASSERT_NE(pLibrary, nullptr);
    CNodeObj* pFolder =
        CLibraryNotifier::Instance().AddFolder(g_SetObj.m_pRootNode, QStringLiteral("Kept"));
    pLibrary->GetTree()->setCurrentItem(pLibrary->GetTree()->FindItem(pFolder));
    CCamPane* pCamera = pFrame->GetCamPane(0);
    pCamera->OnCommand(ID_CAM_PREVIEW);
    for (int i = 1; i <= 2; ++i)
    {
        pCamera->OnCommand(ID_CAM_GRAB);
        ASSERT_TRUE(WaitFor([&] { return pFolder->m_lstClips.GetCount() == i; }));
    }
    std::printf("GRABBED\n");
    std::fflush(stdout);
    WaitFor([] { return false; }, 600000);
}
