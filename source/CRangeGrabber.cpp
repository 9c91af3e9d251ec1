/*
 * Decodes a list of frames, encodes them on helper threads and hands the clips to a sink in list
 * order. WorkerMain starts the helpers and one or two decoders; Decode fills m_dqPrepared, and
 * EncoderMain empties it and gives the frames to the grab store with this object as the sink.
 * Written or failed, a frame then goes through Settle into m_mapSettled, from where Deliver passes
 * the clips on. m_mutex guards what the threads share and m_cv signals its changes. The normal end
 * is a queued OnWorkerEnded, which calls Wait and emits Finished.
 */
#include "CRangeGrabber.h"

#include "CClipObj.h"
#include "CDeinterlacer.h"
#include "CRangePlan.h"
#include "CVideoEngine.h"
#include "CVideoFrameSource.h"

extern "C"
{
#include <libavutil/frame.h>
}

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace
{
// How long Wait sleeps between deliveries of the grab store's hand-over.
constexpr std::chrono::milliseconds kHandOverSlice{10};

// One frame already decoded, handed to the grab store as Grab Image hands it the open file:
// the same picture and thumbnail conversions of the same frame. Helper thread only.
class CPreparedFrame : public CVideoFrameSource
{
public:
    CPreparedFrame(const QString& strVideo, const SFrameRate& rate, QImage image, quint8* pThumb)
        : m_strVideo(strVideo), m_Rate(rate), m_image(std::move(image)), m_pThumb(pThumb)
    {
    }
    ~CPreparedFrame() override { delete[] m_pThumb; }

    QString GetFileName() const override { return m_strVideo; }
    double FrameToSec(quint32 nFrame) const override { return m_Rate.FrameToSec(nFrame); }
    QImage GetBitmap(double, int, int) override { return m_image; }
    quint8* GetThumbnail(double, int nWidth, int nHeight, int* pnWidth, int* pnHeight) override
    {
        // Ownership passes to the caller at the first call; a second one gets null. The size
        // reported is the one asked for, so it must be the kThumbWidth by kThumbHeight that
        // EncoderMain converted to.
        quint8* pThumb = std::exchange(m_pThumb, nullptr);
        if (pThumb)
        {
            *pnWidth = nWidth;
            *pnHeight = nHeight;
        }
        return pThumb;
    }

private:
    QString m_strVideo;
    SFrameRate m_Rate;
    QImage m_image;
    quint8* m_pThumb;
};

bool OnUiThread()
{
    const QCoreApplication* pApp = QCoreApplication::instance();
    return !pApp || QThread::currentThread() == pApp->thread();
}
} // namespace

struct CRangeGrabber::SPrepared
{
    quint32 nFrame = 0;
    AVFrame* pFrame = nullptr; // null: the frame could not be decoded, for strReason
    QString strReason;
    ~SPrepared() { av_frame_free(&pFrame); }
};

CRangeGrabber::CRangeGrabber(SJob job, CClipSink* pSink, QObject* pParent)
    : QObject(pParent), m_job(std::move(job)), m_pSink(pSink)
{
}

CRangeGrabber::~CRangeGrabber()
{
    Cancel();
    Wait();
    for (auto& [nFrame, pClip] : m_mapSettled)
        delete pClip;
}

void CRangeGrabber::Start()
{
    // Runs once per object: Wait sets m_bFinishReported, so a later Start does nothing.
    if (!m_worker.joinable() && !m_bFinishReported)
        m_worker = std::thread([this] { WorkerMain(); });
}

void CRangeGrabber::Cancel()
{
    std::lock_guard lock(m_mutex);
    m_bCancel = true;
    // Frames not yet being written are dropped; they were never part of what is filed.
    m_dqPrepared.clear();
    m_cv.notify_all();
}

bool CRangeGrabber::IsCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_bCancel;
}

void CRangeGrabber::Wait()
{
    if (!m_worker.joinable())
        return;
    QCoreApplication* pApp = QCoreApplication::instance();
    std::unique_lock lock(m_mutex);
    while (!m_cv.wait_for(lock, kHandOverSlice, [this] { return m_bWorkerEnded; }))
    {
        // A helper can be waiting in the grab store for a call on this thread, so blocking without
        // running such calls would hang both. The lock is dropped meanwhile because a call may
        // reach Settle, which takes it.
        lock.unlock();
        if (pApp)
            QCoreApplication::sendPostedEvents(pApp, QEvent::MetaCall);
        lock.lock();
    }
    lock.unlock();
    m_worker.join();
    // Makes an OnWorkerEnded call that is still queued return without emitting Finished.
    m_bFinishReported = true;
    Deliver(EDeliver::Remaining);
}

