#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class CClipSink;
class CRangeGrabber;
class CSourceDlg;
class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QWidget;

// The Grab Range command of the source pane: asks for the frames, runs the grab in the
// background and shows its progress with a Cancel button in the main window's status bar; the
// player stays usable meanwhile. One range at a time. User-interface thread only.
class CRangeGrab : public QObject
{
    Q_OBJECT

public:
    // pPlayer: the pane's player (its file, frame and rate); pPane: where the status bar is
    // looked for (its window). Neither owned.
    CRangeGrab(CSourceDlg* pPlayer, QWidget* pPane);
    // Stop.
    ~CRangeGrab() override;

    // Where the entries go; not owned. Without one nothing is grabbed.
    void SetClipSink(CClipSink* pSink) { m_pSink = pSink; }
    bool IsRunning() const { return m_pGrabber != nullptr; }

    // The command: the range dialog over the open video, then Start.
    void Ask();
    // Grabs vecFrames (ascending) of the open video into the image folder and type of g_SetObj
    // as they are now. False when a grab runs, no video is open, or there is no sink.
    bool Start(std::vector<quint32> vecFrames);
    // The Cancel button: frames being written are filed, no more are started.
    void Cancel();
    // Cancels and waits until every frame written is filed (the main window's close).
    void Stop();

    // The status-bar part: a label, the progress bar and Cancel (hidden while idle).
    QWidget* GetProgressWidget() const { return m_pProgress; }
    QProgressBar* GetProgressBar() const { return m_pBar; }
    QPushButton* GetCancelButton() const { return m_pCancel; }

signals:
    // A grab started or ended: the pane re-evaluates its enable rules.
    void StateChanged();

private:
    void OnProgress(int nDone, int nTotal);
    void OnFinished(int nFiled, bool bCancelled, const QString& strError);
    void ShowMessage(const QString& strText);
    void PlaceProgress();
    QMainWindow* MainWindow() const;

    CSourceDlg* m_pPlayer;
    QWidget* m_pPane;
    CClipSink* m_pSink = nullptr;
    std::unique_ptr<CRangeGrabber> m_pGrabber;
    // Owned here until the status bar takes it.
    QPointer<QWidget> m_pProgress;
    QLabel* m_pLabel;
    QProgressBar* m_pBar;
    QPushButton* m_pCancel;
};
