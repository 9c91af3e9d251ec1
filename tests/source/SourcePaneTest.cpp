/*
 * These tests drive a source pane docked in a real main window and read the outcome back from its
 * player dialog: current frame, rate, file name, enabled commands. Every test starts from a fresh
 * frame and pane with no video. Commands arrive by toolbar action, key, command id, drop event or
 * direct dialog call, so the routes can be compared by their effect. The videos come from the
 * shared fixture, which generates each file once and reuses it, so tests must not alter them.
 * State that settles through the event loop is polled with WaitFor.
 */
#include "SourceFixture.h"

#include "CDSGraph.h"
#include "CSourceDlg.h"
#include "CSourcePane.h"
#include "CSourcePaneToolBar.h"
#include "CVideoWidget.h"

#include <QAction>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include <memory>

namespace
{
class SourcePaneTest : public ::testing::Test
{
protected:
    // The window has to be active before a test body runs, because QApplication::focusWidget()
    // reports only the active window's focus and the focus and key tests rely on it. A failed
    // assertion here makes gtest skip the body.
    void SetUp() override
    {
        // Comes first: Qt allows no widget to be built before the QApplication exists.
        TestApp();
        m_pFrame = std::make_unique<QMainWindow>();
        m_pFrame->resize(900, 700);
        m_pPane = new CSourcePane(QStringLiteral("Soure Pane"), m_pFrame.get());
        m_pFrame->addDockWidget(Qt::LeftDockWidgetArea, m_pPane);
        m_pFrame->statusBar();
        m_pFrame->show();
        m_pFrame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame.get()));
    }

    CSourceDlg& Dlg() { return *m_pPane->GetSourceDlg(); }
    QAction* Action(int nId) { return m_pPane->GetToolBar()->GetAction(nId); }

    // The ids of the enabled commands, in ascending order.
    std::vector<int> Enabled()
    {
        // Brings the actions up to date first; without it the list could show the state before the
        // last command.
        m_pPane->UpdateCommandUI();
        std::vector<int> lst;
        for (const int nId : m_pPane->GetToolBar()->GetCommandIds())
            if (Action(nId)->isEnabled())
                lst.push_back(nId);
        std::sort(lst.begin(), lst.end());
        return lst;
    }

    // Opens a fixture video through the same entry a chosen file takes and expects it to be loaded
    // on return, with no event loop run in between. The assertions return from this helper only,
    // not from the calling test.
    void Open(const QString& strPath)
    {
        ASSERT_FALSE(strPath.isEmpty()) << "fixture video missing";
        Dlg().OpenChosenFile(strPath);
        ASSERT_TRUE(Dlg().IsVideoLoaded());
    }

    std::unique_ptr<QMainWindow> m_pFrame;
    CSourcePane* m_pPane = nullptr; // owned by the frame
};

// Enabled whenever a video is loaded, wherever it stands; without a video these are off too, and
// only ID_SOURCE_OPEN remains.
constexpr int kAlways[] = {ID_SOURCE_RATE, ID_SOURCE_RATEUP, ID_SOURCE_RATEDOWN, ID_SOURCE_GRAB,
                           ID_SOURCE_GRABRANGE};

std::vector<int> Sorted(std::vector<int> lst)
{
    std::sort(lst.begin(), lst.end());
    return lst;
}

// Builds the full expected list for a loaded video from the position-dependent ids alone. Four ids
// give 4 + 5 + 1 = 10 entries. Sorting matters because vectors compare element by element and
// Enabled() is ascending; duplicates are kept, so an id already in kAlways would break the match.
std::vector<int> With(std::initializer_list<int> lstIds)
{
    std::vector<int> lst(lstIds);
    lst.insert(lst.end(), std::begin(kAlways), std::end(kAlways));
    lst.push_back(ID_SOURCE_OPEN);
    return Sorted(lst);
}
} // namespace

