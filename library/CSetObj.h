#pragma once

#include "CObject.h"

#include <QString>
#include <QtGlobal>

#include <memory>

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
    // The options and the library with entries that share their thumbnails (no image folder
    // is made): taken on the user-interface thread in a few milliseconds even for a large
    // library, then written and destroyed on another thread.
    std::unique_ptr<CSetObj> CopyForSave() const;

    quint32 m_clrBack;     // 0x00BBGGRR
    QString m_strImageDir; // no trailing '/'
    qint32 m_nImageType;   // 0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 TIFF; others mean BMP
    CNodeObj* m_pRootNode; // owning, never null

private:
    CSetObj(const CSetObj& other, CNodeObj* pRootNode);
};

extern CSetObj g_SetObj;
