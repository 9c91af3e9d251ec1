#include "CSourceDlg.h"

#include "CAudioPlayer.h"
#include "CClipObj.h"
#include "CDSGraph.h"
#include "CGrabStore.h"
#include "CSetObj.h"
#include "CSysRef.h"
#include "ColorRef.h"

#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace
{
constexpr int kTimerPeriodMs = 40;
constexpr quint32 kFramesPerSecond = 25; // the transport's second, whatever the file's rate
constexpr double kRateStep = 1.1;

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
    return {
        {QStringLiteral("All Supported Types (*.avi;*.mpg;*.mpeg;*.wmv;*.asf;*.dat;*.vob)"),
         QStringLiteral("*.avi;*.mpg;*.mpeg;*.wmv;*.asf;*.dat;*.vob")},
        {QStringLiteral("AVI files(*.avi)"), QStringLiteral("*.avi")},
        {QStringLiteral("MPEG files(*.mpg;*.mpeg)"), QStringLiteral("*.mpg;*.mpeg")},
        {QStringLiteral("MVV files(*.wmv)"), QStringLiteral("*.wmv")},
        {QStringLiteral("ASF files(*.asf)"), QStringLiteral("*.asf")},
        {QStringLiteral("VCD DAT files(*.dat)"), QStringLiteral("*.dat")},
        {QStringLiteral("DVD VOB files(*.vob)"), QStringLiteral("*.vob")},
        {QStringLiteral("DivX files(*.divx)"), QStringLiteral("*.divx")},
        {QStringLiteral("Real Media files(*.rm;*.rmvb)"), QStringLiteral("*.rm;*.rmvb")},
        {QStringLiteral("QuickTime files(*.mov)"), QStringLiteral("*.mov")},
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
    m_nCurFrame = 0;
    OpenVideo(strPath, m_dRate, 0);
}

void CSourceDlg::OpenVideo(const QString& strPath, double dRate, quint32 nStartFrame)
{
    if (!m_FileInfo.SetFileName(strPath) || m_FileInfo.GetVideoStreamCount() <= 0)
    {
        emit StateChanged();
        return;
    }
    m_pAudio->Stop();
    m_pGraph->Init(strPath, &m_wndPicture, this);
    const quint32 nFrames = GetFrameCount();
    m_Slider.setRange(0, int(nFrames));
    m_Slider.setValue(int(nStartFrame));
    m_pGraph->SeekTo(nStartFrame);
    m_pGraph->SetRate(dRate);
    m_pAudio->Open(strPath);
    FillPictureArea();
    update();
    emit StateChanged();
}

void CSourceDlg::GoToClip(const CClipObj* pClip)
{
    m_nCurFrame = pClip->m_nFrame;
    if (m_FileInfo.GetFileName() != pClip->m_strSource)
    {
        OpenVideo(pClip->m_strSource, m_dRate, pClip->m_nFrame);
        return;
    }
    SeekTo(m_nCurFrame);
}

void CSourceDlg::GrabFrame()
{
    // No one to file the entry: grab nothing rather than leave a file no entry refers to.
    if (!m_pClipSink)
        return;
    int nWidth = 0;
    int nHeight = 0;
    m_pGraph->GetVideoSize(nWidth, nHeight);
    CGrabStore::GrabVideoFrame(&m_FileInfo, m_nCurFrame, nWidth, nHeight,
                               CGrabStore::STarget::FromSettings(g_SetObj), m_pClipSink);
}

void CSourceDlg::Play()
{
    m_pGraph->Play();
    RestartAudio(m_nCurFrame);
    emit StateChanged();
}

void CSourceDlg::Pause()
{
    m_pGraph->Pause();
    m_pAudio->Stop();
    emit StateChanged();
}

void CSourceDlg::Stop()
{
    m_pGraph->Stop();
    m_pAudio->Stop();
    emit StateChanged();
}

void CSourceDlg::Head()
{
    SeekTo(0);
}

void CSourceDlg::PreviousSecond()
{
    SeekTo(m_nCurFrame <= kFramesPerSecond ? 0 : m_nCurFrame - kFramesPerSecond);
}

void CSourceDlg::PreviousFrame()
{
    if (m_nCurFrame > 0)
        SeekTo(m_nCurFrame - 1);
}

void CSourceDlg::NextFrame()
{
    if (m_nCurFrame < GetFrameCount())
        SeekTo(m_nCurFrame + 1);
}

void CSourceDlg::NextSecond()
{
    const quint32 nFrames = GetFrameCount();
    // Compared as a difference so that a frame number near the top cannot wrap around.
    SeekTo(m_nCurFrame < nFrames && nFrames - m_nCurFrame > kFramesPerSecond
               ? m_nCurFrame + kFramesPerSecond
               : nFrames);
}

void CSourceDlg::Tail()
{
    SeekTo(GetFrameCount());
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
    {
        m_nCurFrame = m_pGraph->GetCurFrame();
        m_pAudio->Follow(CSysRef::FrameToSec(double(m_nCurFrame)));
    }
    if (quint32(m_Slider.value()) != m_nCurFrame)
        m_Slider.setValue(int(m_nCurFrame));
    m_Timecode.SetTimecodeText(CSysRef::FrameToTCString(m_nCurFrame));
    emit StateChanged();
}

void CSourceDlg::SeekTo(quint32 nFrame)
{
    m_nCurFrame = nFrame;
    m_Slider.setValue(int(nFrame));
    m_pGraph->SeekTo(nFrame);
    RestartAudio(nFrame);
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
    RestartAudio(m_nCurFrame);
    emit StateChanged();
}

void CSourceDlg::RestartAudio(quint32 nFrame)
{
    // Sound follows the picture at the normal rate only; at any other rate it is muted.
    if (IsPlaying() && std::abs(m_dRate - 1.0) < 1e-9)
        m_pAudio->Start(CSysRef::FrameToSec(double(nFrame)));
    else
        m_pAudio->Stop();
}

void CSourceDlg::FillPictureArea()
{
    // Without a video the picture area is erased like the rest; a video gets a black screen.
    if (m_pGraph)
        m_pGraph->SetBackColor(IsVideoLoaded() ? QColor(Qt::black) : ColorFromRef(m_clrBack));
}

quint32 CSourceDlg::GetFrameCount() const
{
    return CSysRef::SecToFrame(m_pGraph->GetDuration());
}
