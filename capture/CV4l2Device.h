#pragma once

#include "CV4l2Rows.h"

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

    bool IsOpen() const { return m_nFd >= 0; }
    // True when strPath opens as a video capture device.
    static bool IsCaptureDevice(const std::string& strPath);

    std::vector<SControlRow> QueryControls() const;
    bool SetControl(quint32 nId, int nValue) const;
    std::vector<SFormatDesc> QueryFormats() const;

private:
    int Ioctl(unsigned long nRequest, void* pArg) const;

    int m_nFd = -1;
};
