/*
 * Loads and saves the settings object, library included, as one file, and puts an unusable file
 * aside under the same name plus ".bak". LoadSettings moves a file it cannot open and copies one
 * whose content is damaged, then describes the outcome in its report. SaveSettings replaces the
 * old file only after everything has been stored without error.
 */
#include "SettingsFile.h"

#include "CArchive.h"
#include "CSetObj.h"
#include "CSystemInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace
{
// Copies the whole of file (from its start) to strBackupPath, replacing an older backup only
// once the new one is complete.
bool CopyAside(QFile& file, const QString& strBackupPath, QString* pstrError)
{
    QSaveFile backup(strBackupPath);
    // The archive has already read from this file, so the copy must go back to the start.
    if (!file.seek(0) || !backup.open(QIODevice::WriteOnly))
    {
        *pstrError = backup.errorString();
        return false;
    }
    char buf[64 * 1024];
    for (;;)
    {
        const qint64 nRead = file.read(buf, sizeof buf);
        if (nRead < 0)
        {
            *pstrError = file.errorString();
            backup.cancelWriting();
            return false;
        }
        // Zero bytes mean the end of the file; errors were caught above as negative values.
        if (nRead == 0)
            break;
        if (backup.write(buf, nRead) != nRead)
        {
            *pstrError = backup.errorString();
            // After this the temporary file is dropped and an older backup stays as it was.
            backup.cancelWriting();
            return false;
        }
    }
    if (!backup.commit())
    {
        *pstrError = backup.errorString();
        return false;
    }
    return true;
}

// Renames, replacing an older backup; needs no read access to the file.
bool MoveAside(const QString& strPath, const QString& strBackupPath)
{
    // rename works on the directory entries, which is why a file without read permission can still
    // be moved.
    return std::rename(QFile::encodeName(strPath).constData(),
                       QFile::encodeName(strBackupPath).constData()) == 0;
}
} // namespace

QString SettingsFilePath()
{
    return g_ExtSysInfo.GetDataPath() + QStringLiteral("pvOptions.dat");
}

bool LoadSettings(const QString& strPath, CSetObj* pSet, SettingsLoadReport* pReport)
{
    SettingsLoadReport report;
    const QString strBackupPath = strPath + QStringLiteral(".bak");
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
    {
        // A file that does not exist, as on a first start, is no error: the report keeps bOpened
        // false and an empty reason.
        if (file.exists())
        {
            report.strReason = file.errorString();
            // The save at exit would replace a library this run could not read.
            if (QFileInfo(strPath).isFile() && MoveAside(strPath, strBackupPath))
            {
                report.strBackupPath = strBackupPath;
                report.strReason += QStringLiteral("; it was moved to %1").arg(strBackupPath);
            }
        }
        if (pReport)
            *pReport = report;
        return false;
    }
    report.bOpened = true;

    CArchive ar(&file, CArchive::EMode::Load);
    // On a damaged file Serialize leaves *pSet as it was, so the caller goes on with its earlier
    // options and library.
    pSet->Serialize(ar);
    if (!ar.IsOK())
    {
        report.bDamaged = true;
        report.strReason = ar.GetError();
        QString strCopyError;
        // The original stays in place here; strBackupPath is reported only when the copy is
        // complete.
        if (CopyAside(file, strBackupPath, &strCopyError))
            report.strBackupPath = strBackupPath;
        else
            report.strReason += QStringLiteral("; it could not be copied to %1: %2")
                                    .arg(strBackupPath, strCopyError);
    }
    if (pReport)
        *pReport = report;
    return !report.bDamaged;
}

bool SaveSettings(const QString& strPath, const CSetObj* pSet, QString* pstrError)
{
    QSaveFile file(strPath);
    QString strError;
    bool bSaved = false;
    if (!file.open(QIODevice::WriteOnly))
        strError = file.errorString();
    else
    {
        CArchive ar(&file, CArchive::EMode::Store);
        // Storing only reads the object; Serialize is one entry point for both directions.
        const_cast<CSetObj*>(pSet)->Serialize(ar);
        // Tested before commit, because an archive error must not let an incomplete file replace
        // the good one.
        if (!ar.IsOK())
        {
            strError = ar.GetError();
            file.cancelWriting();
        }
        else if (!file.commit())
            strError = file.errorString();
        else
            bSaved = true;
    }
    // Written on success too, when it clears the caller's string.
    if (pstrError)
        *pstrError = strError;
    return bSaved;
}
