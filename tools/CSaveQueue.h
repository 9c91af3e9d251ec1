#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct AVFrame;

// Converts and writes decoded frames on a fixed set of threads while the decoder goes on; each
// thread keeps its own scaler (CFrameScaler), so a stream format is set up once per thread.
// At most two frames a thread wait, which bounds the memory. Push and Finish are called on the
// decoding thread; fnSave runs on the queue's threads.
class CSaveQueue
{
public:
    // fnSave converts and writes one frame (it does not free it); false when it failed.
    CSaveQueue(int nThreads, std::function<bool(const AVFrame*, quint32 nFrame)> fnSave);
    ~CSaveQueue();
    CSaveQueue(const CSaveQueue&) = delete;
    CSaveQueue& operator=(const CSaveQueue&) = delete;

    // Takes over the reference pFrame; waits while the queue is full.
    void Push(AVFrame* pFrame, quint32 nFrame);
    // Waits until every frame pushed is written and ends the threads; true when all succeeded.
    bool Finish();

private:
    struct SJob
    {
        AVFrame* pFrame;
        quint32 nFrame;
    };
    void Work();

    std::function<bool(const AVFrame*, quint32)> m_fnSave;
    size_t m_nLimit;
    std::mutex m_mutex;
    std::condition_variable m_cvChanged;
    std::deque<SJob> m_queJobs;
    bool m_bClosed = false;
    bool m_bAllOk = true;
    std::vector<std::thread> m_vecThreads; // last: started once the rest exists
};
