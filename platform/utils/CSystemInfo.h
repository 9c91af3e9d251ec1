#pragma once

#include <QString>

// Paths of the running program. Reentrant; callers on any thread.
class CSystemInfo
{
public:
    // Folder of the running executable at the first call, ending in '/'.
    QString GetExePath() const;
    // Nonzero when a regular file exists at strPath.
    int IsExistFile(const QString& strPath) const;
    // Where the settings file and the default "ImageDir" live, ending in '/':
    // $PICTAVO_HOME if set, else the executable's folder when writable, else
    // $XDG_DATA_HOME/Pictavo/. Worked out once, at the first call (start-up), and created if
    // missing.
    QString GetDataPath() const;
};

extern CSystemInfo g_ExtSysInfo;
