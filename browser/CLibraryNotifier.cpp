/*
 * Changes the folder tree and announces each change by signals that trees and views handle before
 * the call returns, as everything runs on one thread. Additions and renames are announced once
 * made, removals while the folder still exists.
 */
#include "CLibraryNotifier.h"

#include "CClipObj.h"
#include "CMessagePrompt.h"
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
    // Listeners still need the folder's parent chain and entries to move away, so the signal has
    // to precede RemoveChild.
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

bool CLibraryNotifier::ConfirmDelete(QWidget* pParent, const CNodeObj* pFolder)
{
    bool bGone = false;
    // The box runs its own event loop, in which another window can remove the folder. The handler
    // writes to a local variable, so it must be disconnected before returning.
    const QMetaObject::Connection removing =
        connect(&Instance(), &CLibraryNotifier::folderRemoving, &Instance(),
                [&](CNodeObj* pRemoved) { bGone |= IsInSubtree(pFolder, pRemoved); });
    const CMessagePrompt::EAnswer eAnswer = CMessagePrompt::Ask(
        pParent, QStringLiteral("The image files will be deleted.\nAre you sure?"),
        CMessagePrompt::EButtons::YesNo);
    disconnect(removing);
    return eAnswer == CMessagePrompt::EAnswer::Yes && !bGone;
}

bool CLibraryNotifier::IsInSubtree(const CNodeObj* pFolder, const CNodeObj* pAncestor)
{
    // With root > A > B, asking whether B is in A visits B, then A: true. A null pFolder gives
    // false.
    for (const CNodeObj* p = pFolder; p; p = p->m_pParent)
        if (p == pAncestor)
            return true;
    return false;
}
