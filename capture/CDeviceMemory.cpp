/*
 * Stores one device's chosen format and control values in QSettings and reads them back. Each
 * method opens the profile anew and enters the group derived from the identity, so the object
 * holds nothing but that identity. What is read is checked first, and entries that don't parse are
 * left out.
 */
#include "CDeviceMemory.h"

#include <QSettings>
#include <QStringList>

namespace
{
// QSettings cannot be copied; returning the temporary directly constructs it in the caller's
// variable.
QSettings Profile()
{
    return QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"));
}
} // namespace

CDeviceMemory::CDeviceMemory(QString strIdentity) : m_strIdentity(std::move(strIdentity)) {}

QString CDeviceMemory::Group() const
{
    // An identity may hold '/' and other characters QSettings reads as structure.
    return QStringLiteral("Lensora/") +
           QString::fromLatin1(m_strIdentity.toUtf8().toPercentEncoding());
}

std::optional<SCaptureFormat> CDeviceMemory::Format() const
{
    QSettings settings = Profile();
    settings.beginGroup(Group());
    const QStringList lstParts = settings.value(QStringLiteral("Format")).toStringList();
    if (lstParts.size() != 4)
        return std::nullopt;
    SCaptureFormat fmt{lstParts[0].toStdString(), lstParts[1].toInt(), lstParts[2].toInt(),
                       lstParts[3].toInt()};
    // toInt yields 0 for text that is no number, so a damaged width or height is refused here. A
    // rate of 0 is accepted, and an empty input name makes the whole entry count as absent.
    if (fmt.strInput.empty() || fmt.nWidth <= 0 || fmt.nHeight <= 0 || fmt.nFps < 0)
        return std::nullopt;
    return fmt;
}

void CDeviceMemory::SetFormat(const SCaptureFormat& fmt) const
{
    QSettings settings = Profile();
    settings.beginGroup(Group());
    settings.setValue(QStringLiteral("Format"),
                      QStringList{QString::fromStdString(fmt.strInput), QString::number(fmt.nWidth),
                                  QString::number(fmt.nHeight), QString::number(fmt.nFps)});
}

std::vector<std::pair<quint32, int>> CDeviceMemory::Controls() const
{
    QSettings settings = Profile();
    settings.beginGroup(Group() + QStringLiteral("/Controls"));
    std::vector<std::pair<quint32, int>> lstControls;
    for (const QString& strKey : settings.childKeys())
    {
        bool bIdOk = false;
        bool bValueOk = false;
        const quint32 nId = strKey.toUInt(&bIdOk);
        const int nValue = settings.value(strKey).toInt(&bValueOk);
        if (bIdOk && bValueOk)
            lstControls.emplace_back(nId, nValue);
    }
    // Keys come back as text, where "10" sorts before "9"; sorting the parsed pairs gives the
    // numeric id order callers rely on.
    std::sort(lstControls.begin(), lstControls.end());
    return lstControls;
}

void CDeviceMemory::SetControl(quint32 nId, int nValue) const
{
    QSettings settings = Profile();
    settings.beginGroup(Group() + QStringLiteral("/Controls"));
    settings.setValue(QString::number(nId), nValue);
}
