#include "CV4l2Device.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

CV4l2Device::CV4l2Device(const std::string& strPath)
    : m_nFd(::open(strPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
{
}

CV4l2Device::~CV4l2Device()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

int CV4l2Device::Ioctl(unsigned long nRequest, void* pArg) const
{
    int nResult;
    do
        nResult = ::ioctl(m_nFd, nRequest, pArg);
    while (nResult < 0 && errno == EINTR);
    return nResult;
}

bool CV4l2Device::IsCaptureDevice(const std::string& strPath)
{
    CV4l2Device dev(strPath);
    v4l2_capability cap{};
    if (!dev.IsOpen() || dev.Ioctl(VIDIOC_QUERYCAP, &cap) < 0)
        return false;
    const quint32 nCaps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (nCaps & V4L2_CAP_VIDEO_CAPTURE) && (nCaps & V4L2_CAP_STREAMING);
}

std::vector<SControlRow> CV4l2Device::QueryControls() const
{
    std::vector<SControlRow> lstRows;
    if (!IsOpen())
        return lstRows;
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (Ioctl(VIDIOC_QUERYCTRL, &query) == 0)
    {
        std::vector<v4l2_querymenu> lstMenu;
        if (query.type == V4L2_CTRL_TYPE_MENU || query.type == V4L2_CTRL_TYPE_INTEGER_MENU)
            for (int i = query.minimum; i <= query.maximum; ++i)
            {
                v4l2_querymenu item{};
                item.id = query.id;
                item.index = static_cast<__u32>(i);
                if (Ioctl(VIDIOC_QUERYMENU, &item) == 0)
                    lstMenu.push_back(item);
            }
        v4l2_control value{};
        value.id = query.id;
        const int nValue = Ioctl(VIDIOC_G_CTRL, &value) == 0 ? value.value : query.default_value;
        if (auto row = CV4l2Rows::ControlRow(query, nValue, lstMenu))
            lstRows.push_back(std::move(*row));
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return lstRows;
}

bool CV4l2Device::SetControl(quint32 nId, int nValue) const
{
    v4l2_control value{};
    value.id = nId;
    value.value = nValue;
    return IsOpen() && Ioctl(VIDIOC_S_CTRL, &value) == 0;
}

std::vector<SFormatDesc> CV4l2Device::QueryFormats() const
{
    std::vector<SFormatDesc> lstFormats;
    if (!IsOpen())
        return lstFormats;
    for (__u32 nFormat = 0;; ++nFormat)
    {
        SFormatDesc format;
        format.desc.index = nFormat;
        format.desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(VIDIOC_ENUM_FMT, &format.desc) < 0)
            break;
        for (__u32 nSize = 0;; ++nSize)
        {
            SFormatDesc::SSize size;
            size.size.index = nSize;
            size.size.pixel_format = format.desc.pixelformat;
            if (Ioctl(VIDIOC_ENUM_FRAMESIZES, &size.size) < 0)
                break;
            const bool bDiscrete = size.size.type == V4L2_FRMSIZE_TYPE_DISCRETE;
            for (__u32 nInterval = 0;; ++nInterval)
            {
                v4l2_frmivalenum ival{};
                ival.index = nInterval;
                ival.pixel_format = format.desc.pixelformat;
                ival.width = bDiscrete ? size.size.discrete.width : size.size.stepwise.max_width;
                ival.height = bDiscrete ? size.size.discrete.height : size.size.stepwise.max_height;
                if (Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &ival) < 0)
                    break;
                size.lstIntervals.push_back(ival);
                if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                    break;
            }
            format.lstSizes.push_back(std::move(size));
            if (!bDiscrete)
                break;
        }
        lstFormats.push_back(std::move(format));
    }
    return lstFormats;
}
