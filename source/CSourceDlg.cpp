#include "CSourceDlg.h"

#include "CAudioPlayer.h"
#include "CClipObj.h"
#include "CDSGraph.h"
#include "CGrabStore.h"
#include "CSetObj.h"
#include "CSysRef.h"
#include "CVideoOpener.h"
#include "ColorRef.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kTimerPeriodMs = 40;
// A file indexed within this time opens at once; a longer one opens when its index is ready.
constexpr std::chrono::milliseconds kOpenWait(100);
constexpr double kRateStep = 1.1;
// The sound keeps its pitch between these rates and is muted outside them.
constexpr double kMinSoundRate = 0.5;
constexpr double kMaxSoundRate = 2.0;

// Centred over the main window and modal to it, as a file dialog without an owner appears.
QString ChooseWithFileDialog(QWidget* pWindow, const QString& strDefExt,
                             const QList<SVideoFileFilter>& lstFilters)
{
    QFileDialog dlg(pWindow);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(CSourceDlg::FileDialogFilters(lstFilters));
    dlg.setDefaultSuffix(strDefExt.section(QLatin1Char('|'), 0, 0));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}
} // namespace

CSourceDlg::CSourceDlg(QWidget* pParent)
    : QWidget(pParent), m_pAudio(std::make_unique<CAudioPlayer>()), m_clrBack(g_SetObj.m_clrBack),
      m_wndPicture(this), m_Timecode(this), m_Slider(Qt::Horizontal, this)
{
    setFocusPolicy(Qt::StrongFocus);
    // The picture area belongs to the video; the dialog paints around it.
    m_wndPicture.setObjectName(QStringLiteral("PictureArea"));
    m_wndPicture.setAttribute(Qt::WA_NoSystemBackground);
    m_Timecode.setObjectName(QStringLiteral("Timecode"));
    m_Slider.setObjectName(QStringLiteral("PositionSlider"));
    m_Slider.setTickPosition(QSlider::NoTicks);
    // Keys belong to the player's shortcuts, not to the slider.
    m_Slider.setFocusPolicy(Qt::NoFocus);

    m_Slider.setRange(0, 0);
    m_Slider.setPageStep(10);
    m_Timecode.SetTimecodeText(QStringLiteral("00:00:00:00"));
    resize(320, 240);
    LayoutControls();
    SetBackColor(g_SetObj.m_clrBack);
    m_pGraph = std::make_unique<CDSGraph>();
    FillPictureArea();
    m_Timer.start(kTimerPeriodMs, this);

    connect(&m_Slider, &QSlider::actionTriggered, this, [this](int) { OnSliderScroll(); });
    connect(&m_Slider, &QSlider::sliderReleased, this, &CSourceDlg::OnSliderScroll);
}

CSourceDlg::~CSourceDlg()
{
    m_pOpener.reset();
    m_Timer.stop();
    m_pAudio.reset();
    m_pGraph.reset();
}

QString CSourceDlg::DefaultExtension()
{
    return QStringLiteral("avi|mpg|mpeg|wmv|asf|dat|vob");
}

