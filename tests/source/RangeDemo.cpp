// Pictures of Grab Range and of deinterlacing for a look or the notes; runs offscreen:
//   range_demo VIDEO INTERLACED_VIDEO OUT_DIR
// Writes OUT_DIR/range_dialog.png (the dialog over VIDEO at frame 100), range_progress.png (the
// window with a range grab of VIDEO running, progress and Cancel in the status bar) and
// deinterlace.png (frame 7 of INTERLACED_VIDEO woven, as Off grabs it, beside the same frame
// as Auto grabs it; their top-left quarters, enlarged twice).
#include "CClipObj.h"
#include "CClipSink.h"
#include "CDeinterlacer.h"
#include "CFileInfo.h"
#include "CRangeGrab.h"
#include "CRangeGrabDlg.h"
#include "CRangePlan.h"
#include "CSetObj.h"
#include "CSourceDlg.h"
#include "CSourcePane.h"
#include "CVideoEngine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cstdio>

namespace
{
// Takes ownership of each clip handed over and deletes it at once; the demo needs the grab to run,
// not its results.
class CDropSink : public CClipSink
{
public:
    void OnAddClip(CClipObj* pClip) override { delete pClip; }
    void OnGrabFailed(const QString&) override {}
};

// Runs the event loop for about nMs milliseconds so that timers, painting and queued calls get
// their turn. Each pass is capped at 10 ms, which keeps the overrun small; with 0 no events are
// handled.
void Pump(int nMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < nMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList lstArgs = app.arguments();
    // The list includes the program name, so three arguments make four entries.
    if (lstArgs.size() < 4)
    {
        std::fprintf(stderr, "usage: range_demo VIDEO INTERLACED_VIDEO OUT_DIR\n");
        return 2;
    }
    const QDir out(lstArgs[3]);
    // Grabbed images go to a temporary directory, removed with this object, and not to OUT_DIR.
    // The settings are global and have to be in place before the grab starts.
    QTemporaryDir images;
    g_SetObj.m_strImageDir = images.path();
    g_SetObj.m_nImageType = 2;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pictavo"));
    // QMainWindow creates its status bar on the first call, so the unused result still leaves one
    // in the window.
    window.statusBar();
    auto* pPane = new CSourcePane(QStringLiteral("Source Pane"), &window);
    window.addDockWidget(Qt::LeftDockWidgetArea, pPane);
    window.setCentralWidget(new QWidget(&window));
    CDropSink sink;
    pPane->SetClipSink(&sink);
    window.resize(760, 560);
    window.show();
    window.resizeDocks({pPane}, {740}, Qt::Horizontal);
    CSourceDlg& player = *pPane->GetSourceDlg();
    player.OpenChosenFile(lstArgs[1]);
    if (!player.IsVideoLoaded())
        return 1;
    CClipObj at100;
    at100.m_strSource = lstArgs[1];
    at100.m_nFrame = 100;
    player.GoToClip(&at100);
    // Leaves time for the jump to frame 100 to be carried out and painted before GetCurFrame() is
    // read below.
    Pump(500);

    // A second engine on the same file, opened just for the frame count and rate that the dialog
    // and the range need.
    const std::shared_ptr<CVideoEngine> pEngine = CVideoEngine::Open(lstArgs[1]);
    CRangeGrabDlg dlg(quint32(pEngine->GetFrameCount()), player.GetCurFrame(),
                      pEngine->GetFrameRate(), &window);
    dlg.m_pByFrames->setChecked(true);
    dlg.m_pEveryFrames->setValue(5);
    // Shown without exec(), which would block here until someone closed the dialog.
    dlg.show();
    Pump(200);
    dlg.grab().save(out.filePath(QStringLiteral("range_dialog.png")));
    dlg.hide();

    CRangeGrab& range = *pPane->GetRangeGrab();
    // Start() returns with the grab still under way, and the loop below pumps events while it
    // proceeds. The loop also ends when the grab does, so a short video cannot hang it; with a
    // maximum of 300 it stops at 100.
    range.Start(CRangePlan::EveryFrames(100, quint32(pEngine->GetFrameCount() - 1), 1));
    // Caught about a third of the way.
    while (range.IsRunning() &&
           range.GetProgressBar()->value() < range.GetProgressBar()->maximum() / 3)
        Pump(5);
    window.grab().save(out.filePath(QStringLiteral("range_progress.png")));
    range.Stop();

    CFileInfo interlaced;
    if (!interlaced.SetFileName(lstArgs[2]))
        return 1;
    int nWidth = 0;
    int nHeight = 0;
    interlaced.GetVideoSize(nWidth, nHeight);
    const double dSec = interlaced.FrameToSec(7);
    // The mode is set on the class, not on the file object, so it has to be switched before each
    // GetBitmap(). Both grabs use the same dSec and thus show the same frame.
    CDeinterlacer::SetMode(EDeinterlace::Off);
    const QRect rcQuarter(0, 0, nWidth / 2, nHeight / 2);
    const QImage woven = interlaced.GetBitmap(dSec, nWidth, nHeight).copy(rcQuarter);
    CDeinterlacer::SetMode(EDeinterlace::Auto);
    const QImage whole = interlaced.GetBitmap(dSec, nWidth, nHeight).copy(rcQuarter);
    // Halved only now, since both grabs above needed the full size; from here on these are the
    // quarter's dimensions.
    nWidth /= 2;
    nHeight /= 2;
    const int nScale = 2;
    // Two enlarged quarters side by side with a 10 pixel gap, under a 24 pixel caption strip: a
    // 720x576 video gives quarters of 360x288 and a picture of 1450x600.
    QImage side(2 * nWidth * nScale + 10, nHeight * nScale + 24, QImage::Format_RGB32);
    side.fill(Qt::white);
    QPainter painter(&side);
    // The painter has no smooth scaling hint, so pixels are simply doubled and the comb lines of
    // the woven fields stay sharp.
    painter.drawImage(QRect(0, 24, nWidth * nScale, nHeight * nScale), woven);
    painter.drawImage(QRect(nWidth * nScale + 10, 24, nWidth * nScale, nHeight * nScale), whole);
    painter.drawText(QRect(0, 0, nWidth * nScale, 22), Qt::AlignCenter,
                     QStringLiteral("Off: both fields woven"));
    painter.drawText(QRect(nWidth * nScale + 10, 0, nWidth * nScale, 22), Qt::AlignCenter,
                     QStringLiteral("Auto: deinterlaced (bwdif)"));
    // Ends the painting explicitly, so that the image is complete and no longer in use when it is
    // saved.
    painter.end();
    side.save(out.filePath(QStringLiteral("deinterlace.png")));
    return 0;
}
