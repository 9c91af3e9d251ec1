#include "CSetObj.h"

#include "CArchive.h"
#include "CNodeObj.h"
#include "CSystemInfo.h"

#include <QDir>

CSetObj g_SetObj;

namespace
{
CNodeObj* NewRootNode()
{
    auto* pRoot = new CNodeObj;
    pRoot->SetName(QStringLiteral("Image Directory"));
    return pRoot;
}
} // namespace

CSetObj::CSetObj()
    : m_clrBack(0x00E0D2BA),
      m_strImageDir(QStringLiteral("%1ImageDir").arg(g_ExtSysInfo.GetDataPath())), m_nImageType(0),
      m_pRootNode(NewRootNode())
{
    QDir().mkpath(m_strImageDir);
}

CSetObj::CSetObj(const CSetObj& other, CNodeObj* pRootNode)
    : m_clrBack(other.m_clrBack), m_strImageDir(other.m_strImageDir),
      m_nImageType(other.m_nImageType), m_pRootNode(pRootNode)
{
}

std::unique_ptr<CSetObj> CSetObj::CopyForSave() const
{
    return std::unique_ptr<CSetObj>(new CSetObj(*this, m_pRootNode->CopyForSave(nullptr)));
}

CSetObj::~CSetObj()
{
    delete m_pRootNode;
}

void CSetObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteUInt32(m_clrBack);
        ar.WriteString(m_strImageDir);
        ar.WriteInt32(m_nImageType);
        m_pRootNode->Serialize(ar);
        return;
    }

    // Read into locals and take the result only when it is whole: a damaged file leaves every
    // option and the library as they were.
    const quint32 clrBack = ar.ReadUInt32();
    const QString strImageDir = ar.ReadString();
    const qint32 nImageType = ar.ReadInt32();
    auto* pRoot = new CNodeObj;
    pRoot->Serialize(ar);
    // The file holds nothing after the library; bytes there mean a count was damaged and
    // entries would be dropped unseen.
    if (ar.IsOK() && ar.BytesLeft() > 0)
        ar.Fail(QStringLiteral("%1 bytes follow the end of the library").arg(ar.BytesLeft()));
    if (!ar.IsOK())
    {
        delete pRoot;
        return;
    }
    m_clrBack = clrBack;
    m_strImageDir = strImageDir;
    m_nImageType = nImageType;
    delete m_pRootNode;
    m_pRootNode = pRoot;
}
