#pragma once

#include <QWidget>

class CCamDlg;
class CCamPaneToolBar;
class CCapBase;
class CClipSink;
class CTimedGrab;
class QTimer;

// The contents of one camera pane (the main frame puts it in a QDockWidget): the camera
// toolbar across the top at its natural height, the camera dialog with the channel's picture
// filling the rest. It handles the toolbar's commands and their enable rules: Property and
// Format always, Preview while the picture is stopped, Stop, Grab Image and Timed Grab while
// it runs (Timed Grab is checked while it grabs; Stop ends it).
// Focus given to the pane goes to the dialog. objectName "CamPane<channel index>". When the
// channel's stream fails (device busy, unplugged, format refused) the pane stops it, says why
// in the picture area and offers Preview again.
// User-interface thread only.
//
// Use: construct, SetCapBase, SetChan, SetClipSink, Create. At exit, Shutdown every pane
// while the capture library still exists, then delete the library, then the panes.
class CCamPane : public QWidget
{
    Q_OBJECT

public:
    explicit CCamPane(QWidget* pParent = nullptr);
    // Shutdown (if not done), then the dialog goes before the toolbar.
    ~CCamPane() override;

    // The capture library (not owned) and the channel; before Create, or again while the
    // channel is stopped. They are passed on to an existing dialog.
    void SetCapBase(CCapBase* pCapBase);
    void SetChan(int nChan);
    int GetChan() const { return m_nChan; }
    // Where grabs are filed (the main frame); not owned.
    void SetClipSink(CClipSink* pSink);

    // The window creation: builds the dialog (its grab thread starts) with the background
    // colour of g_SetObj now, which it keeps, adopts the channel's picture and registers the
    // frame callback, builds the toolbar and lays them out. False when called twice.
    bool Create();

    // Stops the channel and ends the dialog's capture and grab thread; a grab in progress is
    // finished and filed first. The commands do nothing afterwards.
    void Shutdown();

    // Toolbar at its natural height across the top, the dialog filling the rest.
    void AdjustLayout();
    // Evaluates the enable rule of every command.
    void UpdateCommandUI();
    // The command handlers.
    void OnCommand(int nId);

    CCamDlg* GetCamDlg() const { return m_pCamDlg; }
    CCamPaneToolBar* GetToolBar() const { return m_pToolBar; }
    CTimedGrab* GetTimedGrab() const { return m_pTimedGrab; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

    // How often a previewing pane asks the library whether its stream failed.
    static constexpr int kFaultPollMs = 250;

private:
    bool IsCommandEnabled(int nId) const;
    // The Timed Grab toggle: asks how, then starts; or stops.
    void OnTimedGrab();
    // The channel's stream failed or was refused: stopped, a pending grab forgotten, the
    // reason shown over the picture until a Preview succeeds.
    void OnChanFault(int nFault);
    void WatchFaults();

    CCamDlg* m_pCamDlg = nullptr;          // child, owned
    CCamPaneToolBar* m_pToolBar = nullptr; // child
    CTimedGrab* m_pTimedGrab = nullptr;    // child
    CCapBase* m_pCapBase = nullptr;        // not owned
    int m_nChan = -1;
    CClipSink* m_pSink = nullptr; // not owned
    QTimer* m_pFaultWatch;        // child; runs while previewing
};
