#pragma once

#include "CV4l2Rows.h"

#include <optional>
#include <string>
#include <vector>

// An open V4L2 node for controls and format queries (not for streaming, which FFmpeg does).
// User-interface thread.
class CV4l2Device
{
public:
    explicit CV4l2Device(const std::string& strPath);
    ~CV4l2Device();
    CV4l2Device(const CV4l2Device&) = delete;
    CV4l2Device& operator=(const CV4l2Device&) = delete;

    // What VIDIOC_QUERYCAP tells of a node that captures video.
    struct SCapInfo
    {
        QString strCard; // the card name, completed from sysfs where the driver cut it short
        std::string strBus;
    };

    bool IsOpen() const { return m_nFd >= 0; }
    // True when strPath opens as a video capture device.
    static bool IsCaptureDevice(const std::string& strPath);
    // The card and bus of a video capture node; none for any other node (output, metadata,
    // radio, VBI, touch) or one that does not open.
    static std::optional<SCapInfo> QueryCapture(const std::string& strPath);
    // The card name where the driver's 31 characters cut it: the longest of the longer names
    // that start with it, else strCard.
    static QString FullCardName(const QString& strCard, const std::vector<QString>& lstLonger);

    // The format the device is set to now, as a channel is built with it; none when FFmpeg
    // cannot read its pixel format.
    std::optional<SCaptureFormat> CurrentFormat() const;

    std::vector<SControlRow> QueryControls() const;
    bool SetControl(quint32 nId, int nValue) const;
    std::vector<SFormatDesc> QueryFormats() const;

private:
    int Ioctl(unsigned long nRequest, void* pArg) const;

    int m_nFd = -1;
};
