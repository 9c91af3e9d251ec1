/*
 * Asks a V4L2 node about its identity, formats and controls through ioctl calls on a descriptor
 * held for the object's lifetime. The constructor does not report a failed open; the query methods
 * test IsOpen and return an empty result or false instead. The lists are built by asking for one
 * index or id after another until the driver refuses, so an error there is the normal end. Raw
 * driver structures are turned into rows and names by CV4l2Rows.
 */
#include "CV4l2Device.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// O_NONBLOCK keeps the calls on this descriptor from waiting for a frame, and O_CLOEXEC keeps
// child programs from inheriting the open device.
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
    // A signal can interrupt the call before it has done its work; only that case is repeated,
    // other errors go to the caller.
    do
        nResult = ::ioctl(m_nFd, nRequest, pArg);
    while (nResult < 0 && errno == EINTR);
    return nResult;
}

bool CV4l2Device::IsCaptureDevice(const std::string& strPath)
{
    return QueryCapture(strPath).has_value();
}

// The local device object closes the node on every return path, so it is free again before
// streaming opens it.
std::optional<CV4l2Device::SCapInfo> CV4l2Device::QueryCapture(const std::string& strPath)
{
    CV4l2Device dev(strPath);
    v4l2_capability cap{};
    if (!dev.IsOpen() || dev.Ioctl(VIDIOC_QUERYCAP, &cap) < 0)
        return std::nullopt;
    // The capabilities field describes the whole physical device, device_caps this node alone. A
    // camera's metadata node can thus show video capture in the first but not in the second, and
    // is refused below.
    const quint32 nCaps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(nCaps & V4L2_CAP_VIDEO_CAPTURE) || !(nCaps & V4L2_CAP_STREAMING))
        return std::nullopt;
    const auto Text = [](const __u8* psz, size_t nSize)
    {
        const char* p = reinterpret_cast<const char*>(psz);
        // Bounded by the field size, so a text that fills the field without a terminating zero is
        // not read past its end.
        return std::string(p, strnlen(p, nSize));
    };
    SCapInfo info{QString::fromStdString(Text(cap.card, sizeof cap.card)),
                  Text(cap.bus_info, sizeof cap.bus_info)};
    // The card field has 32 bytes, one of them for the terminating zero. A name of 31 bytes may
    // have been cut off and is looked up; one of 30 bytes fitted and is kept.
    if (info.strCard.toUtf8().size() + 1 >= static_cast<qsizetype>(sizeof cap.card))
    {
        // USB cameras: the interface and the device carry the whole product name.
        const QString strNode = QFileInfo(QString::fromStdString(strPath)).fileName();
        const QString strSys = QStringLiteral("/sys/class/video4linux/%1/device/").arg(strNode);
        std::vector<QString> lstLonger;
        for (const QString& strFile :
             {strSys + QStringLiteral("interface"), strSys + QStringLiteral("../product")})
        {
            QFile file(strFile);
            if (file.open(QIODevice::ReadOnly))
                lstLonger.push_back(QString::fromUtf8(file.readAll()).trimmed());
        }
        info.strCard = FullCardName(info.strCard, lstLonger);
    }
    return info;
}

// Picks the longest candidate that begins with the reported name: "Integrated Web" with
// "Integrated Webcam HD" gives the latter, while an unrelated product name is ignored. Without a
// match the reported name stays.
QString CV4l2Device::FullCardName(const QString& strCard, const std::vector<QString>& lstLonger)
{
    QString strFull = strCard;
    for (const QString& strName : lstLonger)
        if (strName.size() > strFull.size() && strName.startsWith(strCard))
            strFull = strName;
    return strFull;
}

std::optional<SCaptureFormat> CV4l2Device::CurrentFormat() const
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (!IsOpen() || Ioctl(VIDIOC_G_FMT, &format) < 0)
        return std::nullopt;
    SCaptureFormat fmt{CV4l2Rows::InputName(format.fmt.pix.pixelformat),
                       static_cast<int>(format.fmt.pix.width),
                       static_cast<int>(format.fmt.pix.height), 0};
    // A pixel format without an input name could not be requested again when opening the stream,
    // so it counts as no format.
    if (fmt.strInput.empty())
        return std::nullopt;
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The rate is optional: if the driver does not report it, nFps stays 0 and the size is still
    // returned.
    if (Ioctl(VIDIOC_G_PARM, &parm) == 0)
        fmt.nFps = CV4l2Rows::Fps(parm.parm.capture.timeperframe);
    return fmt;
}

std::vector<SControlRow> CV4l2Device::QueryControls() const
{
    std::vector<SControlRow> lstRows;
    if (!IsOpen())
        return lstRows;
    v4l2_queryctrl query{};
    // With this flag the driver returns the first control whose id is above the given one and
    // writes the real id into query.id.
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
                // Menus may have gaps; an index the driver refuses is skipped and the later ones
                // are still asked for.
                if (Ioctl(VIDIOC_QUERYMENU, &item) == 0)
                    lstMenu.push_back(item);
            }
        v4l2_control value{};
        value.id = query.id;
        // A control whose value cannot be read is shown with its default.
        const int nValue = Ioctl(VIDIOC_G_CTRL, &value) == 0 ? value.value : query.default_value;
        if (auto row = CV4l2Rows::ControlRow(query, nValue, lstMenu))
            lstRows.push_back(std::move(*row));
        // The driver has replaced the id with the found one, so the flag must be set again to move
        // on; without it the same control would be queried forever.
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
                // For a range of sizes the intervals are asked for at its largest size only.
                ival.width = bDiscrete ? size.size.discrete.width : size.size.stepwise.max_width;
                ival.height = bDiscrete ? size.size.discrete.height : size.size.stepwise.max_height;
                if (Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &ival) < 0)
                    break;
                size.lstIntervals.push_back(ival);
                // An answer that is not discrete describes the whole range of intervals in one
                // entry, so there is no next index to ask for.
                if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                    break;
            }
            format.lstSizes.push_back(std::move(size));
            // Likewise a size range is a single entry, whereas discrete sizes continue until the
            // driver refuses an index.
            if (!bDiscrete)
                break;
        }
        lstFormats.push_back(std::move(format));
    }
    return lstFormats;
}
