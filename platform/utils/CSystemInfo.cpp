#include "CSystemInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

CSystemInfo g_ExtSysInfo;

namespace
{
QString WithSlash(QString strPath)
{
    if (!strPath.endsWith('/'))
        strPath += '/';
    return strPath;
}

QString XdgDataHome()
{
    const QByteArray env = qgetenv("XDG_DATA_HOME");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::homePath() + "/.local/share";
}
} // namespace

QString CSystemInfo::GetExePath() const
{
    // Read /proc directly: this may run before any QCoreApplication exists (g_SetObj's
    // static construction uses it).
    const QString strExe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return WithSlash(QFileInfo(strExe).absolutePath());
}

int CSystemInfo::IsExistFile(const QString& strPath) const
{
    const QFileInfo info(strPath);
    return info.exists() && info.isFile() ? 1 : 0;
}

QString CSystemInfo::GetDataPath() const
{
    QString strPath;
    const QByteArray home = qgetenv("PICTAVO_HOME");
    if (!home.isEmpty())
        strPath = WithSlash(QString::fromLocal8Bit(home));
    else
    {
        strPath = GetExePath();
        if (access(QFile::encodeName(strPath).constData(), W_OK) != 0)
            strPath = WithSlash(XdgDataHome()) + "Pictavo/";
    }
    QDir().mkpath(strPath);
    return strPath;
}
