#include "CLibraryNotifier.h"

#include "CClipObj.h"
#include "CNodeObj.h"

CLibraryNotifier& CLibraryNotifier::Instance()
{
    static CLibraryNotifier s_notifier;
    return s_notifier;
}

CNodeObj* CLibraryNotifier::AddFolder(CNodeObj* pParent, const QString& strName)
{
    auto* pFolder = new CNodeObj;
    pFolder->m_pParent = pParent;
    pFolder->SetName(strName);
    pParent->m_lstNodes.AddTail(pFolder);
    emit folderAdded(pParent, pFolder);
    return pFolder;
}

void CLibraryNotifier::RemoveFolder(CNodeObj* pFolder)
{
    CNodeObj* pParent = pFolder->m_pParent;
    if (!pParent)
        return;
    emit folderRemoving(pFolder);
    pParent->RemoveChild(pFolder);
}

void CLibraryNotifier::RenameFolder(CNodeObj* pFolder, const QString& strName)
{
    pFolder->SetName(strName);
    emit folderRenamed(pFolder);
}

void CLibraryNotifier::AddClip(CNodeObj* pFolder, CClipObj* pClip)
{
    pFolder->m_lstClips.AddTail(pClip);
    emit clipsChanged(pFolder);
}

void CLibraryNotifier::ClipsChanged(CNodeObj* pFolder)
{
    emit clipsChanged(pFolder);
}

void CLibraryNotifier::SelectionChanged(CNodeObj* pFolder, const QObject* pSource)
{
    emit selectionChanged(pFolder, pSource);
}

void CLibraryNotifier::OptionsChanged()
{
    emit optionsChanged();
}

bool CLibraryNotifier::IsInSubtree(const CNodeObj* pFolder, const CNodeObj* pAncestor)
{
    for (const CNodeObj* p = pFolder; p; p = p->m_pParent)
        if (p == pAncestor)
            return true;
    return false;
}
