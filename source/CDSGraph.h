#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CBackStepPrefetcher;
class CPlaybackPacer;
class CVideoEngine;
class CVideoWidget;
class QWidget;
struct AVFrame;

// The playback graph of the video player: plays one file into a video window, frame-exact
// positioning, rate changes, and playback events. Decoding runs on the graph's own thread
// (one frame in flight; when decoding cannot keep up, frames are dropped so the picture keeps
// real time, see CPlaybackPacer); the frame shown, converted to the size it is shown at,
// reaches the user-interface thread by a queued call. While paused, the frames before the
// position are decoded ahead in the background (CBackStepPrefetcher). The frames come from the same
// engine as CFileInfo's on the same file, so a grab is exactly the frame shown.
//
// Every member is called on the user-interface thread that created the graph.
//
// Notification: whenever playback events are pending, the graph invokes the slot (or
// Q_INVOKABLE method) "OnPlaybackEvent()" of the notification object given to Init, by a
// queued call on that object's thread; the receiver then calls ProcessGraphEvents.
class CDSGraph : public QObject
{
    Q_OBJECT
public:
    // Event codes passed to the ProcessGraphEvents callback.
    enum : int
    {
        EC_COMPLETE = 1,   // the last frame was shown
        EC_USERABORT = 2,  // the video window was destroyed while playing
        EC_ERRORABORT = 3, // the file could not be read on (cut or gone while open)
    };
    // (notification object given to Init, event code, parameter 1, parameter 2); both
    // parameters are 0.
    using GraphEventCallback = std::function<void(QObject*, int, int, int)>;

    CDSGraph();
    ~CDSGraph() override;

    // Opens strPath (replacing any previous file), shows its first frame in pVideoWindow (see
    // SetVideoWindow) and from then on notifies pNotifyWindow of pending events. 0 on
    // success, negative when the file has no decodable video (the previous file is closed).
    int Init(QString strPath, QWidget* pVideoWindow, QObject* pNotifyWindow);
    int Play();
    // Pausing freezes the picture on screen: a decoded frame not yet shown is dropped, and
    // Play goes on after the frame shown.
    int Pause();
    // Stops playback; the frame shown stays, and so does GetCurFrame.
    int Stop();
    // Non-zero while playing; 0 before any Init.
    int IsPlaying() const;
    // The frame on screen.
    quint32 GetCurFrame() const;
    // True from a SeekTo until its frame is on screen (or has failed to decode).
    bool IsSeekPending() const;
    // Where the playback clock is, in seconds of the file (frame n starts at n / rate); while
    // stopped, the start of the frame on screen. The sound follows this clock.
    double GetPlayClockSec() const;
    // Shows frame nFrame (the last frame for numbers at or past the end). Asynchronous: the
    // frame appears, and GetCurFrame reports it, once the decode thread has it; a later
    // SeekTo supersedes one not yet shown. While playing, playback goes on from there.
    int SeekTo(quint32 nFrame);
    // Playback speed factor, 1.0 normal; any positive finite factor (held within 1e-6 to 1e6).
    // Negative for other values.
    int SetRate(double dRate);
    // Length in seconds: the frame count at the file's rate (0 before any Init).
    double GetDuration() const;
    // The frame size in pixels; negative, and the sizes untouched, before any Init.
    int GetVideoSize(int& nWidth, int& nHeight) const;
    // Shows the video in pWindow: the graph's video widget becomes a child of pWindow and
    // follows its size. Null hides the video. Callable before Init.
    int SetVideoWindow(QWidget* pWindow);
    // Calls fnCallback once for each pending event, in order, on this thread; the callback
    // may call Stop and SeekTo. Returns the number of events handled.
    int ProcessGraphEvents(const GraphEventCallback& fnCallback);

    // The picture widget (created on first use); its background colour fills the bars
    // around the picture.
    CVideoWidget* GetVideoWidget();
    void SetBackColor(const QColor& clrBack);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    using Clock = std::chrono::steady_clock;

    void ThreadMain();
    void PlayStep(std::unique_lock<std::mutex>& lock);
    void ShowSeekTarget(std::unique_lock<std::mutex>& lock);
    void Rerender(std::unique_lock<std::mutex>& lock);
    // Decode thread, m_mutex held: hands a frame or an event to the user-interface thread;
    // PostFrame takes over pFrame, the decoded picture behind image.
    void PostFrame(const QImage& image, int nFrame, AVFrame* pFrame);
    void PostEvent(int nEvent);
    // User-interface thread: takes what the decode thread posted.
    void TakeFrame();
    void NotifyEvents();
    void RestartClock(int nFirstFrame, Clock::time_point tStart);
    void FitVideoWidget();

    // User-interface thread only.
    QPointer<CVideoWidget> m_pVideoWidget;
    QPointer<QWidget> m_pVideoWindow;
    QPointer<QObject> m_pNotify;
    QMetaObject::Connection m_connWindowGone;
    QColor m_clrBack = Qt::black;

    // Shared with the decode thread, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_cvWake;
    std::thread m_thread;
    std::shared_ptr<CVideoEngine> m_pEngine;
    unsigned m_nGeneration = 0; // bumped by Init: work for an older file drops itself
    bool m_bQuit = false;
    bool m_bPlaying = false;
    double m_dRate = 1.0;
    int m_nSeekTarget = -1;           // frame asked for by SeekTo and not yet shown, or -1
    Clock::time_point m_tSeekRequest; // when it was asked for (or playback started after it)
    int m_nPosFrame = 0;              // last frame decoded for display; playback continues after it
    int m_nClockFrame = 0;            // frame due at m_tClockStart
    Clock::time_point m_tClockStart;
    std::deque<int> m_dqEvents;
    bool m_bFramePosted = false; // a queued TakeFrame is on its way
    QImage m_imgPosted;
    int m_nPostedFrame = 0;
    unsigned m_nPostedGeneration = 0;
    bool m_bEventPosted = false;
    int m_nSeekInFlight = -1;   // the seek target being decoded, or -1
    bool m_bSeekPosted = false; // the frame posted is a seek's
    int m_nShownFrame = -1;     // copy of m_nCurFrame for the decode thread; -1 for none
    QSize m_sizeDisplay;        // device pixels of the video widget
    bool m_bRerender = false;   // the size changed while stopped: convert the frame shown again
    AVFrame* m_pLastFrame = nullptr; // decoded picture of m_nPostedFrame
    // Under m_mutex: used by the decode thread, forgotten by Init.
    std::unique_ptr<CPlaybackPacer> m_pPacer;
    // Safe from any thread on its own.
    const std::unique_ptr<CBackStepPrefetcher> m_pPrefetch;

    // User-interface thread: the frame on screen.
    quint32 m_nCurFrame = 0;
};