QList<SVideoFileFilter> CSourceDlg::VideoFileFilters()
{
    // The first row names every container below, so no video hides under "All Files" alone.
    const QString strAll =
        QStringLiteral("*.avi;*.mpg;*.mpeg;*.wmv;*.asf;*.dat;*.vob;*.mp4;*.m4v;*.mkv;*.mov;*.webm;"
                       "*.ts;*.m2ts;*.mts;*.3gp;*.flv;*.ogv;*.divx;*.rm;*.rmvb");
    return {
        {QStringLiteral("All Supported Types (%1)").arg(strAll), strAll},
        {QStringLiteral("AVI files(*.avi)"), QStringLiteral("*.avi")},
        {QStringLiteral("MPEG files(*.mpg;*.mpeg)"), QStringLiteral("*.mpg;*.mpeg")},
        {QStringLiteral("MVV files(*.wmv)"), QStringLiteral("*.wmv")},
        {QStringLiteral("ASF files(*.asf)"), QStringLiteral("*.asf")},
        {QStringLiteral("VCD DAT files(*.dat)"), QStringLiteral("*.dat")},
        {QStringLiteral("DVD VOB files(*.vob)"), QStringLiteral("*.vob")},
        {QStringLiteral("DivX files(*.divx)"), QStringLiteral("*.divx")},
        {QStringLiteral("Real Media files(*.rm;*.rmvb)"), QStringLiteral("*.rm;*.rmvb")},
        {QStringLiteral("QuickTime files(*.mov)"), QStringLiteral("*.mov")},
        {QStringLiteral("MP4 files(*.mp4;*.m4v;*.3gp)"), QStringLiteral("*.mp4;*.m4v;*.3gp")},
        {QStringLiteral("Matroska/WebM files(*.mkv;*.webm)"), QStringLiteral("*.mkv;*.webm")},
        {QStringLiteral("Transport Stream files(*.ts;*.m2ts;*.mts)"),
         QStringLiteral("*.ts;*.m2ts;*.mts")},
        {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")},
    };
}

QStringList CSourceDlg::FileDialogFilters(const QList<SVideoFileFilter>& lstFilters)
{
    // Qt takes the patterns from the last parentheses of a name and splits them at spaces
    // only, so "(*.avi;*.mpg)" would match no file.
    QStringList lstNames;
    for (const SVideoFileFilter& filter : lstFilters)
    {
        QString strName = filter.strName;
        const QString strShown = QStringLiteral("(%1)").arg(filter.strPatterns);
        if (strName.endsWith(strShown))
            strName.chop(strShown.size());
        lstNames.append(
            strName + QStringLiteral("(%1)").arg(
                          QString(filter.strPatterns).replace(QLatin1Char(';'), QLatin1Char(' '))));
    }
    return lstNames;
}

void CSourceDlg::SetFileChooser(FileChooser chooser)
{
    m_FileChooser = std::move(chooser);
}

void CSourceDlg::BrowseVideo()
{
    const QString strPath =
        m_FileChooser ? m_FileChooser(DefaultExtension(), VideoFileFilters())
                      : ChooseWithFileDialog(window(), DefaultExtension(), VideoFileFilters());
    if (!strPath.isEmpty())
        OpenChosenFile(strPath);
}

void CSourceDlg::OpenChosenFile(const QString& strPath)
{
    OpenVideo(strPath, m_dRate, 0);
}

bool CSourceDlg::OpenVideo(const QString& strPath, double dRate, quint32 nStartFrame)
{
    // The index pass reads the whole file: it runs off this thread, with its progress in the
    // status bar, and the video shown stays until the new one is ready. Another open cancels
    // it. Reports come from the opener's thread as queued calls.
    const int nGeneration = ++m_nOpenGeneration;
    const QString strName = QFileInfo(strPath).fileName();
    CVideoOpener::SCallbacks callbacks;
    callbacks.fnProgress = [this, nGeneration, strName](double dShare)
    {
        QMetaObject::invokeMethod(
            this,
            [this, nGeneration, strName, dShare]
            {
                if (nGeneration == m_nOpenGeneration && m_pOpener)
                    emit StatusMessage(
                        QStringLiteral("Indexing %1: %2%").arg(strName).arg(int(dShare * 100)));
            },
            Qt::QueuedConnection);
    };
    callbacks.fnDone = [this, nGeneration, strPath, dRate,
                        nStartFrame](std::shared_ptr<CVideoEngine>, const QString&)
    {
        QMetaObject::invokeMethod(
            this,
            [this, nGeneration, strPath, dRate, nStartFrame]
            {
                if (nGeneration != m_nOpenGeneration || !m_pOpener)
                    return;
                if (OpenIndexed(strPath, dRate, nStartFrame))
                    emit StatusMessage(QString()); // the progress is over
                m_pOpener.reset();
            },
            Qt::QueuedConnection);
    };
    m_pOpener = std::make_unique<CVideoOpener>(strPath, std::move(callbacks));
    if (!m_pOpener->WaitDone(kOpenWait))
    {
        emit StatusMessage(QStringLiteral("Indexing %1...").arg(strName));
        return true;
    }
    // The opener holds the indexed engine until the open below has taken it.
    const bool bOpened = OpenIndexed(strPath, dRate, nStartFrame);
    m_pOpener.reset();
    return bOpened;
}

bool CSourceDlg::OpenIndexed(const QString& strPath, double dRate, quint32 nStartFrame)
{
    if (!m_FileInfo.SetFileName(strPath) || m_FileInfo.GetVideoStreamCount() <= 0)
    {
        // The video shown stays, and so do its frame number, slider and timecode.
        emit StatusMessage(
            QStringLiteral("Cannot open %1: %2").arg(strPath, m_FileInfo.GetLastError()));
        emit StateChanged();
        return false;
    }
    m_pAudio->Stop();
    m_pGraph->Init(strPath, &m_wndPicture, this);
    const quint32 nLast = GetLastFrame();
    m_nCurFrame = std::min(nStartFrame, nLast);
    m_Slider.setRange(0, int(nLast));
    m_Slider.setValue(int(m_nCurFrame));
    m_Timecode.SetTimecodeText(CSysRef::FrameToTCString(m_nCurFrame));
    m_pGraph->SeekTo(m_nCurFrame);
    m_pGraph->SetRate(dRate);
    m_pAudio->Open(strPath);
    FillPictureArea();
    update();
    emit StateChanged();
    return true;
}

void CSourceDlg::GoToClip(const CClipObj* pClip)
{
    if (m_FileInfo.GetFileName() != pClip->m_strSource)
    {
        OpenVideo(pClip->m_strSource, m_dRate, pClip->m_nFrame);
        return;
    }
    SeekTo(std::min(pClip->m_nFrame, GetLastFrame()));
}

void CSourceDlg::GrabFrame()
{
    // No one to file the entry: grab nothing rather than leave a file no entry refers to.
    if (!m_pClipSink)
        return;
    FollowPicture();
    int nWidth = 0;
    int nHeight = 0;
    m_pGraph->GetVideoSize(nWidth, nHeight);
    CGrabStore::GrabVideoFrame(&m_FileInfo, m_nCurFrame, nWidth, nHeight,
                               CGrabStore::STarget::FromSettings(g_SetObj), m_pClipSink);
}

void CSourceDlg::Play()
{
    m_pGraph->Play();
    RestartAudio(m_pGraph->GetPlayClockSec());
    emit StateChanged();
}

void CSourceDlg::Pause()
{
    m_pGraph->Pause();
    m_pAudio->Stop();
    FollowPicture();
    emit StateChanged();
}

void CSourceDlg::Stop()
{
    m_pGraph->Stop();
    m_pAudio->Stop();
    FollowPicture();
    emit StateChanged();
}

void CSourceDlg::Head()
{
    SeekTo(0);
}

void CSourceDlg::PreviousSecond()
{
    FollowPicture();
    const quint32 nSecond = FramesPerSecond();
    SeekTo(m_nCurFrame <= nSecond ? 0 : m_nCurFrame - nSecond);
}

void CSourceDlg::PreviousFrame()
{
    FollowPicture();
    if (m_nCurFrame > 0)
        SeekTo(m_nCurFrame - 1);
}

void CSourceDlg::NextFrame()
{
    FollowPicture();
    if (m_nCurFrame < GetLastFrame())
        SeekTo(m_nCurFrame + 1);
}

void CSourceDlg::NextSecond()
{
    FollowPicture();
    const quint32 nLast = GetLastFrame();
    const quint32 nSecond = FramesPerSecond();
    // Compared as a difference so that a frame number near the top cannot wrap around.
    SeekTo(m_nCurFrame < nLast && nLast - m_nCurFrame > nSecond ? m_nCurFrame + nSecond : nLast);
}

void CSourceDlg::Tail()
{
    SeekTo(GetLastFrame());
}

void CSourceDlg::Rate()
{
    m_dRate = 1.0;
    ApplyRate();
}

void CSourceDlg::Rateup()
{
    m_dRate = m_dRate * kRateStep;
    ApplyRate();
}

void CSourceDlg::Ratedown()
{
    m_dRate = m_dRate / kRateStep;
    ApplyRate();
}

bool CSourceDlg::IsVideoLoaded() const
{
    return !m_FileInfo.GetFileName().isEmpty();
}

bool CSourceDlg::IsPlaying() const
{
    return m_pGraph->IsPlaying() != 0;
}

void CSourceDlg::SetBackColor(quint32 clrBack)
{
    m_clrBack = clrBack;
    m_Timecode.SetBackColor(clrBack);
    FillPictureArea();
    update();
}

void CSourceDlg::LayoutControls()
{
    const int nWidth = width();
    const int nHeight = height();
    const QSize sizeTimecode = m_Timecode.size();
    const int nSliderHeight = m_Slider.sizeHint().height();
    m_Timecode.move((nWidth - sizeTimecode.width()) / 2, 5);
    m_Slider.setGeometry(0, nHeight - nSliderHeight, nWidth, nSliderHeight);
    const int nTop = sizeTimecode.height() + 10;
    m_wndPicture.setGeometry(5, nTop, nWidth - 10, nHeight - nSliderHeight - 5 - nTop);
    if (m_pGraph)
        m_pGraph->SetVideoWindow(&m_wndPicture);
}

QRegion CSourceDlg::GetEraseRegion() const
{
    const QRegion rgnClient(rect());
    if (IsVideoLoaded())
        return rgnClient.subtracted(QRegion(m_wndPicture.geometry()));
    return rgnClient.united(QRegion(m_wndPicture.geometry()));
}

void CSourceDlg::OnGraphEvent(QObject* pWindow, int nEventCode, int, int)
{
    if (nEventCode != 1 && nEventCode != 2 && nEventCode != 3)
        return;
    auto* pDlg = qobject_cast<CSourceDlg*>(pWindow);
    if (!pDlg)
        return;
    pDlg->m_pGraph->Stop();
    pDlg->SeekTo(0); // silences the sound too, as playback has stopped
}

void CSourceDlg::OnPlaybackEvent()
{
    m_pGraph->ProcessGraphEvents(&CSourceDlg::OnGraphEvent);
}

void CSourceDlg::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.setClipRegion(GetEraseRegion());
    dc.fillRect(rect(), ColorFromRef(m_clrBack));
}

