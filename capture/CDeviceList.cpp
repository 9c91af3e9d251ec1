/*
 * Builds the list of capture devices from the nodes FFmpeg reports and a test pattern count read
 * from the environment. Enumerate gathers both and hands them to Build, which sorts the nodes,
 * drops those the probe refuses and gives the rest their names and identities. Build gets its
 * sources and its probe as arguments and opens no device by itself.
 */
#include "CDeviceList.h"

#include <QByteArray>
#include <algorithm>
#include <limits>
#include <mutex>

extern "C"
{
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace
{
// Node number of "/dev/videoN", for the system's order; unnumbered nodes go last.
long NodeNumber(const std::string& strPath)
{
    // For "/dev/video10" the last non-digit is the 'o' at index 9, so the result is 10; compared
    // as text, that node would sort before "/dev/video2".
    const auto nDigits = strPath.find_last_not_of("0123456789");
    if (nDigits == std::string::npos || nDigits + 1 == strPath.size())
        return std::numeric_limits<long>::max();
    return std::stol(strPath.substr(nDigits + 1));
}
} // namespace

std::vector<SDeviceInfo> CDeviceList::Enumerate()
{
    return Build(ListV4l2Sources(), &CV4l2Device::QueryCapture, TestCameraCount());
}

std::vector<SDeviceInfo> CDeviceList::Build(std::vector<SSource> lstSources, const Probe& probe,
                                            int nTestCameras)
{
    // Nodes without a number share one sort value, so the stable sort keeps them in the order they
    // were listed.
    std::stable_sort(lstSources.begin(), lstSources.end(),
                     [](const SSource& a, const SSource& b)
                     { return NodeNumber(a.strPath) < NodeNumber(b.strPath); });
    struct SCamera
    {
        std::string strPath;
        CV4l2Device::SCapInfo info;
    };
    std::vector<SCamera> lstCameras;
    for (const SSource& src : lstSources)
        if (auto info = probe(src.strPath))
        {
            // A blank card name falls back to the node path, so that the channel still has a name
            // to show.
            if (info->strCard.isEmpty())
                info->strCard = QString::fromStdString(src.strPath);
            lstCameras.push_back({src.strPath, std::move(*info)});
        }

    std::vector<SDeviceInfo> lstDevices;
    for (const SCamera& cam : lstCameras)
    {
        // Rank among the cameras of the same card, by bus position then node; and among the
        // nodes of one device (colour and infrared of one laptop camera).
        int nRank = 0;
        int nNodeRank = 0;
        // Refused nodes are already gone from lstCameras, so both ranks count usable cameras only.
        for (const SCamera& other : lstCameras)
        {
            if (&other == &cam || other.info.strCard != cam.info.strCard)
                continue;
            const bool bSameBus = other.info.strBus == cam.info.strBus;
            const bool bNodeBefore = NodeNumber(other.strPath) < NodeNumber(cam.strPath);
            if (other.info.strBus < cam.info.strBus || (bSameBus && bNodeBefore))
                ++nRank;
            if (bSameBus && bNodeBefore)
                ++nNodeRank;
        }
        const QString strBus = QString::fromStdString(cam.info.strBus);
        // Two "Cam" cards on buses "usb-1" and "usb-2" get ranks 0 and 1: the names are "Cam" and
        // "Cam (2)", the identities "Cam@usb-1#0" and "Cam@usb-2#0". The identity holds the node's
        // rank rather than its number, so renumbered nodes keep it as long as their order stays.
        lstDevices.push_back(
            {SDeviceInfo::EKind::V4l2, cam.strPath,
             nRank ? QStringLiteral("%1 (%2)").arg(cam.info.strCard).arg(nRank + 1)
                   : cam.info.strCard,
             QStringLiteral("%1@%2#%3").arg(cam.info.strCard, strBus).arg(nNodeRank)});
    }
    for (int i = 1; i <= nTestCameras; ++i)
    {
        const QString strName = QStringLiteral("Test Pattern %1").arg(i);
        lstDevices.push_back({SDeviceInfo::EKind::TestPattern, {}, strName, strName});
    }
    return lstDevices;
}

int CDeviceList::TestCameraCount()
{
    bool bOk = false;
    const int n = qEnvironmentVariableIntValue("PICTAVO_TEST_CAMERAS", &bOk);
    // A negative count is treated like an unset one.
    return bOk && n > 0 ? n : 0;
}

void CDeviceList::RegisterDevices()
{
    static std::once_flag s_registered;
    std::call_once(s_registered, [] { avdevice_register_all(); });
}

std::vector<CDeviceList::SSource> CDeviceList::ListV4l2Sources()
{
    // Must come before the lookup below, which finds "video4linux2" only once the device inputs
    // are registered.
    RegisterDevices();
    std::vector<SSource> lstSources;
    const AVInputFormat* pInput = av_find_input_format("video4linux2");
    AVDeviceInfoList* pList = nullptr;
    if (!pInput || avdevice_list_input_sources(pInput, nullptr, nullptr, &pList) < 0 || !pList)
    {
        avdevice_free_list_devices(&pList);
        return lstSources;
    }
    for (int i = 0; i < pList->nb_devices; ++i)
    {
        const AVDeviceInfo* pInfo = pList->devices[i];
        if (pInfo && pInfo->device_name)
            lstSources.push_back({pInfo->device_name});
    }
    avdevice_free_list_devices(&pList);
    return lstSources;
}
