#include "CSystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>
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
        return QFile::decodeName(env);
    return QDir::homePath() + "/.local/share";
}
} // namespace

QString CSystemInfo::GetExePath() const
{
    // Fixed at the first call (g_SetObj's static construction): an executable replaced while
    // it runs (a rebuild, an upgrade) leaves /proc/self/exe naming "<path> (deleted)".
    static const QString s_strExePath = []
    {
        // Read /proc directly: this may run before any QCoreApplication exists.
        char szTarget[PATH_MAX];
        const ssize_t nLength = readlink("/proc/self/exe", szTarget, sizeof szTarget);
        if (nLength <= 0 || size_t(nLength) >= sizeof szTarget)
            return WithSlash(QDir::currentPath());
        QString strExe = QFile::decodeName(QByteArray(szTarget, nLength));
        const QLatin1String deleted(" (deleted)");
        if (strExe.endsWith(deleted))
            strExe.chop(deleted.size());
        return WithSlash(QFileInfo(strExe).absolutePath());
    }();
    return s_strExePath;
}

int CSystemInfo::IsExistFile(const QString& strPath) const
{
    const QFileInfo info(strPath);
    return info.exists() && info.isFile() ? 1 : 0;
}

QString CSystemInfo::GetDataPath() const
{
    // Fixed at the first call: the settings file is read and written in one place however the
    // environment or the executable change meanwhile.
    static const QString s_strDataPath = []
    {
        QString strPath;
        const QByteArray home = qgetenv("PICTAVO_HOME");
        if (!home.isEmpty())
            strPath = WithSlash(QFile::decodeName(home));
        else
        {
            strPath = g_ExtSysInfo.GetExePath();
            if (access(QFile::encodeName(strPath).constData(), W_OK) != 0)
                strPath = WithSlash(XdgDataHome()) + "Pictavo/";
        }
        QDir().mkpath(strPath);
        return strPath;
    }();
    return s_strDataPath;
}
