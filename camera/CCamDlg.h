#pragma once

#include "CGrabStore.h"

#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CCapBase;
class CClipSink;
class QFrame;
class QLabel;

// The dialog that fills a camera pane below its toolbar: hosts the channel's live picture in
// control 1006, copies the next frame of the channel when a grab is requested (on the channel's
// streaming thread) and turns it into an image file and a library entry on its own grab thread.
//
// Threads: the user-interface thread owns the widget, the setters, RequestGrab and Shutdown;
// the streaming thread runs CamFrameCallBack; the grab thread runs GrabThreadProc and
// GrabFrame. The frame copy passes from the streaming thread to the grab thread through
// m_bFrameReady alone (no lock): the callback touches the copy only while it is 0 and sets it
// to 1 last (release); the grab thread touches it only while it is 1 and clears it (release)
// after GrabFrame has freed the copy. What a grab needs from the user-interface thread (where
// to write, where to file) travels the same way, through m_bGrabRequest.
class CCamDlg : public QWidget
{
    Q_OBJECT

public:
    // Control 1006, the owner of the channel's video widget; also its objectName.
    static constexpr int kIdcVideo = 1006;
    static constexpr std::chrono::milliseconds kGrabPollPeriod{40};

    // Starts the grab thread at once. nPollPeriod is how often it looks for a ready frame
    // (tests pass a long one to keep a copied frame waiting).
    explicit CCamDlg(QWidget* pParent = nullptr,
                     std::chrono::milliseconds nPollPeriod = kGrabPollPeriod);
    // Shutdown, then frees a frame copy that is still waiting (it is not grabbed).
    ~CCamDlg() override;

    // Set while the channel does not stream (before OnInitDialog, or with the channel
    // stopped): the streaming thread reads both. Not owned.
    void SetCapBase(CCapBase* pCapBase) { m_pCapBase = pCapBase; }
    void SetChan(int nChan) { m_nChan = nChan; }
    // Where grabs are filed (the main frame); not owned. Taken at each Grab command.
    void SetClipSink(CClipSink* pSink) { m_pSink = pSink; }
    // 0x00BBGGRR; shown where the picture does not cover the dialog.
    void SetBackColor(quint32 clrBack);
    quint32 GetBackColor() const { return m_clrBack; }

    // After the window exists: adopts the channel's video widget into control 1006 and
    // registers CamFrameCallBack with this dialog as the user value.
    void OnInitDialog();

    // The Grab command: the next frame of the channel is grabbed into the image folder and
    // type of g_SetObj as they are now. A request still pending absorbs this one. Without a
    // sink there is nowhere to file the entry and nothing happens.
    void RequestGrab();

    // Ends capture into this dialog for good: unregisters the frame callback and stops the
    // channel (while the capture library still exists), forgets the capture library, then
    // ends the grab thread. A grab in progress is finished and its entry reaches the sink
    // before this returns; meanwhile this thread delivers the grab store's queued hand-over to
    // qApp (and only qApp's queued calls), so the grab thread never waits on a thread that is
    // waiting for it. Works with or without a running event loop. Idempotent.
    void Shutdown();

    // The channel's ChanCallBack (streaming thread; pUser is the CCamDlg). Copies the frame
    // only when a grab is requested and no copy waits; clears the request it saw either way.
    static int CamFrameCallBack(int nDevice, const unsigned char* pBuffer, int nWidth, int nHeight,
                                int nBitCount, void* pUser);

    // Covers the picture with the text (why the channel stopped); an empty text uncovers it.
    void ShowFault(const QString& strText);
    // The text over the picture, empty while none is shown.
    QString FaultText() const;
    // Forgets a pending Grab command; only while the channel does not stream.
    void CancelGrabRequest() { m_bGrabRequest.store(0, std::memory_order_release); }

    QFrame* GetVideoControl() const { return m_pVideoControl; }
    // A grab is being written (grab thread inside GrabFrame). Any thread.
    bool IsGrabbing() const { return m_bGrabbing.load(std::memory_order_acquire) != 0; }

    CCapBase* m_pCapBase = nullptr; // not owned
    int m_nChan = -1;
    int m_bStopped = 1; // user-interface thread: 1 while the picture is stopped
    std::atomic<int> m_bGrabRequest{0};
    std::atomic<int> m_bFrameReady{0};
    int m_nGrabCount = 0; // grab thread: the number of the last grab
    std::atomic<int> m_bRun{1};

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    struct SGrabOrder
    {
        CGrabStore::STarget target;
        CClipSink* pSink = nullptr;
    };

    void GrabThreadProc();
    // Grab thread, while m_bFrameReady is 1: hands the copy to the grab store, then frees it.
    void GrabFrame();
    void FitVideo();

    QFrame* m_pVideoControl; // child; control 1006
    QLabel* m_pFault;        // child over control 1006, objectName "camFault"
    quint32 m_clrBack = 0;
    bool m_bInitialized = false;
    CClipSink* m_pSink = nullptr;

    // Written by RequestGrab only while m_bGrabRequest is 0, read by the callback only while
    // it is 1.
    SGrabOrder m_RequestOrder;

    // The frame copy and what goes with it: written by the callback while m_bFrameReady is 0,
    // read and freed by the grab thread while it is 1.
    std::unique_ptr<quint8[]> m_pFrame;
    qsizetype m_nFrameBytes = 0;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    int m_nFrameBits = 0;
    QString m_strFrameChanName; // read on the streaming thread, while the library exists
    SGrabOrder m_FrameOrder;

    std::atomic<int> m_bGrabbing{0};

    // Only to wake the grab thread's poll sleep and to tell Shutdown the thread has ended.
    std::mutex m_mxWake;
    std::condition_variable m_cvWake;
    bool m_bThreadEnded = false; // under m_mxWake
    const std::chrono::milliseconds m_nPollPeriod;
    std::thread m_hThread;
};
