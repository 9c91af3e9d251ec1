/*
 * Passes frames from one producer to worker threads through a bounded queue. Push blocks at the
 * limit; Work takes jobs in order, saves and frees them. Finish closes the queue, lets the workers
 * drain it and joins them. One mutex guards the jobs and both flags.
 */
#include "CSaveQueue.h"

extern "C"
{
#include <libavutil/frame.h>
}

CSaveQueue::CSaveQueue(int nThreads, std::function<bool(const AVFrame*, quint32)> fnSave)
    : m_fnSave(std::move(fnSave)), m_nLimit(size_t(std::max(nThreads, 1)) * 2)
{
    for (int i = 0; i < std::max(nThreads, 1); ++i)
        m_vecThreads.emplace_back(&CSaveQueue::Work, this);
}

CSaveQueue::~CSaveQueue()
{
    Finish();
}

void CSaveQueue::Push(AVFrame* pFrame, quint32 nFrame)
{
    std::unique_lock lock(m_mutex);
    m_cvChanged.wait(lock, [this] { return m_queJobs.size() < m_nLimit; });
    m_queJobs.push_back({pFrame, nFrame});
    // Producer and workers wait on the same condition variable, so notify_one could wake the wrong
    // side.
    m_cvChanged.notify_all();
}

bool CSaveQueue::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_bClosed = true;
        m_cvChanged.notify_all();
    }
    // Joined without the lock, which the workers need to drain the queue.
    for (std::thread& thread : m_vecThreads)
    {
        if (thread.joinable())
            thread.join();
    }
    std::lock_guard lock(m_mutex);
    return m_bAllOk;
}

void CSaveQueue::Work()
{
    for (;;)
    {
        SJob job{};
        {
            std::unique_lock lock(m_mutex);
            m_cvChanged.wait(lock, [this] { return m_bClosed || !m_queJobs.empty(); });
            if (m_queJobs.empty())
                return; // closed and drained
            job = m_queJobs.front();
            m_queJobs.pop_front();
            m_cvChanged.notify_all();
        }
        // Runs unlocked, so the threads save in parallel.
        const bool bOk = m_fnSave(job.pFrame, job.nFrame);
        av_frame_free(&job.pFrame);
        if (!bOk)
        {
            std::lock_guard lock(m_mutex);
            m_bAllOk = false;
        }
    }
}
