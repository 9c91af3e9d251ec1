#pragma once

#include <QObject>
#include <QTimer>

class CCamDlg;

// Time-lapse grabs of one camera: a grab at once and then every T seconds, through the camera
// dialog's usual grab request, so every rule of a grab holds (image folder and type of the
// moment, numbering, filing, failures in the status bar). A tick that finds the previous grab
// still pending or being written is left out rather than absorbed, so K grabs are K images.
// Ends after K grabs when asked to, on Stop, and when the channel no longer runs.
// User-interface thread only.
class CTimedGrab : public QObject
{
    Q_OBJECT

public:
    explicit CTimedGrab(CCamDlg* pDlg, QObject* pParent = nullptr);

    // dIntervalSec at least kMinIntervalSec; nStopAfter 0 grabs until Stop.
    void Start(double dIntervalSec, int nStopAfter);
    void Stop();
    bool IsActive() const { return m_timer.isActive(); }
    // Grabs asked for since Start.
    int GetGrabCount() const { return m_nGrabs; }

    static constexpr double kMinIntervalSec = 0.1;

signals:
    // Started or ended: the pane's toggle follows.
    void StateChanged();

private:
    void OnTick();

    CCamDlg* m_pDlg; // not owned; outlives this
    QTimer m_timer;
    int m_nStopAfter = 0;
    int m_nGrabs = 0;
};
