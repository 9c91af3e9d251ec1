#pragma once

#include <QString>

class CSetObj;

// What LoadSettings found, for start-up to tell the user.
struct SettingsLoadReport
{
    bool bOpened = false;  // the file existed and could be opened
    bool bDamaged = false; // it was opened but could not be read whole
    QString strReason;     // why it is damaged (offset and what was wrong)
    QString strBackupPath; // where the damaged file was copied before anything overwrites it
};

// "<data folder>pvOptions.dat".
QString SettingsFilePath();

// Reads the file into pSet on the user-interface thread before any window exists. Returns
// true when the file was opened and read whole. A missing file leaves pSet's defaults; a
// damaged one is copied to "<path>.bak", and pSet keeps its defaults. A file that exists but
// cannot be opened is moved to "<path>.bak" (reported in strReason and strBackupPath), so the
// save at exit cannot replace it.
bool LoadSettings(const QString& strPath, CSetObj* pSet, SettingsLoadReport* pReport = nullptr);

// Writes pSet atomically (temporary file in the same folder, flush, rename). Returns false,
// with the reason in pstrError, when it could not be written; the previous file is then intact.
bool SaveSettings(const QString& strPath, const CSetObj* pSet, QString* pstrError = nullptr);
