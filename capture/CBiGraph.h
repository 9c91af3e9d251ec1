#pragma once

#include "CCapBase.h"
#include "CDeviceList.h"
#include "CFrameSlot.h"
#include "CV4l2Rows.h"

#include <QPointer>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class CVideoWidget;
class QObject;

// One channel's capture path: the device and its format, the streaming thread while the channel
// runs, the frame callback and the video widget. Every member is called on the user-interface
// thread; the streaming thread runs StreamProc only.
class CBiGraph
{
public:
    enum class EState
    {
        Stopped,
        Paused,
        Running
    };

    CBiGraph();
    // Ends streaming (joined) before anything is freed, then deletes the video widget.
    ~CBiGraph();
    CBiGraph(const CBiGraph&) = delete;
    CBiGraph& operator=(const CBiGraph&) = delete;

    // Takes the device as channel nDevice: 0, or a negative error when the device cannot be
    // used (the graph then stays empty and does nothing).
    int BuildGraph(int nDevice, const SDeviceInfo& dev);
    // Ends streaming and stops; 0.
    int ReleaseGraph();

    // Starts streaming: 0 once the device is open, or its negative error (then also the fault).
    int Run();
    int Stop();
    int Pause();

    // Adopts the video widget into pHost, filling its contents rectangle; null changes nothing.
    int SetOwnerWindow(QWidget* pHost);
    // The controls dialog: 0 after it closed, 1 when there is nothing to show.
    int ShowSourcePages();
    // The format dialog, then a rebuild in the state the channel had: 0 or a negative error.
    int ShowFormatPages();
    // 0, or the negative error that ended or refused the last stream; any thread.
    int Fault() const { return m_nFault.load(std::memory_order_acquire); }
    // When it returns, no call of the previous callback is running or can start.
    void SetCallBack(ChanCallBack pfn, void* pUser);

    // The formats the dialog offers for the test patterns.
    static std::vector<SFormatRow> TestPatternRows();

private:
    // Waits until the streaming thread has opened the device: 0, or its error (thread ended).
    int StartStreaming();
    void EndStreaming();
    // Streaming thread: opens the device and tells opened, then reads until stopped or the
    // device fails; a failure is left in m_nFault.
    void StreamProc(std::stop_token stop, SDeviceInfo dev, SCaptureFormat fmt,
                    std::promise<int>& opened);
    // Streaming thread: calls the registered callback with the frame.
    void BufferCB(const SFrame& frame);
    // User-interface thread: moves the latest frame to the video widget.
    void OnFrameReady();
    std::vector<SFormatRow> FormatRows() const;
    // The format a camera channel is built with: the remembered one, else the device's.
    SCaptureFormat StartFormat() const;
    // Sets the control values remembered for the camera, before its stream starts.
    void ApplyRememberedControls() const;

    // Written by SetCallBack on the user-interface thread, read by the streaming thread.
    std::mutex m_mxCallBack;
    ChanCallBack m_pfnCallBack = nullptr;
    void* m_pCallBackUser = nullptr;

    int m_nDevice = -1;
    bool m_bBuilt = false;
    SDeviceInfo m_dev;
    SCaptureFormat m_fmt;
    EState m_eState = EState::Stopped;

    CFrameSlot m_slot;
    SFrame m_spare; // takes frames nobody shows, so the slot keeps waking the interface
    std::atomic<bool> m_bShowing{false};
    std::unique_ptr<QObject> m_pNotifier; // lives on the user-interface thread
    QPointer<CVideoWidget> m_pWidget;     // the host deletes it with itself

    std::atomic<bool> m_bStreamEnded{false};
    std::atomic<int> m_nFault{0};
    std::jthread m_thread; // last: ends before the fields it uses go
};
