#pragma once

#include <QDockWidget>

class CClipSink;
class CRangeGrab;
class CSourceDlg;
class CSourcePaneToolBar;
class QAction;
class QMimeData;

// The docking pane of the video-file source: the toolbar on top, the player dialog below.
// It handles the toolbar's commands and their enable rules by calling the player. Also:
// Space plays or pauses, Left/Right step a frame, Page Up/Down a second, Home/End go to head
// and tail (same rules as the buttons); a video file dropped on the pane is opened.
// objectName "SourcePane". User-interface thread only.
class CSourcePane : public QDockWidget
{
    Q_OBJECT

public:
    explicit CSourcePane(const QString& strTitle = QString(), QWidget* pParent = nullptr);
    ~CSourcePane() override;

    CSourceDlg* GetSourceDlg() const { return m_pSourceDlg; }
    CSourcePaneToolBar* GetToolBar() const { return m_pToolBar; }
    CRangeGrab* GetRangeGrab() const { return m_pRangeGrab; }
    // Where grabs go (the main frame); not owned.
    void SetClipSink(CClipSink* pSink);
    // 0x00BBGGRR: the player dialog's and its timecode display's background.
    void SetBackColor(quint32 clrBack);

    // Toolbar at its natural height across the top, the dialog filling the rest.
    void AdjustLayout();
    // Evaluates the enable rule of every command; called whenever the player's state changes
    // (each tick, each operation that moves, plays or opens).
    void UpdateCommandUI();

    // The command handlers.
    void OnCommand(int nId);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void moveEvent(QMoveEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    bool IsCommandEnabled(int nId) const;
    void AddKey(const QKeySequence& key, int nId);
    void OnPlayPauseKey();
    void RefitVideo();
    // Shows the player's message in the main window's status bar.
    void ShowStatus(const QString& strText);
    static QString DroppedVideo(const QMimeData* pMimeData);

    QWidget* m_pClient;             // owned by the dock widget
    CSourceDlg* m_pSourceDlg;       // child of m_pClient
    CSourcePaneToolBar* m_pToolBar; // child of m_pClient
    CRangeGrab* m_pRangeGrab;       // child
};
