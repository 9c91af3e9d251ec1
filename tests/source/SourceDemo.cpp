// Shows the source pane docked in a plain main window, for a look or a screenshot under Xvfb:
//   source_demo VIDEO [FRAME] [SECONDS]
// Opens VIDEO, plays it briefly, then pauses on FRAME (default 0). Ends after SECONDS
// (default 5).
#include "CClipObj.h"
#include "CSourceDlg.h"
#include "CSourcePane.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList lstArgs = app.arguments();
    if (lstArgs.size() < 2)
    {
        std::fprintf(stderr, "usage: source_demo VIDEO [FRAME] [SECONDS]\n");
        return 2;
    }
    const quint32 nFrame = lstArgs.value(2, QStringLiteral("0")).toUInt();
    const int nSeconds = lstArgs.value(3, QStringLiteral("5")).toInt();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pictavo"));
    auto* pPane = new CSourcePane(QStringLiteral("Soure Pane"), &window);
    window.addDockWidget(Qt::LeftDockWidgetArea, pPane);
    window.setCentralWidget(new QLabel(QStringLiteral("library window"), &window));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1000, 700);
    window.resizeDocks({pPane}, {520}, Qt::Horizontal);
    window.show();

    CSourceDlg* pDlg = pPane->GetSourceDlg();
    pDlg->OpenChosenFile(lstArgs[1]);
    pDlg->Play();
    QTimer::singleShot(800, &window,
                       [pDlg, nFrame]
                       {
                           pDlg->Pause();
                           CClipObj clip;
                           clip.m_strSource = pDlg->GetFileInfo().GetFileName();
                           clip.m_nFrame = nFrame;
                           pDlg->GoToClip(&clip);
                       });
    QTimer::singleShot(nSeconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