void CRangeGrabber::WorkerMain()
{
    QString strError;
    const std::shared_ptr<CVideoEngine> pEngine =
        CVideoEngine::Open(m_job.strVideo, &strError, CVideoEngine::EShare::Private);
    if (!pEngine || pEngine->GetVideoStreamCount() <= 0)
        Fail(QStringLiteral("%1 cannot be opened: %2")
                 .arg(m_job.strVideo, strError.isEmpty() ? QStringLiteral("no video") : strError));
    else
    {
        // Encoding is the slow part of a grab: a few frames are written at once while the
        // next ones decode.
        const int nHelpers = std::clamp(QThread::idealThreadCount() - 2, 1, 8);
        // Two of the ideal threads are left for other work: 8 give 6 helpers, 2 give the minimum
        // of 1, and 16 stop at 8.
        std::vector<std::thread> vecHelpers;
        for (int i = 0; i < nHelpers; ++i)
            vecHelpers.emplace_back(&CRangeGrabber::EncoderMain, this, pEngine->GetFrameRate(),
                                    pEngine->GetWidth(), pEngine->GetHeight());
        // Frames of groups far apart are shared with a second engine of its own, which decodes
        // the later groups at the same time (decoding is the slow part of a sparse range).
        const size_t nSplit = CRangePlan::SplitPoint(pEngine->GetIndex(), m_job.vecFrames);
        // With 10 frames and nSplit 6, this thread decodes indices 0 to 5 and the second one 6 to
        // 9; an nSplit of 0 means no second thread.
        const size_t nEnd = m_job.vecFrames.size();
        std::thread later;
        if (nSplit > 0)
            later = std::thread(
                [this, nSplit, nEnd, nHelpers, nFrames = pEngine->GetFrameCount()]
                {
                    const std::shared_ptr<CVideoEngine> pOwn =
                        CVideoEngine::Open(m_job.strVideo, nullptr, CVideoEngine::EShare::Private);
                    // The split was worked out on the first engine's index, so a second opening
                    // with another frame count is not used. Its frames then stay unsettled, and
                    // Deliver passes them by at the end.
                    if (pOwn && pOwn->GetFrameCount() == nFrames)
                        Decode(*pOwn, nSplit, nEnd, nHelpers);
                    else
                        Fail(QStringLiteral("%1 cannot be opened again").arg(m_job.strVideo));
                });
        Decode(*pEngine, 0, nSplit > 0 ? nSplit : nEnd, nHelpers);
        if (later.joinable())
            later.join();
        {
            // Set after both decoders have ended: a helper that finds the deque empty quits at
            // this flag, and frames queued later could be left unwritten.
            std::lock_guard lock(m_mutex);
            m_bNoMoreFrames = true;
            m_cv.notify_all();
        }
        for (std::thread& helper : vecHelpers)
            helper.join();
    }
    {
        // The helpers are joined by now, so when Wait sees the flag no frame is still being
        // written.
        std::lock_guard lock(m_mutex);
        m_bWorkerEnded = true;
        m_cv.notify_all();
    }
    QMetaObject::invokeMethod(
        this, [this] { OnWorkerEnded(); }, Qt::QueuedConnection);
}

void CRangeGrabber::Decode(CVideoEngine& engine, size_t nFrom, size_t nTo, int nHelpers)
{
    for (size_t i = nFrom; i < nTo; ++i)
    {
        {
            // At most as many frames wait as there are helpers.
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this, nHelpers]
                      { return m_bCancel || int(m_dqPrepared.size()) < nHelpers; });
            if (m_bCancel)
                return;
        }
        auto pPrepared = std::make_unique<SPrepared>();
        pPrepared->nFrame = m_job.vecFrames[i];
        pPrepared->pFrame = CDeinterlacer::GetShownFrame(
            engine, int(pPrepared->nFrame), CVideoEngine::EKeep::Target, &pPrepared->strReason);
        std::lock_guard lock(m_mutex);
        // Cancel may have come while the frame was decoding and has emptied the deque; a frame
        // added now would still be written.
        if (m_bCancel)
            return;
        m_dqPrepared.push_back(std::move(pPrepared));
        m_cv.notify_all();
    }
}