// The ids are written as numbers rather than constants, so renumbering a command fails here.
TEST_F(SourcePaneTest, ToolbarHoldsTheFourteenButtonsInOrderThenGrabRange)
{
    struct SButton
    {
        int nId;
        const char* pszTip;
        const char* pszStatus;
    };
    // 0: a separator.
    const SButton buttons[] = {
        {32773, "Open", "Open Video Files"},
        {0, nullptr, nullptr},
        {32772, "Play", "Play the clip"},
        {32775, "Pause", "Pause"},
        {32774, "Stop", "Stop"},
        {0, nullptr, nullptr},
        {32776, "Head", "Head"},
        {32777, "PreSec", "Previous Second"},
        {32778, "Previous Frame", "Previous Frame"},
        {32779, "Next Frame", "Next Frame"},
        {32780, "Next Second", "Next Second"},
        {32781, "Tail", "Tail"},
        {0, nullptr, nullptr},
        {32784, "Rate", "Rate"},
        {32782, "Rateup", "Rateup"},
        {32783, "Ratedown", "Ratedown"},
        {0, nullptr, nullptr},
        {32785, "Grab Image", "Grab Image"},
        {32820, "Grab Range...", "Grab a range of frames, every N frames or every T seconds"},
    };
    const QList<QAction*> lstActions = m_pPane->GetToolBar()->actions();
    // Stops the test on a wrong count, since the loop below indexes the actions by table position:
    // 15 buttons and 4 separators.
    ASSERT_EQ(lstActions.size(), qsizetype(std::size(buttons)));
    for (size_t i = 0; i < std::size(buttons); ++i)
    {
        const QAction* pAction = lstActions[qsizetype(i)];
        if (buttons[i].nId == 0)
        {
            EXPECT_TRUE(pAction->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(pAction->data().toInt(), buttons[i].nId) << i;
        EXPECT_EQ(pAction->toolTip(), QString::fromLatin1(buttons[i].pszTip)) << i;
        EXPECT_EQ(pAction->statusTip(), QString::fromLatin1(buttons[i].pszStatus)) << i;
        EXPECT_FALSE(pAction->icon().pixmap(16, 16).isNull()) << i;
    }
    // The prompt reaches the main window's status bar.
    Action(ID_SOURCE_OPEN)->showStatusText(m_pPane->GetToolBar());
    EXPECT_EQ(m_pFrame->statusBar()->currentMessage(), QStringLiteral("Open Video Files"));
}

// Backward commands need a frame before the current one and forward commands a frame after it;
// Pause and Stop need running playback.
TEST_F(SourcePaneTest, EnableRulesFollowTheVideoAndItsPosition)
{
    EXPECT_EQ(Enabled(), std::vector<int>{ID_SOURCE_OPEN});
    EXPECT_TRUE(WaitFor([&] { return !Dlg().GetSlider()->isEnabled(); }));

    Open(Clip100());
    EXPECT_EQ(Enabled(),
              With({ID_SOURCE_PLAY, ID_SOURCE_NEXTFRAME, ID_SOURCE_NEXTSEC, ID_SOURCE_TAIL}));
    // At frame 1 Previous Second is already enabled, though less than a second lies behind.
    Dlg().NextFrame();
    EXPECT_EQ(Enabled(), With({ID_SOURCE_PLAY, ID_SOURCE_HEAD, ID_SOURCE_PRESEC, ID_SOURCE_PREFRAME,
                               ID_SOURCE_NEXTFRAME, ID_SOURCE_NEXTSEC, ID_SOURCE_TAIL}));
    // Frame 99 is the last one: the forward commands go off, but Play stays on.
    Dlg().Tail();
    EXPECT_EQ(Enabled(),
              With({ID_SOURCE_PLAY, ID_SOURCE_HEAD, ID_SOURCE_PRESEC, ID_SOURCE_PREFRAME}));

    // Playback starts from the head, leaving 100 frames, or 4 seconds at 25 frames per second, so
    // it does not run out during the checks.
    Dlg().Head();
    for (const int nLeave : {ID_SOURCE_STOP, ID_SOURCE_PAUSE})
    {
        m_pPane->OnCommand(ID_SOURCE_PLAY);
        // Only Play, Pause and Stop are counted, as the other ids may depend on how far playback
        // has got.
        const std::vector<int> lstPlaying = Enabled();
        EXPECT_EQ(std::count(lstPlaying.begin(), lstPlaying.end(), ID_SOURCE_PLAY), 0);
        EXPECT_EQ(std::count(lstPlaying.begin(), lstPlaying.end(), ID_SOURCE_PAUSE), 1);
        EXPECT_EQ(std::count(lstPlaying.begin(), lstPlaying.end(), ID_SOURCE_STOP), 1);
        m_pPane->OnCommand(nLeave);
        const std::vector<int> lstStopped = Enabled();
        EXPECT_EQ(std::count(lstStopped.begin(), lstStopped.end(), ID_SOURCE_PLAY), 1) << nLeave;
        EXPECT_EQ(std::count(lstStopped.begin(), lstStopped.end(), ID_SOURCE_PAUSE), 0) << nLeave;
        EXPECT_EQ(std::count(lstStopped.begin(), lstStopped.end(), ID_SOURCE_STOP), 0) << nLeave;
    }
}

TEST_F(SourcePaneTest, ButtonsRunTheirOperations)
{
    Open(Clip100());
    struct SCase
    {
        int nId;
        quint32 nExpected;
    };
    // Each case starts where the one before ended: 0 + 25 = 25, then 26, 25, 25 - 25 = 0, the last
    // frame 99, and back to 0. A second is 25 frames in the fixture videos.
    const SCase cases[] = {
        {ID_SOURCE_NEXTSEC, 25}, {ID_SOURCE_NEXTFRAME, 26}, {ID_SOURCE_PREFRAME, 25},
        {ID_SOURCE_PRESEC, 0},   {ID_SOURCE_TAIL, 99},      {ID_SOURCE_HEAD, 0},
    };
    for (const SCase& c : cases)
    {
        Action(c.nId)->trigger();
        EXPECT_EQ(Dlg().GetCurFrame(), c.nExpected) << c.nId;
    }
    Action(ID_SOURCE_RATEUP)->trigger();
    EXPECT_DOUBLE_EQ(Dlg().GetRate(), 1.1);
    Action(ID_SOURCE_RATEDOWN)->trigger();
    // Stepping up and down again may leave a rounding error, hence the tolerance; the Rate button
    // sets exactly 1.0, so that check is strict.
    EXPECT_NEAR(Dlg().GetRate(), 1.0, 1e-12);
    Action(ID_SOURCE_RATEUP)->trigger();
    Action(ID_SOURCE_RATE)->trigger();
    EXPECT_EQ(Dlg().GetRate(), 1.0);

    QString strAsked;
    // Stands in for the file dialog, which would otherwise wait for a user. The empty path it
    // returns means nothing was chosen.
    Dlg().SetFileChooser(
        [&](const QString& strExt, const QList<SVideoFileFilter>&)
        {
            strAsked = strExt;
            return QString();
        });
    Action(ID_SOURCE_OPEN)->trigger();
    EXPECT_FALSE(strAsked.isEmpty());
}

TEST_F(SourcePaneTest, KeysPlayStepAndJumpUnderTheSameRules)
{
    Open(Clip100());
    m_pPane->setFocus();
    // Focus given to the pane is passed on to the dialog, which has to hold it before keys are
    // sent.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &Dlg(); }));
    struct SCase
    {
        Qt::Key eKey;
        quint32 nExpected;
    };
    // The cases form one chain. PageDown moves 1 to 26 and PageUp 25 to 0; at 99 both Right and
    // PageDown leave the frame alone, as their commands are disabled there.
    const SCase cases[] = {
        {Qt::Key_Left, 0}, // disabled at frame 0
        {Qt::Key_Right, 1}, {Qt::Key_PageDown, 26}, {Qt::Key_Left, 25},     {Qt::Key_PageUp, 0},
        {Qt::Key_End, 99},  {Qt::Key_Right, 99},    {Qt::Key_PageDown, 99}, {Qt::Key_Home, 0},
    };
    for (const SCase& c : cases)
    {
        QTest::keyClick(&Dlg(), c.eKey);
        EXPECT_EQ(Dlg().GetCurFrame(), c.nExpected) << c.eKey;
    }
    QTest::keyClick(&Dlg(), Qt::Key_Space);
    EXPECT_TRUE(Dlg().IsPlaying());
    QTest::keyClick(&Dlg(), Qt::Key_Space);
    EXPECT_FALSE(Dlg().IsPlaying());
}

TEST_F(SourcePaneTest, ToolbarOnTopDialogBelowAndFocusGoesToThePlayer)
{
    for (const QSize& size : {QSize(420, 360), QSize(300, 200)})
    {
        m_pFrame->resizeDocks({m_pPane}, {size.width()}, Qt::Horizontal);
        // Lets the dock layout take its new width before the geometry is read.
        QCoreApplication::processEvents();
        const QWidget* pClient = m_pPane->widget();
        const int nBar = m_pPane->GetToolBar()->sizeHint().height();
        EXPECT_EQ(m_pPane->GetToolBar()->geometry(), QRect(0, 0, pClient->width(), nBar));
        // The dialog gets exactly what the bar leaves: full width, starting at the bar's preferred
        // height, with no gap or overlap.
        EXPECT_EQ(Dlg().geometry(), QRect(0, nBar, pClient->width(), pClient->height() - nBar));
    }
    // Drops the focus first, so the wait proves that focusing the pane hands it to the dialog
    // again.
    Dlg().clearFocus();
    m_pPane->setFocus();
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &Dlg(); }));
}

