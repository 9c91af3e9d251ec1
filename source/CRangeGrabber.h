#pragma once

#include "CClipSink.h"
#include "CGrabStore.h"
#include "SFrameRate.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CClipObj;
class CVideoEngine;

// Grabs many frames of one video file into the library, as Grab Image grabs one: the same grab
// store (names, types, thumbnails, the sink's folder), the frames as the player shows them. A
// worker thread decodes with an engine of its own on the file (so the player stays free),
// helpers encode and write several frames at once (a second engine decodes the later groups of
// a sparse range), and the entries reach the sink in frame order. Cancel stops at the frame being
// written; what was filed stays filed.
//
// Threads: construct, Start, Cancel, Wait and destroy on the user-interface thread; the signals
// come on it too. The sink is called there only.
class CRangeGrabber : public QObject, private CClipSink
{
    Q_OBJECT

public:
    struct SJob
    {
        QString strVideo;
        std::vector<quint32> vecFrames; // ascending, each once
        CGrabStore::STarget target;
    };

    // pSink: where the entries go; not owned, must outlive the grab (see Wait).
    CRangeGrabber(SJob job, CClipSink* pSink, QObject* pParent = nullptr);
    // Cancel, then Wait.
    ~CRangeGrabber() override;

    void Start();
    // Asks the grab to stop; Finished follows once the frames being written are filed.
    void Cancel();
    bool IsCancelled() const;
    // Blocks until the worker has ended, delivering the grab store's hand-over to qApp
    // meanwhile (so a frame being filed never waits on this thread); every entry written is
    // filed before it returns. Finished is not emitted from here.
    void Wait();

    int GetTotal() const { return int(m_job.vecFrames.size()); }

signals:
    // nDone of nTotal frames settled (written and filed, or failed).
    void Progress(int nDone, int nTotal);
    // The grab has ended: nFiled entries; strError says why frames are missing (empty when
    // none is, also after Cancel).
    void Finished(int nFiled, bool bCancelled, const QString& strError);

private:
    // A frame decoded and converted, waiting for a helper to write it.
    struct SPrepared;

    enum class EDeliver
    {
        InOrder,   // up to the first frame not settled yet
        Remaining, // the grab is over: frames never written are passed by
    };

    void WorkerMain();
    // Worker threads: decodes frames nFrom to nTo (indices into the job) for the helpers.
    void Decode(CVideoEngine& engine, size_t nFrom, size_t nTo, int nHelpers);
    // Helper thread: writes prepared frames at nWidth x nHeight until none is left.
    void EncoderMain(SFrameRate rate, int nWidth, int nHeight);
    // Any thread: frame nFrame is settled; pClip is its entry or null.
    void Settle(quint32 nFrame, CClipObj* pClip);
    // User-interface thread: hands the settled frames on, in frame order.
    void Deliver(EDeliver eDeliver);
    void OnWorkerEnded();
    void Fail(const QString& strReason);

    // CClipSink, for the grab store (user-interface thread).
    void OnAddClip(CClipObj* pClip) override;
    void OnGrabFailed(const QString& strReason) override;

    const SJob m_job;
    CClipSink* const m_pSink;
    std::thread m_worker;

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bCancel = false;
    bool m_bWorkerEnded = false;
    bool m_bFinishReported = false;
    std::deque<std::unique_ptr<SPrepared>> m_dqPrepared;
    bool m_bNoMoreFrames = false;
    std::map<quint32, CClipObj*> m_mapSettled; // settled, not yet delivered; null: no entry
    size_t m_nSettled = 0;
    QString m_strError; // the first reason a frame is missing

    // User-interface thread.
    size_t m_nDelivered = 0;
    int m_nFiled = 0;
    int m_nReported = 0; // settled frames last told by Progress
};
