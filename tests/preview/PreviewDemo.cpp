// Shows the preview pane in a dock, as the main window does, for a look or a screenshot
// under Xvfb:  preview_demo IMAGE [fit|original|zoom] [SECONDS]
// "original" also scrolls one page up and one left; "zoom" zooms in five times from the
// fit. The program ends by itself after SECONDS (default 5).
#include "CClipObj.h"
#include "CEditDlg.h"
#include "CEditPane.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList lstArgs = app.arguments();
    if (lstArgs.size() < 2)
    {
        std::fprintf(stderr, "usage: preview_demo IMAGE [fit|original|zoom] [SECONDS]\n");
        return 2;
    }
    const QString strMode = lstArgs.value(2, QStringLiteral("fit"));
    const int nSeconds = lstArgs.value(3, QStringLiteral("5")).toInt();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pictavo"));
    auto* pDock = new QDockWidget(QStringLiteral("Preview Pane"), &window);
    pDock->setObjectName(QStringLiteral("PreviewPane"));
    auto* pPane = new CEditPane(pDock);
    pDock->setWidget(pPane);
    window.addDockWidget(Qt::TopDockWidgetArea, pDock);
    window.setCentralWidget(new QLabel(QStringLiteral("library window"), &window));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1000, 700);
    window.resizeDocks({pDock}, {560}, Qt::Vertical);
    window.show();

    CClipObj clip;
    clip.SetPath(lstArgs[1]);
    QTimer::singleShot(
        300, &window,
        [&]
        {
            pPane->ShowClip(&clip);
            CEditDlg* pDlg = pPane->GetEditDlg();
            if (strMode == QLatin1String("original"))
            {
                pDlg->OnOriginalSize();
                QApplication::processEvents();
                pDlg->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
                pDlg->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
            }
            else if (strMode == QLatin1String("zoom"))
                for (int i = 0; i < 5; ++i)
                    pDlg->OnZoomIn();
            pDlg->setFocus();
        });
    QTimer::singleShot(nSeconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
