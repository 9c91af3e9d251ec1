#pragma once

#include "CClipSink.h"
#include "CPreviewTarget.h"

#include <QMainWindow>

#include <array>
#include <map>

class CCamPane;
class CCapBase;
class CEditPane;
class CFormatWndMenuButton;
class CPictavoDoc;
class CSourcePane;
class QDockWidget;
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
// (library windows, New/Open, entries), CMainFrame_Panes.cpp (the docking panes, the capture
// library, colour and entry routing to the panes), CMainFrame_Layout.cpp (the four pane layouts
// and the layout button). User-interface thread only.
class CMainFrame : public QMainWindow, public CClipSink, public CPreviewTarget
{
    Q_OBJECT

public:
    // Reads the look from the profile into theApp.m_nAppLook (default 213), then lists the
    // capture devices (CCapBase) under the wait cursor.
    explicit CMainFrame(QWidget* pParent = nullptr);
    // Capture ends first (ShutdownCapture), then the camera panes, the source pane and the
    // preview pane go, in that order.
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
    // CPreviewTarget: an entry grabbed from a video also brings the source pane's tab to the
    // front and opens the video at its frame; every entry is shown in the preview pane.
    void OnPreviewClip(CClipObj* pClip) override;

    // The layout commands 32797-32800: the button shows the layout's image, then ApplyLayout.
    void OnFormatLayout(int nId);
    // Docks the panes as m_nLayoutCmd says (an id outside 32797-32800 counts as 32797): the
    // preview pane along the top or bottom edge, the source group at its left or right, the
    // camera panes tabbed onto the source pane, every pane shown and docked; the row 350
    // pixels high, the preview pane 650 pixels wide.
    void ApplyLayout();
    int GetLayoutCmd() const { return m_nLayoutCmd; }
    CFormatWndMenuButton* GetLayoutButton() const { return m_pLayoutButton; }

    // Stops every camera pane's capture and grab thread (a grab in progress is filed first),
    // then deletes the capture library. Runs while the event loop still runs when the window
    // closes, so the last grab is in the library before it is saved; again (doing nothing)
    // from the destructor. Idempotent.
    void ShutdownCapture();

    // The dock of a pane id (311, 312-315, 316); null for an id without a pane.
    QDockWidget* GetPane(int nId) const;
    CEditPane* GetEditPane() const { return m_wndEditPane; }
    CSourcePane* GetSourcePane() const { return m_wndSourcePane; }
    // The camera panes that have windows: min(channel count, 4).
    int GetCamPaneCount() const { return m_nCamPanes; }
    CCamPane* GetCamPane(int nIndex) const { return m_wndCamPane.at(nIndex); }
    // Null once ShutdownCapture ran.
    CCapBase* GetCapBase() const { return m_pCapBase; }

    // Where the help page is looked for: beside the executable, then the installed copy.
    static QString HelpPagePath();

signals:
    // The look changed m_clrBack of g_SetObj (0x00BBGGRR); panes and library windows recolour.
    void backColorChanged(quint32 clrBack);

protected:
    int OnCreate();
    bool event(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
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

    // Panes and layouts.
    bool CreateDockingWindows();
    void SetDockingWindowIcons();
    void DockPanes();
    void TabCameraPanes();
    void ApplyRowSizes();
    // The object names of the panes that have windows, as saved with the workspace.
    QStringList PaneNames() const;
    // After a workspace saved with other panes (a camera came or went) was restored: every
    // camera pane the state did not know joins the source group, and the row gets the
    // layout's sizes again.
    void FitRestoredPanes(const QStringList& lstSavedPanes);
    void CreateLayoutCommands();
    void CreateLayoutButton();
    void UpdateLayoutCommands();
    void PropagateBackColor(quint32 clrBack);
    void DestroyPanes();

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

    // The panes, children of the frame; DestroyPanes deletes them in the reverse order.
    QDockWidget* m_pEditDock = nullptr; // "Preview Pane", hosts m_wndEditPane
    CEditPane* m_wndEditPane = nullptr;
    CSourcePane* m_wndSourcePane = nullptr;
    std::array<QDockWidget*, 4> m_pCamDock{}; // one per camera pane with a window
    std::array<CCamPane*, 4> m_wndCamPane{};
    int m_nCamPanes = 0;
    CCapBase* m_pCapBase = nullptr;                  // owned
    int m_nLayoutCmd = 0;                            // 32797-32800; 32797 at every start, not saved
    CFormatWndMenuButton* m_pLayoutButton = nullptr; // on the main toolbar
    // The layout's row sizes follow the frame's size until the user rearranges something
    // or a saved workspace replaced the layout.
    bool m_bRowSizesPending = false;
};
