#pragma once

#include "CFileInfo.h"
#include "CTimecodectrlctrl.h"

#include <QBasicTimer>
#include <QList>
#include <QRegion>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class CAudioPlayer;
class CClipObj;
class CClipSink;
class CDSGraph;
class CVideoOpener;

// One row of the Open dialog's filter list: the name shown and its ';'-separated patterns.
struct SVideoFileFilter
{
    QString strName;
    QString strPatterns;
};

// The video player that fills the source pane: picture area, timecode above, position slider
// below; transport, rate and grab of the current frame. Everything runs on the user-interface
// thread, the playback engine's notifications included.
class CSourceDlg : public QWidget
{
    Q_OBJECT

public:
    // Shows the Open dialog; returns the chosen path, or an empty text when cancelled.
    using FileChooser =
        std::function<QString(const QString& strDefExt, const QList<SVideoFileFilter>& lstFilters)>;

    explicit CSourceDlg(QWidget* pParent = nullptr);
    ~CSourceDlg() override;

    static QString DefaultExtension();
    static QList<SVideoFileFilter> VideoFileFilters();
    // The filters as Qt's file dialog reads them: the patterns in parentheses, space-separated.
    static QStringList FileDialogFilters(const QList<SVideoFileFilter>& lstFilters);
    // Replaces the file dialog (tests); an empty chooser restores the standard one.
    void SetFileChooser(FileChooser chooser);
    // Where grabbed entries go; not owned. While it is null, GrabFrame does nothing.
    void SetClipSink(CClipSink* pSink) { m_pClipSink = pSink; }

    void BrowseVideo();
    // What confirming a file does: the file at the current rate, from frame 0.
    void OpenChosenFile(const QString& strPath);
    // Opens strPath at nStartFrame (the last frame for one past it). A file that cannot be
    // opened changes nothing about the player: the status message says why, false returns.
    bool OpenVideo(const QString& strPath, double dRate, quint32 nStartFrame);
    // Opens the entry's video at its frame, or only seeks when that exact path is open.
    void GoToClip(const CClipObj* pClip);
    void GrabFrame();

    void Play();
    void Pause();
    void Stop();
    void Head();
    void PreviousSecond();
    void PreviousFrame();
    void NextFrame();
    void NextSecond();
    void Tail();
    void Rate();
    void Rateup();
    void Ratedown();

    // Read access for the pane's enable rules.
    bool IsVideoLoaded() const;
    bool IsPlaying() const;
    quint32 GetCurFrame() const { return m_nCurFrame; }
    int GetSliderMax() const { return m_Slider.maximum(); }
    double GetRate() const { return m_dRate; }

    // clrBack is 0x00BBGGRR: the dialog's background and the timecode display's.
    void SetBackColor(quint32 clrBack);
    quint32 GetBackColor() const { return m_clrBack; }

    // Fits the picture area between timecode and slider, and the video into the picture area.
    void LayoutControls();
    // The part of the client area the background erase fills.
    QRegion GetEraseRegion() const;

    QWidget* GetPictureArea() { return &m_wndPicture; }
    CTimecodectrlctrl* GetTimecode() { return &m_Timecode; }
    QSlider* GetSlider() { return &m_Slider; }
    CDSGraph* GetGraph() { return m_pGraph.get(); }
    const CAudioPlayer& GetAudio() const { return *m_pAudio; }
    const CFileInfo& GetFileInfo() const { return m_FileInfo; }

    // Playback events (codes 1, 2, 3) stop and rewind; every other code is ignored.
    static void OnGraphEvent(QObject* pWindow, int nEventCode, int nParam1, int nParam2);
    // The graph's notification that events are pending (a queued call).
    Q_INVOKABLE void OnPlaybackEvent();

signals:
    // After each timer tick and each operation: the pane re-evaluates its enable rules.
    void StateChanged();
    // Text for the main window's status bar ("Cannot open <path>: <reason>").
    void StatusMessage(const QString& strText);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;

private:
    // OpenVideo once the file is indexed.
    bool OpenIndexed(const QString& strPath, double dRate, quint32 nStartFrame);
    void SeekTo(quint32 nFrame);
    void OnSliderScroll();
    void ApplyRate();
    // Sound from dStartSec of the file at the current rate, or silence.
    void RestartAudio(double dStartSec);
    // The current frame, slider and timecode become those of the picture on screen (or of
    // the seek on its way there).
    void FollowPicture();
    void FillPictureArea();
    // N - 1 for a file of N frames: the end of the slider and Tail's frame.
    quint32 GetLastFrame() const;
    // The transport's second: the file's rate rounded to whole frames.
    static quint32 FramesPerSecond();

    CFileInfo m_FileInfo;
    std::unique_ptr<CDSGraph> m_pGraph;
    std::unique_ptr<CAudioPlayer> m_pAudio;
    quint32 m_nCurFrame = 0;
    double m_dRate = 1.0;
    quint32 m_clrBack;
    QWidget m_wndPicture;
    CTimecodectrlctrl m_Timecode;
    QSlider m_Slider;
    QBasicTimer m_Timer;
    FileChooser m_FileChooser;
    CClipSink* m_pClipSink = nullptr;
    // The index pass of the file being opened, and the number of that open: reports of an
    // earlier one are dropped. Last, so it is stopped before the rest goes.
    int m_nOpenGeneration = 0;
    std::unique_ptr<CVideoOpener> m_pOpener;
};
