#pragma once

#include <QTimer>
#include <QWidget>

class CClipObj;
class CNodeTreeView;
class CPictavoView;
class CPreviewTarget;
class QAction;
class QMenu;
class QSplitter;
class QToolBar;

// A library window: the "List View" toolbar over the folder tree (150 px) and the thumbnail
// view, with the library commands. Several may be open over the one library; all changes go
// through CLibraryNotifier, so every window follows them. User-interface thread only.
class CChildFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ID_ADD_FOLDER = 32786;
    static constexpr int ID_DELETE_FOLDER = 32788;
    static constexpr int ID_PREVIEW_IMAGE = 32790;
    static constexpr int ID_DELETE_IMAGES = 32791;
    static constexpr int ID_SELECT_ALL = 32792;

    // pPreviewTarget (not owning, may be null) receives the Preview command's entry.
    explicit CChildFrame(CPreviewTarget* pPreviewTarget, QWidget* pParent = nullptr);

    // Files a new entry into the selected folder, selects it and scrolls to it. Ownership
    // passes to the folder.
    void AddClip(CClipObj* pClip);
    // Repaints the tree and the view in the new background colour (0x00BBGGRR).
    void SetBackColor(quint32 clr);

    // The enable rules of the five commands, evaluated now (they also run on idle).
    void UpdateCommands();
    QAction* GetAction(int nId) const;

    void OnAddFolder();
    void OnDeleteFolder();
    void OnPreview();
    void OnDeleteImages();
    void OnSelectAll();

    CNodeTreeView* GetTree() const { return m_pTree; }
    CPictavoView* GetView() const { return m_pView; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    QMenu* GetFolderMenu() const { return m_pFolderMenu; }

private:
    QAction* MakeAction(int nId, const QString& strIcon, const QString& strText,
                        const QString& strStatus, const QString& strTip,
                        void (CChildFrame::*pHandler)());
    void OnTreeContextMenu(const QPoint& ptViewport, bool bFromKeyboard);
    void ScheduleUpdate();
    // Runs a command from the keyboard only when its button would be enabled.
    void RunIfEnabled(int nId);

    CPreviewTarget* m_pPreviewTarget; // not owning
    QToolBar* m_pToolBar;             // children of this window
    QSplitter* m_pSplitter;
    CNodeTreeView* m_pTree;
    CPictavoView* m_pView;
    QMenu* m_pFolderMenu;
    QAction* m_pAddFolder;
    QAction* m_pDeleteFolder;
    QAction* m_pPreview;
    QAction* m_pDeleteImages;
    QAction* m_pSelectAll;
    QTimer m_updateTimer; // single shot, 0 ms: evaluates the enable rules on idle
};
