#include "CBiGraph.h"

#include "CDialogSeam.h"
#include "CFrameSource.h"
#include "CV4l2Device.h"
#include "CVideoControlsDlg.h"
#include "CVideoFormatDlg.h"
#include "CVideoWidget.h"

#include <QApplication>
#include <QObject>
#include <pthread.h>

extern "C"
{
#include <libavutil/error.h>
}

CBiGraph::CBiGraph() : m_pNotifier(std::make_unique<QObject>()) {}

CBiGraph::~CBiGraph()
{
    EndStreaming();
    delete m_pWidget.data();
}

int CBiGraph::BuildGraph(int nDevice, const SDeviceInfo& dev)
{
    m_nDevice = nDevice;
    m_dev = dev;
    if (dev.eKind == SDeviceInfo::EKind::TestPattern)
        m_fmt = CFrameSource::s_TestPatternDefault;
    else if (!CV4l2Device::IsCaptureDevice(dev.strPath))
        return AVERROR(ENODEV);
    m_bBuilt = true;
    return 0;
}

int CBiGraph::ReleaseGraph()
{
    EndStreaming();
    m_eState = EState::Stopped;
    return 0;
}

int CBiGraph::Run()
{
    if (!m_bBuilt)
        return 0;
    // A stream that ended by itself (device unplugged) is started again.
    if (m_eState != EState::Running || m_bStreamEnded)
    {
        EndStreaming();
        StartStreaming();
    }
    m_eState = EState::Running;
    return 0;
}

int CBiGraph::Stop()
{
    EndStreaming();
    m_eState = EState::Stopped;
    return 0;
}

int CBiGraph::Pause()
{
    // The device is closed while paused; the widget keeps the last frame.
    EndStreaming();
    m_eState = EState::Paused;
    return 0;
}

void CBiGraph::StartStreaming()
{
    m_bStreamEnded = false;
    m_thread = std::jthread([this, dev = m_dev, fmt = m_fmt](std::stop_token stop)
                            { StreamProc(std::move(stop), dev, fmt); });
}

void CBiGraph::EndStreaming()
{
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    m_thread.join();
}

void CBiGraph::StreamProc(std::stop_token stop, SDeviceInfo dev, SCaptureFormat fmt)
{
    const std::string strName = "lensora-ch" + std::to_string(m_nDevice);
    pthread_setname_np(pthread_self(), strName.substr(0, 15).c_str());
    {
        CFrameSource source(stop);
        if (source.Open(dev, fmt) == 0)
        {
            SFrame frame;
            while (source.ReadFrame(frame) == 0)
            {
                BufferCB(frame);
                if (m_slot.Publish(frame) && m_bShowing)
                    QMetaObject::invokeMethod(
                        m_pNotifier.get(), [this] { OnFrameReady(); }, Qt::QueuedConnection);
            }
        }
    }
    m_bStreamEnded = true;
}

void CBiGraph::BufferCB(const SFrame& frame)
{
    std::lock_guard lock(m_mxCallBack);
    if (!m_pfnCallBack)
        return;
    // Frames are always converted to BGR24.
    m_pfnCallBack(m_nDevice, frame.lstData.data(), frame.nWidth, frame.nHeight, 24,
                  m_pCallBackUser);
}

void CBiGraph::SetCallBack(ChanCallBack pfn, void* pUser)
{
    std::lock_guard lock(m_mxCallBack);
    m_pfnCallBack = pfn;
    m_pCallBackUser = pUser;
}

void CBiGraph::OnFrameReady()
{
    if (m_pWidget)
        m_pWidget->ShowLatest(m_slot);
    else
        m_slot.Take(m_spare);
}

int CBiGraph::SetOwnerWindow(QWidget* pHost)
{
    if (!pHost)
        return 0;
    if (!m_pWidget)
    {
        m_pWidget = new CVideoWidget(pHost);
        m_bShowing = true;
        // Clears a wake-up that came while nothing was shown.
        m_pWidget->ShowLatest(m_slot);
    }
    else if (m_pWidget->parentWidget() != pHost)
        m_pWidget->setParent(pHost);
    m_pWidget->setGeometry(pHost->contentsRect());
    m_pWidget->show();
    return 0;
}

int CBiGraph::ShowSourcePages()
{
    if (!m_bBuilt || m_dev.eKind != SDeviceInfo::EKind::V4l2)
        return 1;
    CV4l2Device device(m_dev.strPath);
    const std::vector<SControlRow> lstRows = device.QueryControls();
    if (lstRows.empty())
        return 1;
    CVideoControlsDlg dlg(
        lstRows, [&device](quint32 nId, int nValue) { device.SetControl(nId, nValue); },
        QApplication::activeWindow());
    CDialogSeam::Run(dlg);
    return 0;
}

std::vector<SFormatRow> CBiGraph::TestPatternRows()
{
    std::vector<SFormatRow> lstRows;
    for (const auto& [nWidth, nHeight] : {std::pair{320, 240}, {640, 480}, {1280, 720}})
        lstRows.push_back(
            {{"", nWidth, nHeight, 30},
             CV4l2Rows::FormatText(QStringLiteral("YUYV 4:2:2"), nWidth, nHeight, 30)});
    return lstRows;
}

std::vector<SFormatRow> CBiGraph::FormatRows() const
{
    if (m_dev.eKind == SDeviceInfo::EKind::TestPattern)
        return TestPatternRows();
    return CV4l2Rows::FormatRows(CV4l2Device(m_dev.strPath).QueryFormats());
}

int CBiGraph::ShowFormatPages()
{
    if (!m_bBuilt)
        return AVERROR(ENODEV);
    const EState eState = m_eState;
    EndStreaming();
    const std::vector<SFormatRow> lstRows = FormatRows();
    if (!lstRows.empty())
    {
        int nCurrent = -1;
        for (size_t i = 0; i < lstRows.size(); ++i)
            if (lstRows[i].fmt == m_fmt)
                nCurrent = static_cast<int>(i);
        CVideoFormatDlg dlg(lstRows, nCurrent, QApplication::activeWindow());
        if (CDialogSeam::Run(dlg) == QDialog::Accepted && dlg.SelectedRow() >= 0)
            m_fmt = lstRows[static_cast<size_t>(dlg.SelectedRow())].fmt;
    }
    if (eState == EState::Running)
        StartStreaming();
    return 0;
}
