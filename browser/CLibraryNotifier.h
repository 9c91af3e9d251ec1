#pragma once

#include <QObject>
#include <QString>

class CClipObj;
class CNodeObj;
class QWidget;

// The one path through which library windows change the folder tree and entry lists of
// g_SetObj. Every change is announced to every library window, so each window can follow it
// before a folder or entry it points at is destroyed. User-interface thread only.
class CLibraryNotifier : public QObject
{
    Q_OBJECT

public:
    static CLibraryNotifier& Instance();

    // Creates a sub-folder of pParent named strName, appends it and announces it.
    CNodeObj* AddFolder(CNodeObj* pParent, const QString& strName);
    // Announces the removal (windows leave the subtree), then deletes pFolder with its
    // subtree and their image files (CNodeObj::RemoveChild keeps those used elsewhere).
    // No effect on the root.
    void RemoveFolder(CNodeObj* pFolder);
    void RenameFolder(CNodeObj* pFolder, const QString& strName);
    // Appends pClip to pFolder's entries; ownership passes to the folder.
    void AddClip(CNodeObj* pFolder, CClipObj* pClip);
    // Tells the windows that pFolder's entries were added, removed or reselected by the
    // caller itself.
    void ClipsChanged(CNodeObj* pFolder);
    // pSource is the view that changed the selection; it has repainted already.
    void SelectionChanged(CNodeObj* pFolder, const QObject* pSource);
    // The options of g_SetObj (image folder, type, colour) were changed by the caller.
    void OptionsChanged();

    // Asks whether the image files are to be deleted; Yes only if pFolder (which holds them)
    // was not removed, by another window, while the box was open.
    static bool ConfirmDelete(QWidget* pParent, const CNodeObj* pFolder);
    // True when pFolder is pAncestor or lies in its subtree.
    static bool IsInSubtree(const CNodeObj* pFolder, const CNodeObj* pAncestor);

signals:
    void folderAdded(CNodeObj* pParent, CNodeObj* pFolder);
    // Emitted while pFolder and its subtree still exist; no window may refer to them after.
    void folderRemoving(CNodeObj* pFolder);
    void folderRenamed(CNodeObj* pFolder);
    void clipsChanged(CNodeObj* pFolder);
    void selectionChanged(CNodeObj* pFolder, const QObject* pSource);
    void optionsChanged();

private:
    CLibraryNotifier() = default;
};
