#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWidget;
class CBiGraph;
class CChanObj;

#if defined(LENSORA_BUILD)
#define LENSORA_EXPORT __attribute__((visibility("default")))
#else
#define LENSORA_EXPORT
#endif

// Frame callback of a channel. Called on the channel's streaming thread for every frame while
// the channel runs, one call at a time per channel. pBuffer holds nHeight tightly packed rows of
// nWidth pixels, 3 bytes each (blue, green, red), last image row first; it belongs to the library
// and is valid only during the call. nBitCount is 24. pUser is the value given to
// SetChanCallBack. The result is ignored. It must return quickly: the channel delivers its next
// frame only after it returns. It may call GetChanName, nothing else of CCapBase, and must not
// wait for the user-interface thread, which joins the streaming thread in StopChan, PauseChan,
// FormatChan and the destructor.
using ChanCallBack = int (*)(int nDevice, const unsigned char* pBuffer, int nWidth, int nHeight,
                             int nBitCount, void* pUser);

// The capture channel manager: one numbered channel per video capture device (cameras first, in
// the system's order, then the test patterns of PICTAVO_TEST_CAMERAS=N). Every member is called
// on the user-interface thread, except GetChanName, which any thread may call. A QApplication
// must exist before the first SetChanWindow and before ConfigChan or FormatChan.
class LENSORA_EXPORT CCapBase
{
public:
    // Replaces the modal run of the "Video Source" dialogs: given the filled dialog, returns what
    // exec() would (QDialog::Accepted or Rejected). Null restores exec(). For tests and demos.
    using DialogHook = std::function<int(QDialog& dlg)>;

    // Lists the devices and builds every channel, stopped. No device is opened for streaming.
    CCapBase();
    // Stops every channel and joins its streaming thread before anything is freed: once it
    // returns no callback can come.
    ~CCapBase();
    CCapBase(const CCapBase&) = delete;
    CCapBase& operator=(const CCapBase&) = delete;

    int GetChanCount() const;
    // Copy of the device name; empty for an index outside the table. Any thread.
    QString GetChanName(int nChan) const;

    // Starts streaming (opens the device): 0, or a negative system error (-errno) when the
    // device cannot be opened (see GetChanFault); the channel is then stopped.
    int PlayChan(int nChan);
    // Ends streaming and closes the device; 0.
    int StopChan(int nChan);
    // Ends streaming and closes the device, keeping the last frame on screen; 0. The next
    // PlayChan delivers frames captured after it.
    int PauseChan(int nChan);
    // Modal "Video Source" dialog of the device's controls, applied at once: 0 after it closed,
    // 1 without a dialog when the device has no controls (the test patterns have none).
    int ConfigChan(int nChan);
    // Modal "Video Source" dialog of the device's formats. Accepting a row rebuilds the channel
    // with it, cancelling rebuilds it unchanged; either way it keeps running, paused or stopped.
    // 0, or a negative error when the running channel cannot be rebuilt with the format (it is
    // then stopped, see GetChanFault).
    int FormatChan(int nChan);
    // Places the channel's video widget into pHost and fits it to pHost's contents rectangle (call
    // again after pHost is resized). The widget shows the latest frame scaled to fit, keeping the
    // aspect ratio. A null pHost changes nothing. 0.
    int SetChanWindow(int nChan, QWidget* pHost);
    // Registers the frame callback; a null pfn stops the calls. When it returns, no call with
    // the previous callback is running or can start. 0.
    int SetChanCallBack(int nChan, ChanCallBack pfn, void* pUser);

    // 0 while the channel's stream is fine or was stopped on request; otherwise the negative
    // system error (-errno) that refused or ended its last stream:
    // -EBUSY when another program holds the device, -ENODEV or -EIO when it was unplugged,
    // -EINVAL when it refused the format. Cleared by the next PlayChan that opens it. Any thread.
    int GetChanFault(int nChan) const;

    static void SetDialogHook(DialogHook hook);

protected:
    // Lists the devices and builds the table: 1, or 0 when a channel's graph failed to build
    // (that channel stays, the others are built).
    int Init();
    // Stops and releases every channel, then empties the table; 1.
    int Deinit();
    // The channel's graph, null for an index outside the table.
    CBiGraph* GetGraph(int nChan) const;

private:
    // Entry i is channel i; fixed between construction and destruction.
    std::vector<std::unique_ptr<CChanObj>> m_lstChan;
};
