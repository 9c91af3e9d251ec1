#pragma once

#include "CClipSink.h"
#include "CPreviewTarget.h"

#include <QMainWindow>

#include <map>

class CPictavoDoc;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMimeData;
class QToolBar;

// The main window: library windows in an MDI area, the menu bar, the main toolbar, the status
// bar, the application looks, and the hand-over points for grabbed and previewed entries.
// Split by concern: CMainFrame.cpp (creation, closing, drops), CMainFrame_Commands.cpp
// (actions, menus, accelerators, update rules), CMainFrame_Looks.cpp, CMainFrame_Documents.cpp
// (library windows, New/Open, entries). User-interface thread only.
class CMainFrame : public QMainWindow, public CClipSink, public CPreviewTarget
{
    Q_OBJECT

public:
    // Reads the look from the profile into theApp.m_nAppLook (default 213).
    explicit CMainFrame(QWidget* pParent = nullptr);
    ~CMainFrame() override;

    // OnCreate, then the saved workspace. False when creation failed.
    bool LoadFrame();

    // The action of a command id; null for ids the frame has no command for.
    QAction* GetCommand(int nId) const;
    // MenuId::NoDocument or MenuId::Document: which menu the menu bar shows now.
    int GetShownMenu() const { return m_nShownMenu; }
    QToolBar* GetToolBar() const { return m_wndToolBar; }
    QMdiArea* GetMDIArea() const { return m_pMDIArea; }
    // The library window that commands and grabs go to: the current one, even while the main
    // window itself is not active; null when none is open.
    QMdiSubWindow* GetActiveLibraryWindow() const;
    // The open library windows (a closed one may linger until deleted; it is left out).
    QList<QMdiSubWindow*> GetLibraryWindows() const;

    void OnApplicationLook(int nId);
    void OnOptions();
    void OnFileNew();
    void OnFileOpen();
    // Opens a library window for the .pvo file strPath, or brings forward the one already
    // open for it. False (after telling the user) when the file cannot be read.
    bool OpenDocumentFile(const QString& strPath);
    void OnWindowManager();
    void OnCustomize();
    void OnHelpFinder();

    // Enable and check rules of every command; run on idle and before a menu shows.
    void UpdateCommands();

    // CClipSink: files the entry into the active library window, or into the root folder
    // when none is open, so no grab is lost.
    void OnAddClip(CClipObj* pClip) override;
    void OnGrabFailed(const QString& strReason) override;
    // CPreviewTarget.
    void OnPreviewClip(CClipObj* pClip) override;

    // Where the help page is looked for: beside the executable, then the installed copy.
    static QString HelpPagePath();

signals:
    // The look changed m_clrBack of g_SetObj (0x00BBGGRR); panes and library windows recolour.
    void backColorChanged(quint32 clrBack);
    // An entry of a library window is to be previewed; it stays owned by its folder.
    void previewClipRequested(CClipObj* pClip);

protected:
    int OnCreate();
    void closeEvent(QCloseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    QAction* AddCommand(int nId, const QString& strText, const QString& strStatusTip = QString());
    void CreateCommands();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ApplyAccelerators();
    void ShowMenu(int nMenuId);
    void FillToolbarsMenu();
    void OnSubWindowActivated(QMdiSubWindow* pWindow);
    QMdiSubWindow* CreateLibraryWindow(CPictavoDoc* pDoc);
    void SaveWorkspace();
    void RestoreWorkspace();
    static QStringList DroppedDocuments(const QMimeData* pData);

    QMdiArea* m_pMDIArea = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QLabel* m_pIdleMessage = nullptr;  // "Ready" while no status message is shown
    QMenu* m_pFileMenuNoDoc = nullptr; // File of menu 128
    QMenu* m_pFileMenuDoc = nullptr;   // File of menu 130
    QMenu* m_pViewMenu = nullptr;
    QMenu* m_pToolbarsMenu = nullptr;
    QMenu* m_pHelpMenu = nullptr;
    std::map<int, QAction*> m_mapCommands;
    int m_nShownMenu = 0;
};
