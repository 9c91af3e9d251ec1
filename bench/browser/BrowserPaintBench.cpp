// Time per full repaint of the thumbnail view's visible area, for a folder of 10 entries and
// one of 10,000, at the top and scrolled deep into the folder. The two sizes should cost
// about the same: the view paints only the cells it shows.
#include "CClipObj.h"
#include "CNodeObj.h"
#include "CPictavoView.h"
#include "CSetObj.h"
#include "CSystemInfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int kRepaints = 100;

void FillRoot(int nCount, const QString& strPath)
{
    CNodeObj* pRoot = g_SetObj.m_pRootNode;
    pRoot->m_lstClips.DeleteAll();
    const int nBytes = 40 + 80 * 60 * 3;
    for (int i = 0; i < nCount; ++i)
    {
        auto* pClip = new CClipObj;
        pClip->SetName(QStringLiteral("Grab_%1").arg(i));
        pClip->SetPath(strPath);
        auto* pBlock = new quint8[nBytes];
        for (int j = 0; j < nBytes; ++j)
            pBlock[j] = quint8((i * 7 + j) & 0xFF);
        pClip->SetThumb(pBlock, 80, 60);
        pRoot->m_lstClips.AddTail(pClip);
    }
}

// The machine is shared with builds: each figure is the best of kBatches batches.
constexpr int kBatches = 5;

// Microseconds per synchronous repaint of the whole viewport at scroll position nPos.
double TimeRepaint(CPictavoView& view, int nPos)
{
    view.verticalScrollBar()->setValue(nPos);
    view.viewport()->repaint();
    double dBest = 1e18;
    for (int b = 0; b < kBatches; ++b)
    {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRepaints; ++i)
            view.viewport()->repaint();
        dBest = std::min(dBest, double(timer.nsecsElapsed()) / 1000.0 / kRepaints);
    }
    return dBest;
}

// Microseconds per one-row scroll step and repaint, cycling over the first nSteps rows.
double TimeScroll(CPictavoView& view, int nSteps)
{
    QScrollBar* pBar = view.verticalScrollBar();
    double dBest = 1e18;
    for (int b = 0; b < kBatches; ++b)
    {
        pBar->setValue(0);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRepaints; ++i)
        {
            pBar->setValue((i % nSteps) * CPictavoView::RowHeight);
            view.viewport()->repaint();
        }
        dBest = std::min(dBest, double(timer.nsecsElapsed()) / 1000.0 / kRepaints);
    }
    return dBest;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString strPath = QDir(g_ExtSysInfo.GetDataPath()).filePath("bench_cell.png");
    QImage image(160, 120, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    image.save(strPath);

    CPictavoView view;
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();

    std::printf("thumbnail view %dx%d, best of %d batches of %d repaints\n",
                view.viewport()->width(), view.viewport()->height(), kBatches, kRepaints);
    // 100 entries: the smallest folder here that scrolls, the peer for the scrolling figure.
    double dTop10 = 0;
    double dScroll100 = 0;
    for (int nCount : {10, 100, 10000})
    {
        FillRoot(nCount, strPath);
        view.ShowFolder(g_SetObj.m_pRootNode);
        const int nDeep = view.verticalScrollBar()->maximum() / 2;
        const double dTop = TimeRepaint(view, 0);
        const double dDeep = TimeRepaint(view, nDeep);
        const int nRows = std::max(1, view.GetTotalRows() - view.GetVisibleRows());
        const double dScroll = TimeScroll(view, std::min(nRows, 10));
        const int nShown = std::min(nCount, view.GetColumns() * (view.GetVisibleRows() + 1));
        if (nCount == 10)
            dTop10 = dTop;
        if (nCount == 100)
            dScroll100 = dScroll;
        std::printf("%6d entries: repaint at top %7.1f us (%5.1f us per cell shown), at "
                    "position %6d %7.1f us, one-row scroll + repaint %7.1f us\n",
                    nCount, dTop, dTop / nShown, nDeep, dDeep, dScroll);
        QElapsedTimer selectTimer;
        selectTimer.start();
        view.SelectAll();
        view.DeselectAll();
        const double dSelectMs = double(selectTimer.nsecsElapsed()) / 1e6;
        QElapsedTimer showTimer;
        showTimer.start();
        view.ShowFolder(g_SetObj.m_pRootNode);
        const double dShowMs = double(showTimer.nsecsElapsed()) / 1e6;
        std::printf("%6d entries: Select All + deselect %7.2f ms, ShowFolder (with the file "
                    "check) %7.2f ms\n",
                    nCount, dSelectMs, dShowMs);
        if (nCount == 10000)
            std::printf("10,000 vs 10 entries, repaint at top: x%.2f (the view shows %d cells "
                        "instead of 10); 10,000 vs 100 entries, scrolling: x%.2f\n",
                        dTop / dTop10, nShown, dScroll / dScroll100);
    }
    g_SetObj.m_pRootNode->m_lstClips.DeleteAll();
    QFile::remove(strPath);
    return 0;
}
