#pragma once

#include "CObject.h"

#include <QString>
#include <QtGlobal>

class CArchive;
class CNodeObj;

// Settings root: the three options and the library tree. The one instance is g_SetObj; it is
// read and changed on the user-interface thread only.
class CSetObj : public CObject
{
public:
    // Defaults; also creates the default image folder "<data folder>ImageDir" (failure ignored).
    CSetObj();
    ~CSetObj() override;

    void Serialize(CArchive& ar);

    quint32 m_clrBack;     // 0x00BBGGRR
    QString m_strImageDir; // no trailing '/'
    qint32 m_nImageType;   // 0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 TIFF; others mean BMP
    CNodeObj* m_pRootNode; // owning, never null
};

extern CSetObj g_SetObj;
