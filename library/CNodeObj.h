#pragma once

#include "CMyList.h"

#include <QSet>
#include <QString>

class CArchive;

// A library folder. Owns its sub-folders and entries; destroying it destroys both.
class CNodeObj : public CObject
{
public:
    CNodeObj();
    ~CNodeObj() override;

    QString GetName() const { return m_strName; }
    void SetName(const QString& strName) { m_strName = strName; }

    // Deletes pChild (a direct sub-folder) with its whole subtree and the image files of its
    // entries, except the files that an entry elsewhere in the library still names; no effect
    // for any other pointer.
    void RemoveChild(CNodeObj* pChild);
    // Destroys this folder's entries; with bDeleteFiles also deletes the image files of the
    // whole subtree and empties every entry list in it (sub-folders stay).
    void RemoveClips(bool bDeleteFiles);
    // True when an entry of this subtree has exactly (case-sensitively) this path.
    bool HasFile(const QString& strPath) const;

    void Serialize(CArchive& ar);
    // The subtree with CClipObj::CopyForSave entries, for a save on another thread; pParent
    // becomes the copy's parent.
    CNodeObj* CopyForSave(CNodeObj* pParent) const;

    CMyList m_lstNodes; // CNodeObj*, display order
    CMyList m_lstClips; // CClipObj*, display order
    QString m_strName;
    CNodeObj* m_pParent; // not owning; null for the root

private:
    // Adds the path of every entry of the subtree.
    void CollectPaths(QSet<QString>* pSet) const;
};
