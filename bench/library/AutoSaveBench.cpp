// The save after each change with a library of 10,000 entries with 80 x 60 thumbnails: how
// long the user-interface thread is held (the snapshot, and the longest gap between the ticks
// of a 1 ms timer while the save runs), against a whole save on that thread as the exit save
// does it.
//
//   bench_library_autosave [--entries N]

#include "BenchLibrary.h"
#include "CAutoSave.h"
#include "CSetObj.h"
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int kRuns = 10;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int nEntries = 10000;
    if (argc == 3 && strcmp(argv[1], "--entries") == 0)
        nEntries = atoi(argv[2]);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString strPath = dir.filePath(QStringLiteral("pvOptions.dat"));
    CSetObj set;
    BuildLibrary(&set, nEntries);

    std::vector<double> vecWhole;
    // The peer figure: SaveSettings runs to its end on this thread, and the loop is over before
    // CAutoSave is created for the same path.
    for (int i = 0; i < 3; ++i)
    {
        QElapsedTimer timer;
        timer.start();
        if (!SaveSettings(strPath, &set))
            return 1;
        vecWhole.push_back(timer.nsecsElapsed() / 1e6);
    }

    CAutoSave autoSave(strPath, &set, std::chrono::milliseconds(0));
    QObject::connect(&autoSave, &CAutoSave::saveFailed,
                     [](const QString& strError)
                     { fprintf(stderr, "save failed: %s\n", qPrintable(strError)); });
    // Never reset between runs, so it ends as the worst gap of all ten saves.
    double dLongestGapMs = 0;
    std::vector<double> vecSaveMs;
    for (int i = 0; i < kRuns; ++i)
    {
        QElapsedTimer sinceTick;
        QElapsedTimer total;
        QTimer ticker;
        ticker.setInterval(1);
        // While the event loop is held the tick can't fire, so a hold shows up as a long gap: 12
        // ms of work on this thread gives a gap of at least 12 ms instead of about 1. The tick
        // also ends the run once no unsaved change is left.
        QObject::connect(&ticker, &QTimer::timeout,
                         [&]
                         {
                             dLongestGapMs =
                                 std::max(dLongestGapMs, sinceTick.nsecsElapsed() / 1e6);
                             sinceTick.restart();
                             if (!autoSave.HasUnsavedChanges())
                                 app.quit();
                         });
        // Renames the first folder, so each save has a real change to write. This needs a library
        // with at least one entry, as folders are made along with entries.
        set.m_pRootNode->m_lstNodes.GetAtIndex<CNodeObj>(0)->SetName(
            QStringLiteral("run %1").arg(i));
        total.start();
        // Started before MarkChanged, so that work done inside that call counts towards the first
        // gap.
        sinceTick.start();
        ticker.start();
        autoSave.MarkChanged();
        app.exec();
        // Includes the wait for the tick that saw the save finished, about 1 ms at most when the
        // loop is free.
        vecSaveMs.push_back(total.nsecsElapsed() / 1e6);
    }
    const double dSnapshotMs =
        std::chrono::duration<double, std::milli>(autoSave.GetLongestSnapshot()).count();
    printf("entries                       %d (80 x 60 thumbnails)\n", nEntries);
    printf("whole save on the UI thread   %.1f ms (median of 3; what the exit save costs)\n",
           Median(vecWhole));
    printf("autosave snapshot             %.1f ms longest of %d (UI thread)\n", dSnapshotMs, kRuns);
    printf("autosave longest UI gap       %.1f ms (between 1 ms timer ticks, %d saves)\n",
           dLongestGapMs, kRuns);
    printf("autosave until on disk        %.1f ms median (worker)\n", Median(vecSaveMs));
    // Exit code 2 means a hold of 50 ms or more, which a calling script can tell from 1, a failed
    // setup or save.
    return dSnapshotMs < 50 && dLongestGapMs < 50 ? 0 : 2;
}