void CSourceDlg::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    LayoutControls();
}

void CSourceDlg::mousePressEvent(QMouseEvent* pEvent)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(pEvent);
}

void CSourceDlg::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() != m_Timer.timerId())
    {
        QWidget::timerEvent(pEvent);
        return;
    }
    m_Slider.setEnabled(m_Slider.maximum() != 0);
    if (m_pGraph->IsPlaying())
        m_pAudio->Follow(m_pGraph->GetPlayClockSec());
    FollowPicture();
    emit StateChanged();
}

void CSourceDlg::FollowPicture()
{
    if (!IsVideoLoaded())
        return;
    // A seek on its way keeps the frame asked for: the picture is about to show it.
    if (!m_pGraph->IsSeekPending())
        m_nCurFrame = m_pGraph->GetCurFrame();
    // A handle the user holds stays where the user has it.
    if (quint32(m_Slider.value()) != m_nCurFrame && !m_Slider.isSliderDown())
        m_Slider.setValue(int(m_nCurFrame));
    m_Timecode.SetTimecodeText(CSysRef::FrameToTCString(m_nCurFrame));
}

void CSourceDlg::SeekTo(quint32 nFrame)
{
    m_nCurFrame = nFrame;
    m_Slider.setValue(int(nFrame));
    m_pGraph->SeekTo(nFrame);
    RestartAudio(CSysRef::FrameToSec(double(nFrame)));
    emit StateChanged();
}

