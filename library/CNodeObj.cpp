/*
 * Implements the folder tree of the library: removing folders and entries together with their
 * image files, searching, copying for a save, and reading or writing the tree through a CArchive.
 * Almost every operation handles the folder's own two lists and recurses into the sub-folders.
 * Parent links are set by whoever creates a node, and RemoveChild follows them up to the root to
 * see the whole library.
 */
#include "CNodeObj.h"

#include "CArchive.h"
#include "CClipObj.h"

#include <QFile>
#include <QSet>

namespace
{
// Smallest records the file can hold: an empty narrow name and two counts; three empty narrow
// strings and four numbers.
constexpr qint64 kMinFolderBytes = 1 + 4 + 4;
// 3 + 16 = 19 bytes for an entry, against 9 for a folder. Both go to CanHold with a count from the
// file before any object is made, so they have to follow a change of the record layout.
constexpr qint64 kMinEntryBytes = 3 * 1 + 4 * 4;
} // namespace

CNodeObj::CNodeObj() : m_pParent(nullptr) {}

CNodeObj::~CNodeObj()
{
    m_lstNodes.DeleteAll();
    m_lstClips.DeleteAll();
}

void CNodeObj::RemoveChild(CNodeObj* pChild)
{
    const POSITION pos = m_lstNodes.Find(pChild);
    if (!pos)
        return;
    // Detached first, so that the rest of the library is what the files are checked against.
    m_lstNodes.RemoveAt(pos);
    // Starts at this folder and climbs to the node without a parent, since an entry anywhere in
    // the tree may name the same file.
    const CNodeObj* pRoot = this;
    while (pRoot->m_pParent)
        pRoot = pRoot->m_pParent;
    QSet<QString> setKept;
    pRoot->CollectPaths(&setKept);
    QSet<QString> setGone;
    pChild->CollectPaths(&setGone);
    // If the removed subtree names a.bmp and b.bmp and another folder still names b.bmp, only
    // a.bmp is deleted. The sets also reduce repeated paths to one removal.
    for (const QString& strPath : std::as_const(setGone))
        if (!strPath.isEmpty() && !setKept.contains(strPath))
            QFile::remove(strPath);
    delete pChild;
}

void CNodeObj::CollectPaths(QSet<QString>* pSet) const
{
    for (POSITION pos = m_lstClips.GetHeadPosition(); pos;)
        pSet->insert(m_lstClips.GetNextAs<CClipObj>(pos)->m_strPath);
    for (POSITION pos = m_lstNodes.GetHeadPosition(); pos;)
        m_lstNodes.GetNextAs<CNodeObj>(pos)->CollectPaths(pSet);
}

// The caller owns the result. Each copied sub-folder gets the new copy as its parent, so no link
// leads back into the live tree.
CNodeObj* CNodeObj::CopyForSave(CNodeObj* pParent) const
{
    auto* pCopy = new CNodeObj;
    pCopy->m_strName = m_strName;
    pCopy->m_pParent = pParent;
    for (POSITION pos = m_lstNodes.GetHeadPosition(); pos;)
        pCopy->m_lstNodes.AddTail(m_lstNodes.GetNextAs<CNodeObj>(pos)->CopyForSave(pCopy));
    for (POSITION pos = m_lstClips.GetHeadPosition(); pos;)
        pCopy->m_lstClips.AddTail(m_lstClips.GetNextAs<CClipObj>(pos)->CopyForSave());
    return pCopy;
}

void CNodeObj::RemoveClips(bool bDeleteFiles)
{
    if (bDeleteFiles)
    {
        for (POSITION pos = m_lstClips.GetHeadPosition(); pos;)
        {
            const QString strPath = m_lstClips.GetNextAs<CClipObj>(pos)->m_strPath;
            if (!strPath.isEmpty())
                QFile::remove(strPath);
        }
        for (POSITION pos = m_lstNodes.GetHeadPosition(); pos;)
            m_lstNodes.GetNextAs<CNodeObj>(pos)->RemoveClips(true);
    }
    // Comes last because the paths above are read from the entries destroyed here. Without
    // bDeleteFiles this is the only step, and sub-folders keep their entries.
    m_lstClips.DeleteAll();
}

bool CNodeObj::HasFile(const QString& strPath) const
{
    for (POSITION pos = m_lstClips.GetHeadPosition(); pos;)
        if (m_lstClips.GetNextAs<CClipObj>(pos)->m_strPath == strPath)
            return true;
    for (POSITION pos = m_lstNodes.GetHeadPosition(); pos;)
        if (m_lstNodes.GetNextAs<CNodeObj>(pos)->HasFile(strPath))
            return true;
    return false;
}

// The record is the name, the folder count, the folders, the entry count and the entries; both
// branches must keep this order. EnterNested is matched by LeaveNested on either way out.
void CNodeObj::Serialize(CArchive& ar)
{
    // Bounded both ways, so a tree is never written deeper than it can be read back.
    if (!ar.EnterNested("folders"))
        return;
    if (ar.IsStoring())
    {
        ar.WriteString(m_strName);
        ar.WriteInt32(m_lstNodes.GetCount());
        for (POSITION pos = m_lstNodes.GetHeadPosition(); pos && ar.IsOK();)
            m_lstNodes.GetNextAs<CNodeObj>(pos)->Serialize(ar);
        ar.WriteInt32(m_lstClips.GetCount());
        for (POSITION pos = m_lstClips.GetHeadPosition(); pos && ar.IsOK();)
            m_lstClips.GetNextAs<CClipObj>(pos)->Serialize(ar);
        ar.LeaveNested();
        return;
    }

    m_strName = ar.ReadString();
    m_lstNodes.DeleteAll();
    const qint32 nNodes = ar.ReadInt32();
    if (ar.CanHold(nNodes, kMinFolderBytes, "folders"))
        for (qint32 i = 0; i < nNodes && ar.IsOK(); ++i)
        {
            auto* pNode = new CNodeObj;
            pNode->m_pParent = this;
            // Linked in before it is read, so a node whose reading fails halfway is already owned
            // by this folder and goes with it.
            m_lstNodes.AddTail(pNode);
            pNode->Serialize(ar);
        }
    m_lstClips.DeleteAll();
    const qint32 nClips = ar.ReadInt32();
    // Any error ends the loop and leaves a partly filled tree; the caller has to test ar.IsOK()
    // before using it.
    if (ar.CanHold(nClips, kMinEntryBytes, "entries"))
        for (qint32 i = 0; i < nClips && ar.IsOK(); ++i)
        {
            auto* pClip = new CClipObj;
            m_lstClips.AddTail(pClip);
            pClip->Serialize(ar);
        }
    ar.LeaveNested();
}
