#include "CDeviceList.h"

#include "CV4l2Device.h"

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
    const auto nDigits = strPath.find_last_not_of("0123456789");
    if (nDigits == std::string::npos || nDigits + 1 == strPath.size())
        return std::numeric_limits<long>::max();
    return std::stol(strPath.substr(nDigits + 1));
}
} // namespace

std::vector<SDeviceInfo> CDeviceList::Enumerate()
{
    return Build(ListV4l2Sources(), &CV4l2Device::IsCaptureDevice, TestCameraCount());
}

std::vector<SDeviceInfo> CDeviceList::Build(std::vector<SSource> lstSources, const Probe& probe,
                                            int nTestCameras)
{
    std::stable_sort(lstSources.begin(), lstSources.end(),
                     [](const SSource& a, const SSource& b)
                     { return NodeNumber(a.strPath) < NodeNumber(b.strPath); });
    std::vector<SDeviceInfo> lstDevices;
    for (const SSource& src : lstSources)
    {
        if (!probe(src.strPath))
            continue;
        lstDevices.push_back(
            {SDeviceInfo::EKind::V4l2, src.strPath,
             src.strName.isEmpty() ? QString::fromStdString(src.strPath) : src.strName});
    }
    for (int i = 1; i <= nTestCameras; ++i)
        lstDevices.push_back(
            {SDeviceInfo::EKind::TestPattern, {}, QStringLiteral("Test Pattern %1").arg(i)});
    return lstDevices;
}

int CDeviceList::TestCameraCount()
{
    bool bOk = false;
    const int n = qEnvironmentVariableIntValue("PICTAVO_TEST_CAMERAS", &bOk);
    return bOk && n > 0 ? n : 0;
}

void CDeviceList::RegisterDevices()
{
    static std::once_flag s_registered;
    std::call_once(s_registered, [] { avdevice_register_all(); });
}

std::vector<CDeviceList::SSource> CDeviceList::ListV4l2Sources()
{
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
            lstSources.push_back(
                {pInfo->device_name,
                 QString::fromUtf8(pInfo->device_description ? pInfo->device_description : "")});
    }
    avdevice_free_list_devices(&pList);
    return lstSources;
}