void CRangeGrabber::EncoderMain(SFrameRate rate, int nWidth, int nHeight)
{
    for (;;)
    {
        std::unique_ptr<SPrepared> pPrepared;
        {
            std::unique_lock lock(m_mutex);
            // Cancel is not tested here: it empties the deque, the decoders return, and WorkerMain
            // then sets m_bNoMoreFrames.
            m_cv.wait(lock, [this] { return !m_dqPrepared.empty() || m_bNoMoreFrames; });
            if (m_dqPrepared.empty())
                return;
            pPrepared = std::move(m_dqPrepared.front());
            m_dqPrepared.pop_front();
            m_cv.notify_all();
        }
        const quint32 nFrame = pPrepared->nFrame;
        const AVFrame* pFrame = pPrepared->pFrame;
        if (!pFrame)
        {
            Fail(
                QStringLiteral("Frame %1 of %2 cannot be decoded").arg(nFrame).arg(m_job.strVideo));
            // Settled as null so that Deliver can step past it; otherwise the clips after it would
            // wait until the grab ends.
            Settle(nFrame, nullptr);
            continue;
        }
        // Grab Image's conversions of the frame: the picture at the video size, the thumbnail.
        QImage image = CVideoEngine::ToImage(pFrame, nWidth, nHeight, QImage::Format_RGB888);
        quint8* pThumb =
            CVideoEngine::ToThumbnail(pFrame, CGrabStore::kThumbWidth, CGrabStore::kThumbHeight);
        pPrepared.reset();
        CPreparedFrame source(m_job.strVideo, rate, std::move(image), pThumb);
        const CGrabStore::EGrabResult eResult =
            CGrabStore::GrabVideoFrame(&source, nFrame, nWidth, nHeight, m_job.target, this);
        if (eResult == CGrabStore::EGrabResult::NoFrame)
            Fail(
                QStringLiteral("Frame %1 of %2 cannot be decoded").arg(nFrame).arg(m_job.strVideo));
        // A filed frame was settled by OnAddClip, on its way through the sink.
        if (eResult != CGrabStore::EGrabResult::Filed)
            Settle(nFrame, nullptr);
    }
}

void CRangeGrabber::Fail(const QString& strReason)
{
    std::lock_guard lock(m_mutex);
    if (m_strError.isEmpty())
        m_strError = strReason;
}

void CRangeGrabber::Settle(quint32 nFrame, CClipObj* pClip)
{
    {
        std::lock_guard lock(m_mutex);
        m_mapSettled[nFrame] = pClip;
        ++m_nSettled;
    }
    if (OnUiThread())
        Deliver(EDeliver::InOrder);
    else
        QMetaObject::invokeMethod(
            this, [this] { Deliver(EDeliver::InOrder); }, Qt::QueuedConnection);
}

void CRangeGrabber::Deliver(EDeliver eDeliver)
{
    int nSettled = 0;
    for (;;)
    {
        CClipObj* pClip = nullptr;
        {
            std::lock_guard lock(m_mutex);
            nSettled = int(m_nSettled);
            if (m_nDelivered >= m_job.vecFrames.size())
                break;
            // For frames 10, 20 and 30 with 20 settled first, 10 is not found and the loop stops;
            // once 10 settles, both are delivered and the loop stops at 30.
            const auto it = m_mapSettled.find(m_job.vecFrames[m_nDelivered]);
            if (it == m_mapSettled.end())
            {
                // Never written (cancelled before its turn): once all is over, passed by.
                if (eDeliver == EDeliver::InOrder)
                    break;
                ++m_nDelivered;
                continue;
            }
            pClip = it->second;
            m_mapSettled.erase(it);
        }
        // Advanced before the sink is called, and the call is made outside the lock, so a sink
        // that calls back, for example to Cancel, neither deadlocks nor gets the same clip twice.
        ++m_nDelivered;
        if (pClip)
        {
            ++m_nFiled;
            m_pSink->OnAddClip(pClip);
        }
    }
    // Counts settled frames, also those still held back for order. Several queued Deliver calls
    // can find the same count, which is reported once.
    if (nSettled != m_nReported)
    {
        m_nReported = nSettled;
        emit Progress(nSettled, GetTotal());
    }
}

void CRangeGrabber::OnWorkerEnded()
{
    if (m_bFinishReported)
        return;
    // Joins the worker and delivers what is left, so m_nFiled is final before Finished is emitted.
    Wait();
    QString strError;
    {
        std::lock_guard lock(m_mutex);
        strError = m_strError;
    }
    emit Finished(m_nFiled, IsCancelled(), strError);
}

void CRangeGrabber::OnAddClip(CClipObj* pClip)
{
    // The clip's frame number is the key Deliver looks up, so it must be the number from the job.
    Settle(pClip->m_nFrame, pClip);
}

void CRangeGrabber::OnGrabFailed(const QString& strReason)
{
    Fail(strReason);
    m_pSink->OnGrabFailed(strReason);
}
