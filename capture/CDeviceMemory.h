#pragma once

#include "CV4l2Rows.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The format and control values the user chose for a camera, kept across runs in the
// program's settings profile (QSettings "QBMSoft"/"Pictavo", group "Lensora"), keyed by the
// device's identity (SDeviceInfo::strIdentity). User-interface thread.
class CDeviceMemory
{
public:
    explicit CDeviceMemory(QString strIdentity);

    std::optional<SCaptureFormat> Format() const;
    void SetFormat(const SCaptureFormat& fmt) const;
    // Control id and value, in ascending id order (automatic modes before what they hold).
    std::vector<std::pair<quint32, int>> Controls() const;
    void SetControl(quint32 nId, int nValue) const;

private:
    QString Group() const;

    QString m_strIdentity;
};
