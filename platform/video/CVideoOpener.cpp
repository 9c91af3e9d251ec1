/*
 * Runs one engine open on a worker thread and hands the result to the callbacks. The stop token
 * reaches the open through its control block, so Cancel can interrupt it, and the mutex guards
 * only the done flag that WaitDone sleeps on.
 */
#include "CVideoOpener.h"

#include "CVideoEngine.h"

CVideoOpener::CVideoOpener(const QString& strPath, SCallbacks callbacks)
    : m_thread(
          [this, strPath, callbacks = std::move(callbacks)](std::stop_token stop)
          {
              const CVideoEngine::SOpenControl control{callbacks.fnProgress, stop};
              QString strError;
              std::shared_ptr<CVideoEngine> pEngine =
                  CVideoEngine::Open(strPath, &strError, CVideoEngine::EShare::Shared, &control);
              // A stopped open ends without fnDone and leaves m_bDone false, so a later WaitDone
              // runs out its timeout.
              if (stop.stop_requested())
                  return;
              m_pEngine = pEngine;
              if (callbacks.fnDone)
                  callbacks.fnDone(std::move(pEngine), strError);
              std::lock_guard lock(m_mutex);
              m_bDone = true;
              m_cvDone.notify_all();
          })
{
}

CVideoOpener::~CVideoOpener()
{
    Cancel();
}

bool CVideoOpener::WaitDone(std::chrono::milliseconds tTimeout)
{
    std::unique_lock lock(m_mutex);
    return m_cvDone.wait_for(lock, tTimeout, [this] { return m_bDone; });
}

void CVideoOpener::Cancel()
{
    if (m_thread.joinable())
    {
        m_thread.request_stop();
        m_thread.join();
    }
}