void CSourceDlg::OnSliderScroll()
{
    const quint32 nFrame = quint32(m_Slider.sliderPosition());
    m_Timecode.SetTimecodeText(CSysRef::FrameToTCString(nFrame));
    SeekTo(nFrame);
}

void CSourceDlg::ApplyRate()
{
    m_pGraph->SetRate(m_dRate);
    RestartAudio(m_pGraph->GetPlayClockSec());
    emit StateChanged();
}

void CSourceDlg::RestartAudio(double dStartSec)
{
    // Outside the rates the sound can be stretched to, it is muted.
    if (IsPlaying() && m_dRate >= kMinSoundRate - 1e-9 && m_dRate <= kMaxSoundRate + 1e-9)
        m_pAudio->Start(dStartSec, m_dRate);
    else
        m_pAudio->Stop();
}

void CSourceDlg::FillPictureArea()
{
    // Without a video the picture area is erased like the rest; a video gets a black screen.
    if (m_pGraph)
        m_pGraph->SetBackColor(IsVideoLoaded() ? QColor(Qt::black) : ColorFromRef(m_clrBack));
}

quint32 CSourceDlg::GetLastFrame() const
{
    const quint32 nFrames = CSysRef::SecToFrame(m_pGraph->GetDuration());
    return nFrames > 0 ? nFrames - 1 : 0;
}

quint32 CSourceDlg::FramesPerSecond()
{
    return quint32(std::max(1L, std::lround(CSysRef::GetFrameRate())));
}
