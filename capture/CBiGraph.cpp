#include "CBiGraph.h"

#include "CDeviceMemory.h"
#include "CDialogSeam.h"
#include "CFrameSource.h"
#include "CV4l2Device.h"
#include "CVideoControlsDlg.h"
#include "CVideoFormatDlg.h"
#include "CVideoWidget.h"

#include <QApplication>
#include <QObject>
#include <algorithm>
#include <pthread.h>

extern "C"
{
#include <libavutil/error.h>
}

namespace
{
// FFmpeg's own error tags as the system errors a host can tell its user about: a stream that
// ended is a device that went away (EIO), data FFmpeg cannot read a format it does not support.
int SystemError(int nError)
{
    if (nError > -4096)
        return nError;
    return nError == AVERROR_EOF ? AVERROR(EIO) : AVERROR(EINVAL);
}
} // namespace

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
    else
        m_fmt = StartFormat();
    m_bBuilt = true;
    return 0;
}

int CBiGraph::ReleaseGraph()
{
    EndStreaming();
    m_eState = EState::Stopped;
    return 0;
}

SCaptureFormat CBiGraph::StartFormat() const
{
    // The format chosen last time, while the device still offers it; else the device's own
    // current format, not one FFmpeg would pick.
    if (const auto remembered = CDeviceMemory(m_dev.strIdentity).Format())
        for (const SFormatRow& row : FormatRows())
            if (row.fmt == *remembered)
                return *remembered;
    return CV4l2Device(m_dev.strPath).CurrentFormat().value_or(SCaptureFormat{});
}

void CBiGraph::ApplyRememberedControls() const
{
    if (m_dev.eKind != SDeviceInfo::EKind::V4l2)
        return;
    const CV4l2Device device(m_dev.strPath);
    // A control the device no longer takes (inactive now, out of range) is left as it is.
    for (const auto& [nId, nValue] : CDeviceMemory(m_dev.strIdentity).Controls())
        device.SetControl(nId, nValue);
}

int CBiGraph::Run()
{
    if (!m_bBuilt)
        return 0;
    // A stream that ended by itself (device unplugged) is started again.
    int nResult = 0;
    if (m_eState != EState::Running || m_bStreamEnded)
    {
        EndStreaming();
        ApplyRememberedControls();
        nResult = StartStreaming();
    }
    m_eState = nResult < 0 ? EState::Stopped : EState::Running;
    return nResult;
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

int CBiGraph::StartStreaming()
{
    m_bStreamEnded = false;
    m_nFault.store(0, std::memory_order_release);
    std::promise<int> opened;
    std::future<int> result = opened.get_future();
    m_thread = std::jthread([this, dev = m_dev, fmt = m_fmt, &opened](std::stop_token stop)
                            { StreamProc(std::move(stop), dev, fmt, opened); });
    const int nResult = result.get();
    if (nResult < 0)
        EndStreaming();
    return nResult;
}

void CBiGraph::EndStreaming()
{
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    m_thread.join();
}

void CBiGraph::StreamProc(std::stop_token stop, SDeviceInfo dev, SCaptureFormat fmt,
                          std::promise<int>& opened)
{
    const std::string strName = "lensora-ch" + std::to_string(m_nDevice);
    pthread_setname_np(pthread_self(), strName.substr(0, 15).c_str());
    int nResult = 0;
    {
        CFrameSource source(stop);
        nResult = SystemError(source.Open(dev, fmt));
        // opened lives on the waiting thread's stack: untouched after this.
        opened.set_value(nResult);
        if (nResult == 0)
        {
            SFrame frame;
            while ((nResult = source.ReadFrame(frame)) == 0)
            {
                BufferCB(frame);
                if (m_slot.Publish(frame) && m_bShowing)
                    QMetaObject::invokeMethod(
                        m_pNotifier.get(), [this] { OnFrameReady(); }, Qt::QueuedConnection);
            }
        }
    }
    if (!stop.stop_requested())
        m_nFault.store(nResult < 0 ? SystemError(nResult) : AVERROR(EIO),
                       std::memory_order_release);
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
    const CDeviceMemory memory(m_dev.strIdentity);
    const auto apply = [&](quint32 nId, int nValue)
    {
        const auto itRow = std::find_if(lstRows.begin(), lstRows.end(),
                                        [nId](const SControlRow& row) { return row.nId == nId; });
        // Buttons act once (vivid's Disconnect among them): they are never replayed.
        if (device.SetControl(nId, nValue) && itRow != lstRows.end() &&
            itRow->eKind != SControlRow::EKind::Button)
            memory.SetControl(nId, nValue);
    };
    CVideoControlsDlg dlg(
        lstRows, apply, [&device] { return device.QueryControls(); }, QApplication::activeWindow());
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
    std::vector<SFormatRow> lstRows = FormatRows();
    if (!lstRows.empty())
    {
        auto itCurrent = std::find_if(lstRows.begin(), lstRows.end(),
                                      [this](const SFormatRow& row) { return row.fmt == m_fmt; });
        // A size set from a range, or a rate the list rounds, is still offered as in use.
        if (itCurrent == lstRows.end() && m_fmt.nWidth > 0)
            itCurrent = lstRows.insert(
                lstRows.begin(),
                {m_fmt, CV4l2Rows::FormatText(QString::fromStdString(m_fmt.strInput), m_fmt.nWidth,
                                              m_fmt.nHeight, m_fmt.nFps)});
        const int nCurrent =
            itCurrent == lstRows.end() ? -1 : static_cast<int>(itCurrent - lstRows.begin());
        CVideoFormatDlg dlg(lstRows, nCurrent, QApplication::activeWindow());
        if (CDialogSeam::Run(dlg) == QDialog::Accepted && dlg.SelectedRow() >= 0)
        {
            m_fmt = lstRows[static_cast<size_t>(dlg.SelectedRow())].fmt;
            if (m_dev.eKind == SDeviceInfo::EKind::V4l2)
                CDeviceMemory(m_dev.strIdentity).SetFormat(m_fmt);
        }
    }
    if (eState == EState::Running)
    {
        const int nResult = StartStreaming();
        if (nResult < 0)
        {
            m_eState = EState::Stopped;
            return nResult;
        }
    }
    return 0;
}
