#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CVideoEngine;

// Opens a video file, with its index pass over the whole file, on a thread of its own, so that
// the window never waits for it. The engine it opens is the shared one of that file: once it
// reports ready, CVideoEngine::Open (and so CFileInfo::SetFileName) of the same path returns
// at once. Destroying the opener, or Cancel, stops the pass and joins the thread; no callback
// runs after that.
class CVideoOpener
{
public:
    struct SCallbacks
    {
        // Share of the file indexed, 0..1. Called on the opener's thread.
        std::function<void(double dShare)> fnProgress;
        // Once, on the opener's thread, unless cancelled first: the engine (which the opener
        // also keeps until it is destroyed), or null and the reason.
        std::function<void(std::shared_ptr<CVideoEngine> pEngine, const QString& strError)> fnDone;
    };

    CVideoOpener(const QString& strPath, SCallbacks callbacks);
    ~CVideoOpener();
    CVideoOpener(const CVideoOpener&) = delete;
    CVideoOpener& operator=(const CVideoOpener&) = delete;

    // True once fnDone has returned, waiting at most tTimeout for it. Called on the thread
    // that owns the opener (not from its callbacks), as are Cancel and the destructor.
    bool WaitDone(std::chrono::milliseconds tTimeout);
    void Cancel();

private:
    std::shared_ptr<CVideoEngine> m_pEngine;
    std::mutex m_mutex;
    std::condition_variable m_cvDone;
    bool m_bDone = false;
    std::jthread m_thread; // last: it stops and joins before the members it uses go
};