TEST_F(SourcePaneTest, VideoStaysInThePictureAreaWhenThePaneMoves)
{
    Open(Clip100());
    CVideoWidget* pVideo = Dlg().GetGraph()->GetVideoWidget();
    // The video widget must be a visible child of the picture area and fill it from corner to
    // corner. Floating turns the pane into a window of its own and docking puts it back, so this
    // is polled after each move.
    const auto fnInside = [&]
    {
        const QWidget* pPicture = Dlg().GetPictureArea();
        return pVideo->parentWidget() == pPicture && pVideo->isVisible() &&
               pVideo->geometry() == QRect(QPoint(0, 0), pPicture->size());
    };
    EXPECT_TRUE(WaitFor(fnInside));
    m_pPane->setFloating(true);
    m_pPane->move(50, 60);
    m_pPane->resize(500, 400);
    EXPECT_TRUE(WaitFor(fnInside));
    m_pPane->move(120, 90);
    EXPECT_TRUE(WaitFor(fnInside));
    m_pPane->setFloating(false);
    m_pFrame->addDockWidget(Qt::RightDockWidgetArea, m_pPane);
    EXPECT_TRUE(WaitFor(fnInside));
}

TEST_F(SourcePaneTest, ADroppedVideoOpensOtherFilesAreLeftAlone)
{
    // Plays both halves of a drop. As in Qt's own delivery, the drop is sent only if the enter
    // event was accepted. sendEvent() returns after handling, so the local data outlives both
    // events.
    const auto fnDrop = [&](const QString& strPath)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(strPath)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(m_pPane, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pPane, &drop);
        return drop.isAccepted();
    };
    const QString strDocument = MediaDir() + QStringLiteral("/library.pvo");
    QFile file(strDocument);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(fnDrop(strDocument));
    EXPECT_FALSE(Dlg().IsVideoLoaded());

    Open(Clip10());
    // Moves off frame 0, so the check for frame 0 after the drop shows that the new video starts
    // at its head.
    Dlg().NextFrame();
    EXPECT_TRUE(fnDrop(Clip100()));
    EXPECT_EQ(Dlg().GetFileInfo().GetFileName(), Clip100());
    EXPECT_EQ(Dlg().GetCurFrame(), 0u);
    // The slider counts from 0, so 100 frames end at 99; the ten-frame clip would give 9.
    EXPECT_EQ(Dlg().GetSlider()->maximum(), 99);
    // The new containers are videos too.
    const QString strMkv = FixtureVideo(QStringLiteral("drop.mkv"), {.nFrames = 20});
    EXPECT_TRUE(fnDrop(strMkv));
    EXPECT_EQ(Dlg().GetFileInfo().GetFileName(), strMkv);
}

TEST_F(SourcePaneTest, BackColorReachesThePlayer)
{
    // The three low bytes differ, so swapped colour channels would show up as well as a lost
    // value.
    m_pPane->SetBackColor(0x00102030);
    EXPECT_EQ(Dlg().GetBackColor(), 0x00102030u);
    EXPECT_EQ(Dlg().GetTimecode()->GetBackColor(), 0x00102030u);
}

TEST_F(SourcePaneTest, AFileThatCannotBeOpenedIsReportedInTheStatusBar)
{
    Open(Clip100());
    // The file holds plain text under an .avi name, so it fails on its content; the message ends
    // with FFmpeg's own error text.
    Dlg().OpenChosenFile(TextFile());
    EXPECT_EQ(
        m_pFrame->statusBar()->currentMessage(),
        QStringLiteral("Cannot open %1: Invalid data found when processing input").arg(TextFile()));
    // A failed open leaves the video that was loaded before in place.
    EXPECT_EQ(Dlg().GetFileInfo().GetFileName(), Clip100());
}
