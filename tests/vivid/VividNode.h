#pragma once

#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

// A vivid node opened beside Lensora, as another program would: sets its input, format and
// controls the way a test needs them. vivid's layout with n_devs=2: /dev/video0 and
// /dev/video4 capture, the other nodes do not.
class CVividNode
{
public:
    static constexpr const char* kFirst = "/dev/video0";
    static constexpr const char* kSecond = "/dev/video4";
    // vivid's inputs: 0 a webcam (discrete sizes), 3 HDMI (any size, scaled). The TV and
    // S-Video inputs change their first line from frame to frame.
    static constexpr int kWebcam = 0;
    static constexpr int kHdmi = 3;

    explicit CVividNode(const char* pszPath) : m_nFd(::open(pszPath, O_RDWR | O_CLOEXEC)) {}
    ~CVividNode()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    CVividNode(const CVividNode&) = delete;
    CVividNode& operator=(const CVividNode&) = delete;

    bool IsOpen() const { return m_nFd >= 0; }

    std::optional<v4l2_capability> Capability() const
    {
        v4l2_capability cap{};
        return Ioctl(VIDIOC_QUERYCAP, &cap) ? std::optional(cap) : std::nullopt;
    }
    bool SetInput(int nInput) const { return Ioctl(VIDIOC_S_INPUT, &nInput); }
    // S_FMT; false when the driver changed the pixel format or the size.
    bool SetFormat(quint32 nFourcc, int nWidth, int nHeight) const
    {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.pixelformat = nFourcc;
        format.fmt.pix.width = static_cast<__u32>(nWidth);
        format.fmt.pix.height = static_cast<__u32>(nHeight);
        format.fmt.pix.field = V4L2_FIELD_NONE;
        return Ioctl(VIDIOC_S_FMT, &format) && format.fmt.pix.pixelformat == nFourcc &&
               int(format.fmt.pix.width) == nWidth && int(format.fmt.pix.height) == nHeight;
    }
    v4l2_pix_format Format() const
    {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Ioctl(VIDIOC_G_FMT, &format);
        return format.fmt.pix;
    }
    // The id of the control of that name ("OSD Text Mode", "Disconnect"); 0 when none.
    quint32 ControlId(const char* pszName) const
    {
        v4l2_queryctrl query{};
        query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        while (Ioctl(VIDIOC_QUERYCTRL, &query))
        {
            if (std::strncmp(reinterpret_cast<const char*>(query.name), pszName,
                             sizeof query.name) == 0)
                return query.id;
            query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        }
        return 0;
    }
    bool SetControl(const char* pszName, int nValue) const
    {
        v4l2_control control{ControlId(pszName), nValue};
        return control.id && Ioctl(VIDIOC_S_CTRL, &control);
    }
    std::optional<int> Control(const char* pszName) const
    {
        v4l2_control control{ControlId(pszName), 0};
        return control.id && Ioctl(VIDIOC_G_CTRL, &control) ? std::optional(control.value)
                                                            : std::nullopt;
    }

private:
    bool Ioctl(unsigned long nRequest, void* pArg) const
    {
        int nResult;
        do
            nResult = ::ioctl(m_nFd, nRequest, pArg);
        while (nResult < 0 && errno == EINTR);
        return nResult == 0;
    }

    int m_nFd;
};
