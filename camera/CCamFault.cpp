#include "CCamFault.h"

#include <cerrno>
#include <cstring>

QString CCamFault::Reason(int nFault)
{
    switch (-nFault)
    {
    case 0:
        return {};
    case EBUSY:
        return QStringLiteral("in use by another program");
    case ENODEV:
    case ENXIO:
    case ENOENT:
    case EIO:
    case EPIPE:
        return QStringLiteral("disconnected");
    case EINVAL:
    case ERANGE:
    case ENOSYS:
    // FFmpeg's video4linux2 input refuses a format whose buffers are smaller than it computes
    // for the size (planar 4:2:0 at some widths) with ENOMEM.
    case ENOMEM:
        return QStringLiteral("format not supported");
    case ETIMEDOUT:
        return QStringLiteral("not sending pictures");
    case EACCES:
    case EPERM:
        return QStringLiteral("not accessible (permission denied)");
    default:
        return QString::fromLocal8Bit(std::strerror(-nFault));
    }
}

QString CCamFault::Message(const QString& strChanName, int nFault)
{
    return QStringLiteral("%1: %2\nPress Preview to try again.").arg(strChanName, Reason(nFault));
}
