// Save and load of a library of 10,000 entries with 80 x 60 thumbnails: time and peak memory
// against the file's size, with a plain read of the same file as the peer. Each load runs in a
// fresh process so its peak resident size is its own.
//
//   bench_library_settings [--entries N]

#include "BenchLibrary.h"
#include "CSetObj.h"
#include "SettingsFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kRuns = 3;

// "VmRSS" or "VmHWM" of this process in KiB.
long StatusKiB(const char* pszField)
{
    FILE* pFile = fopen("/proc/self/status", "r");
    if (!pFile)
        return -1;
    char szLine[256];
    long nKiB = -1;
    const size_t nLen = strlen(pszField);
    while (fgets(szLine, sizeof szLine, pFile))
        if (strncmp(szLine, pszField, nLen) == 0 && szLine[nLen] == ':')
            nKiB = atol(szLine + nLen + 1);
    fclose(pFile);
    return nKiB;
}

// Child mode: one load (or one plain read) of strPath; prints "ms peak-growth-KiB".
int RunChild(const char* pszMode, const QString& strPath)
{
    const long nBefore = StatusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    long nItems = 0;
    if (strcmp(pszMode, "--load") == 0)
    {
        auto* pSet = new CSetObj;
        if (!LoadSettings(strPath, pSet))
            return 1;
        for (POSITION pos = pSet->m_pRootNode->m_lstNodes.GetHeadPosition(); pos;)
            nItems += pSet->m_pRootNode->m_lstNodes.GetNextAs<CNodeObj>(pos)->m_lstClips.GetCount();
        const double dMs = timer.nsecsElapsed() / 1e6;
        printf("%.2f %ld %ld\n", dMs, StatusKiB("VmHWM") - nBefore, nItems);
        fflush(stdout);
        _exit(0); // the figures are taken; tearing down the tree is not part of the load
    }
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    nItems = bytes.size();
    printf("%.2f %ld %ld\n", timer.nsecsElapsed() / 1e6, StatusKiB("VmHWM") - nBefore, nItems);
    return 0;
}

struct Figures
{
    double dMs = 0;
    long nPeakKiB = 0;
    long nItems = 0;
};

// Runs this program in child mode kRuns times; the median time and the largest peak.
bool Measure(const char* pszMode, const QString& strPath, Figures* pFigures)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const QByteArray path = QFile::encodeName(strPath);
        const pid_t pid = fork();
        if (pid == 0)
        {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            execl("/proc/self/exe", "bench_library_settings", pszMode, path.constData(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char szOut[128] = {};
        const ssize_t nRead = read(fds[0], szOut, sizeof szOut - 1);
        close(fds[0]);
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        Figures run;
        if (nRead <= 0 || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0 ||
            sscanf(szOut, "%lf %ld %ld", &run.dMs, &run.nPeakKiB, &run.nItems) != 3)
            return false;
        times.push_back(run.dMs);
        pFigures->nPeakKiB = std::max(pFigures->nPeakKiB, run.nPeakKiB);
        pFigures->nItems = run.nItems;
    }
    std::sort(times.begin(), times.end());
    pFigures->dMs = times[times.size() / 2];
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (strcmp(argv[1], "--load") == 0 || strcmp(argv[1], "--read") == 0))
        return RunChild(argv[1], QFile::decodeName(argv[2]));
    int nEntries = 10000;
    if (argc == 3 && strcmp(argv[1], "--entries") == 0)
        nEntries = atoi(argv[2]);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString strPath = dir.filePath(QStringLiteral("pvOptions.dat"));
    {
        CSetObj set;
        BuildLibrary(&set, nEntries);
        std::vector<double> times;
        for (int i = 0; i < kRuns; ++i)
        {
            QElapsedTimer timer;
            timer.start();
            if (!SaveSettings(strPath, &set))
            {
                fprintf(stderr, "save failed\n");
                return 1;
            }
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        printf("entries             %d (80 x 60 thumbnails, %d folders)\n", nEntries,
               (nEntries + 99) / 100);
        printf("file size           %.1f MiB\n", QFileInfo(strPath).size() / 1048576.0);
        printf("save                %.1f ms (median of %d, includes fsync and rename)\n",
               times[times.size() / 2], kRuns);
    }
    Figures load, read;
    if (!Measure("--load", strPath, &load) || !Measure("--read", strPath, &read))
    {
        fprintf(stderr, "load failed\n");
        return 1;
    }
    const double dFileMiB = QFileInfo(strPath).size() / 1048576.0;
    printf("load                %.1f ms, %ld entries, peak memory growth %.1f MiB (%.2f x file)\n",
           load.dMs, load.nItems, load.nPeakKiB / 1024.0, load.nPeakKiB / 1024.0 / dFileMiB);
    printf("peer: plain read    %.1f ms, peak memory growth %.1f MiB (%.2f x file)\n", read.dMs,
           read.nPeakKiB / 1024.0, read.nPeakKiB / 1024.0 / dFileMiB);
    return 0;
}
