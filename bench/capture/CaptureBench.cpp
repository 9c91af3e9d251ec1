// CPU time per frame of running test-pattern channels (callback that copies nothing) against
// the ffmpeg command line reading and converting the same stream to BGR24. Each figure is the
// median of five alternating runs, so that the load of a shared machine hits both alike.
// Usage: capture_bench [frames per channel, default 150]

#include "CCapBase.h"
#include "TestCameras.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
double ProcessCpuSec()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double ChildrenCpuSec()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec * 1e-6;
}

int CountFrame(int, const unsigned char*, int, int, int, void* pUser)
{
    ++*static_cast<std::atomic<int>*>(pUser);
    return 0;
}

// CPU seconds per frame of nChannels channels at the given size, nFrames each.
double LensoraPerFrame(int nChannels, const QString& strSize, int nFrames)
{
    const auto pCap = MakeCapBase(nChannels);
    CCapBase& cap = *pCap;
    const int nFirst = cap.GetChanCount() - nChannels;
    std::vector<std::atomic<int>> lstCounts(nChannels);
    for (int i = 0; i < nChannels; ++i)
    {
        ChooseFormat(cap, nFirst + i, strSize);
        cap.SetChanCallBack(nFirst + i, &CountFrame, &lstCounts[i]);
    }
    const double dStart = ProcessCpuSec();
    for (int i = 0; i < nChannels; ++i)
        cap.PlayChan(nFirst + i);
    for (auto& nCount : lstCounts)
        while (nCount < nFrames)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < nChannels; ++i)
        cap.StopChan(nFirst + i);
    int nTotal = 0;
    for (auto& nCount : lstCounts)
        nTotal += nCount;
    return (ProcessCpuSec() - dStart) / nTotal;
}

// CPU seconds per frame of `ffmpeg -f lavfi -i testsrc2=... -pix_fmt bgr24 -f null -`.
double FfmpegPerFrame(int nWidth, int nHeight, int nFrames)
{
    const std::string strGraph = "testsrc2=size=" + std::to_string(nWidth) + "x" +
                                 std::to_string(nHeight) + ":rate=30,format=yuyv422";
    const std::string strFrames = std::to_string(nFrames);
    const double dStart = ChildrenCpuSec();
    const pid_t pid = fork();
    if (pid == 0)
    {
        execlp("ffmpeg", "ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", strGraph.c_str(),
               "-frames:v", strFrames.c_str(), "-pix_fmt", "bgr24", "-f", "null", "-",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return -1;
    return (ChildrenCpuSec() - dStart) / nFrames;
}

constexpr int s_nRounds = 5;

double Median(std::vector<double> lstValues)
{
    std::sort(lstValues.begin(), lstValues.end());
    return lstValues[lstValues.size() / 2];
}

// Medians of Lensora's and the command line's CPU seconds per frame, runs alternating.
std::pair<double, double> Compare(int nChannels, int nWidth, int nHeight, int nFrames)
{
    const QString strSize = QStringLiteral("%1 x %2").arg(nWidth).arg(nHeight);
    std::vector<double> lstOurs;
    std::vector<double> lstCli;
    for (int i = 0; i < s_nRounds; ++i)
    {
        lstOurs.push_back(LensoraPerFrame(nChannels, strSize, nFrames));
        lstCli.push_back(FfmpegPerFrame(nWidth, nHeight, nFrames));
    }
    return {Median(lstOurs), Median(lstCli)};
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int nFrames = argc > 1 ? std::max(30, std::atoi(argv[1])) : 150;

    const auto [dOne, dOneCli] = Compare(1, 1280, 720, nFrames);
    std::printf("1280x720, 1 channel : lensora %.3f ms CPU/frame, ffmpeg CLI %.3f ms CPU/frame "
                "(ratio %.2f)\n",
                dOne * 1e3, dOneCli * 1e3, dOne / dOneCli);

    const auto [dFour, dFourCli] = Compare(4, 640, 480, nFrames);
    std::printf("640x480, 4 channels : lensora %.3f ms CPU/frame (%.1f%% of one core at 4 x 30 "
                "fps), ffmpeg CLI %.3f ms CPU/frame\n",
                dFour * 1e3, dFour * 120 * 100, dFourCli * 1e3);
    return 0;
}
