// Two camera panes previewing the test patterns, docked in a plain main window, for a look or
// a screenshot under Xvfb:
//   camera_demo [SECONDS]
// Ends after SECONDS (default 5). Sets PICTAVO_TEST_CAMERAS=2 unless it is set already.
#include "CCamPane.h"
#include "CCamPaneToolBar.h"
#include "CCapBase.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("PICTAVO_TEST_CAMERAS"))
        qputenv("PICTAVO_TEST_CAMERAS", "2");
    QApplication app(argc, argv);
    const int nSeconds = app.arguments().value(1, QStringLiteral("5")).toInt();

    auto pCap = std::make_unique<CCapBase>();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pictavo"));
    window.setCentralWidget(new QLabel(QStringLiteral("library window"), &window));
    window.statusBar()->showMessage(QStringLiteral("Ready"));

    std::vector<CCamPane*> lstPanes;
    QList<QDockWidget*> lstDocks;
    for (int nChan = 0; nChan < std::min(pCap->GetChanCount(), 2); ++nChan)
    {
        auto* pDock = new QDockWidget(pCap->GetChanName(nChan), &window);
        pDock->setObjectName(QStringLiteral("CamDock%1").arg(nChan));
        auto* pPane = new CCamPane(pDock);
        pPane->SetCapBase(pCap.get());
        pPane->SetChan(nChan);
        pPane->Create();
        pDock->setWidget(pPane);
        window.addDockWidget(Qt::LeftDockWidgetArea, pDock);
        pPane->OnCommand(ID_CAM_PREVIEW);
        lstPanes.push_back(pPane);
        lstDocks.append(pDock);
    }
    window.resize(1100, 800);
    if (lstDocks.size() == 2)
    {
        window.resizeDocks(lstDocks, {560, 560}, Qt::Horizontal);
        window.resizeDocks(lstDocks, {380, 380}, Qt::Vertical);
    }
    window.show();

    QTimer::singleShot(nSeconds * 1000, &app, &QApplication::quit);
    const int nResult = app.exec();
    // The main frame's order: panes shut down, the library, then the panes with the window.
    for (CCamPane* pPane : lstPanes)
        pPane->Shutdown();
    pCap.reset();
    return nResult;
}
