// Commands, menus, bars, accelerators and the enable/check rules of the main frame.
#include "CMainFrame.h"

#include "CPictavoApp.h"
#include "Resource.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>

namespace
{
struct SLookItem
{
    int nId;
    const char* pszText;
};
// Every id from Cmd::LookFirst to Cmd::LookLast needs a row here, because UpdateCommands expects
// an action for each of them. The order of the rows does not set the menu order; CreateMenus goes
// by id.
constexpr SLookItem LookItems[] = {
    {Cmd::LookWindows2000, "Windows &2000"},      {Cmd::LookOfficeXP, "Office &XP"},
    {Cmd::LookWindowsXP, "&Windows XP"},          {Cmd::LookOffice2003, "Office 200&3"},
    {Cmd::LookVS2005, "Visual Studio.NET 200&5"}, {Cmd::LookOffice2007Blue, "&Blue Style"},
    {Cmd::LookOffice2007Black, "B&lack Style"},   {Cmd::LookOffice2007Silver, "&Silver Style"},
    {Cmd::LookOffice2007Aqua, "&Aqua Style"},
};

// The accelerator table. Save and the edit commands have no handler in the program: text
// fields handle their own editing keys, so those entries map to no action here.
struct SAccel
{
    QKeyCombination key;
    int nId;
};
const SAccel Accelerators[] = {
    {Qt::CTRL | Qt::Key_N, Cmd::FileNew},         {Qt::CTRL | Qt::Key_O, Cmd::FileOpen},
    {Qt::CTRL | Qt::Key_S, Cmd::FileSave},        {Qt::CTRL | Qt::Key_Z, Cmd::EditUndo},
    {Qt::ALT | Qt::Key_Backspace, Cmd::EditUndo}, {Qt::CTRL | Qt::Key_X, Cmd::EditCut},
    {Qt::SHIFT | Qt::Key_Delete, Cmd::EditCut},   {Qt::CTRL | Qt::Key_C, Cmd::EditCopy},
    {Qt::CTRL | Qt::Key_Insert, Cmd::EditCopy},   {Qt::CTRL | Qt::Key_V, Cmd::EditPaste},
    {Qt::SHIFT | Qt::Key_Insert, Cmd::EditPaste}, {QKeyCombination(Qt::Key_F6), Cmd::NextPane},
    {Qt::SHIFT | Qt::Key_F6, Cmd::PrevPane},      {Qt::SHIFT | Qt::Key_F1, Cmd::ContextHelp},
    {QKeyCombination(Qt::Key_F1), Cmd::Help},
};
} // namespace

// Makes the action, files it in m_mapCommands and leaves the connecting to the caller. The frame
// is its parent and deletes it. Ids must be unique: a second call with the same id would replace
// the map entry, and GetCommand would no longer find the first action.
QAction* CMainFrame::AddCommand(int nId, const QString& strText, const QString& strStatusTip)
{
    auto* pAction = new QAction(strText, this);
    pAction->setObjectName(QStringLiteral("cmd%1").arg(nId));
    pAction->setData(nId);
    if (!strStatusTip.isEmpty())
        pAction->setStatusTip(strStatusTip);
    m_mapCommands[nId] = pAction;
    return pAction;
}

QAction* CMainFrame::GetCommand(int nId) const
{
    const auto it = m_mapCommands.find(nId);
    return it == m_mapCommands.end() ? nullptr : it->second;
}

// Must run before CreateMenus, CreateToolBar and ApplyAccelerators, which fetch the actions by id.
// The handlers here hang on triggered rather than toggled, so the setChecked calls in
// UpdateCommands do not run them.
void CMainFrame::CreateCommands()
{
    connect(AddCommand(Cmd::FileNew, tr("&New"), tr("Create a new document")), &QAction::triggered,
            this, &CMainFrame::OnFileNew);
    connect(AddCommand(Cmd::FileOpen, tr("&Open..."), tr("Open an existing document")),
            &QAction::triggered, this, &CMainFrame::OnFileOpen);
    connect(AddCommand(Cmd::FileClose, tr("&Close"), tr("Close the active document")),
            &QAction::triggered, this,
            [this]
            {
                if (QMdiSubWindow* pWindow = GetActiveLibraryWindow())
                    pWindow->close();
            });
    // Exit goes through closeEvent, so the workspace is saved and capture shut down just as when
    // the user closes the window.
    connect(AddCommand(Cmd::AppExit, tr("E&xit"), tr("Quit the application")), &QAction::triggered,
            this, &QWidget::close);
    QAction* pOptions = AddCommand(Cmd::Options, tr("Options"), tr("Options"));
    pOptions->setToolTip(tr("Options"));
    connect(pOptions, &QAction::triggered, this, &CMainFrame::OnOptions);

    QAction* pStatusBar =
        AddCommand(Cmd::ViewStatusBar, tr("&Status Bar"), tr("Show or hide the status bar"));
    pStatusBar->setCheckable(true);
    connect(pStatusBar, &QAction::triggered, this,
            [this](bool bChecked) { statusBar()->setVisible(bChecked); });
    connect(AddCommand(Cmd::ViewCustomize, tr("Customize..."), tr("Show or hide the toolbars")),
            &QAction::triggered, this, &CMainFrame::OnCustomize);
    connect(
        AddCommand(Cmd::WindowManager, tr("&Windows..."), tr("Manage the currently open windows")),
        &QAction::triggered, this, &CMainFrame::OnWindowManager);

    auto* pLooks = new QActionGroup(this);
    // Under this policy a click on the look already checked unchecks it. triggered still fires,
    // and the next UpdateCommands checks the one equal to theApp.m_nAppLook again. If that value
    // matches no id, no look is checked.
    pLooks->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const SLookItem& item : LookItems)
    {
        QAction* pLook = AddCommand(item.nId, tr(item.pszText));
        pLook->setCheckable(true);
        pLooks->addAction(pLook);
        const int nId = item.nId;
        connect(pLook, &QAction::triggered, this, [this, nId] { OnApplicationLook(nId); });
    }

    QAction* pHelpTopics = AddCommand(Cmd::HelpFinder, tr("&Help Topics"), tr("List Help topics"));
    pHelpTopics->setToolTip(tr("Help Topics"));
    connect(pHelpTopics, &QAction::triggered, this, &CMainFrame::OnHelpFinder);
    QAction* pAbout = AddCommand(Cmd::AppAbout, tr("&About Pictavo..."),
                                 tr("Display program information, version number and copyright"));
    pAbout->setToolTip(tr("About"));
    connect(pAbout, &QAction::triggered, &theApp, &CPictavoApp::OnAppAbout);

    // Keyboard-only commands.
    connect(AddCommand(Cmd::Help, tr("Help"), tr("Display help for current task or command")),
            &QAction::triggered, this, &CMainFrame::OnHelpFinder);
    connect(AddCommand(Cmd::ContextHelp, tr("Context Help"),
                       tr("Display help for clicked on buttons, menus and windows")),
            &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
    connect(AddCommand(Cmd::NextPane, tr("Next Pane")), &QAction::triggered, this,
            [this] { focusNextChild(); });
    connect(AddCommand(Cmd::PrevPane, tr("Previous Pane")), &QAction::triggered, this,
            [this] { focusPreviousChild(); });

    // Holds the layout button's place on the toolbar until the button replaces it.
    AddCommand(Cmd::LayoutPlaceholder, tr("Layout"), tr("Pane layout"));
    CreateLayoutCommands();

    pOptions->setIcon(QIcon(QStringLiteral(":/app/options.svg")));
    pAbout->setIcon(QIcon(QStringLiteral(":/app/about.svg")));
    pHelpTopics->setIcon(QIcon(QStringLiteral(":/app/help.svg")));

    // Idle: just before the event loop waits, the enable and check rules run.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &CMainFrame::UpdateCommands);
}

// Builds both File menus once, as children of the frame, and puts neither in the menu bar;
// ShowMenu chooses between them. An action can sit in several menus, so AppExit is shared, and
// enabling or checking a command changes it wherever it appears.
void CMainFrame::CreateMenus()
{
    m_pFileMenuNoDoc = new QMenu(tr("&File"), this);
    m_pFileMenuNoDoc->setObjectName(QStringLiteral("menu128File"));
    for (int nId : {Cmd::FileNew, Cmd::FileOpen, Cmd::FileClose})
        m_pFileMenuNoDoc->addAction(GetCommand(nId));
    m_pFileMenuNoDoc->addSeparator();
    m_pFileMenuNoDoc->addAction(GetCommand(Cmd::AppExit));

    m_pFileMenuDoc = new QMenu(tr("&File"), this);
    m_pFileMenuDoc->setObjectName(QStringLiteral("menu130File"));
    m_pFileMenuDoc->addAction(GetCommand(Cmd::Options));
    m_pFileMenuDoc->addSeparator();
    m_pFileMenuDoc->addAction(GetCommand(Cmd::AppExit));

    m_pViewMenu = new QMenu(tr("&View"), this);
    m_pViewMenu->setObjectName(QStringLiteral("menuView"));
    m_pToolbarsMenu = m_pViewMenu->addMenu(tr("&Toolbars and Docking Windows"));
    m_pToolbarsMenu->setObjectName(QStringLiteral("menuToolbars"));
    connect(m_pToolbarsMenu, &QMenu::aboutToShow, this, &CMainFrame::FillToolbarsMenu);
    m_pViewMenu->addAction(GetCommand(Cmd::ViewStatusBar));
    QMenu* pLookMenu = m_pViewMenu->addMenu(tr("&Application Look"));
    pLookMenu->setObjectName(QStringLiteral("menuLook"));
    // Runs over the ids themselves, so those between the two ends must be consecutive and each
    // have an action from LookItems.
    for (int nId = Cmd::LookWindows2000; nId <= Cmd::LookVS2005; ++nId)
        pLookMenu->addAction(GetCommand(nId));
    QMenu* pOffice2007 = pLookMenu->addMenu(tr("Office 200&7"));
    pOffice2007->setObjectName(QStringLiteral("menuLook2007"));
    for (int nId = Cmd::LookOffice2007Blue; nId <= Cmd::LookOffice2007Aqua; ++nId)
        pOffice2007->addAction(GetCommand(nId));
    // The windows-management dialog is always offered; it acts on the library windows.
    m_pViewMenu->addSeparator();
    m_pViewMenu->addAction(GetCommand(Cmd::WindowManager));

    m_pHelpMenu = new QMenu(tr("&Help"), this);
    m_pHelpMenu->setObjectName(QStringLiteral("menuHelp"));
    m_pHelpMenu->addAction(GetCommand(Cmd::HelpFinder));
    m_pHelpMenu->addSeparator();
    m_pHelpMenu->addAction(GetCommand(Cmd::AppAbout));

    // The search is recursive and so reaches submenus such as menuLook2007. Menus made after this
    // call are not covered. The Toolbars menu is filled before its rules run, as its own
    // connection was made earlier.
    for (QMenu* pMenu : findChildren<QMenu*>())
        connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
}

// Swaps the File menu in the menu bar. UpdateCommands gets here on every idle pass, so an
// unchanged id returns at once instead of rebuilding the bar. The test of m_pViewMenu covers calls
// made before CreateMenus; m_nShownMenu is then left alone, so a later call still fills the bar.
void CMainFrame::ShowMenu(int nMenuId)
{
    if (nMenuId == m_nShownMenu || !m_pViewMenu)
        return;
    m_nShownMenu = nMenuId;
    QMenuBar* pBar = menuBar();
    // Takes the menus off the bar without deleting them; the frame owns them, and they can be
    // added again.
    pBar->clear();
    pBar->addMenu(nMenuId == MenuId::Document ? m_pFileMenuDoc : m_pFileMenuNoDoc);
    pBar->addMenu(m_pViewMenu);
    pBar->addMenu(m_pHelpMenu);
}

// Rebuilt each time the menu opens, so it matches the bars and panes that exist then. clear()
// deletes only actions the menu itself owns, such as the separator; the toggle actions belong to
// their bars and docks and survive.
void CMainFrame::FillToolbarsMenu()
{
    m_pToolbarsMenu->clear();
    // Direct children only, which keeps out any toolbar inside a pane.
    for (QToolBar* pBar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        m_pToolbarsMenu->addAction(pBar->toggleViewAction());
    for (QDockWidget* pDock : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        m_pToolbarsMenu->addAction(pDock->toggleViewAction());
    m_pToolbarsMenu->addSeparator();
    m_pToolbarsMenu->addAction(GetCommand(Cmd::ViewCustomize));
}

void CMainFrame::CreateToolBar()
{
    m_wndToolBar = addToolBar(tr("Standard"));
    // saveState and restoreState recognise a toolbar by its object name, so a changed name would
    // lose the bar's saved place.
    m_wndToolBar->setObjectName(QStringLiteral("ToolBarStandard"));
    m_wndToolBar->setIconSize(QSize(16, 16));
    m_wndToolBar->addAction(GetCommand(Cmd::LayoutPlaceholder));
    m_wndToolBar->addAction(GetCommand(Cmd::Options));
    m_wndToolBar->addSeparator();
    m_wndToolBar->addAction(GetCommand(Cmd::AppAbout));
    m_wndToolBar->addAction(GetCommand(Cmd::HelpFinder));
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* pBar = statusBar();
    pBar->setObjectName(QStringLiteral("StatusBar"));
    m_pIdleMessage = new QLabel(tr("Ready"), pBar);
    // Added as a normal widget, not a permanent one, so a showMessage text such as that of
    // OnGrabFailed hides it for as long as the text shows.
    pBar->addWidget(m_pIdleMessage, 1);
}

void CMainFrame::ApplyAccelerators()
{
    // setShortcuts replaces the whole list, so the keys are collected per id first. EditCut, for
    // instance, collects Ctrl+X and Shift+Delete, and is then skipped below because GetCommand
    // returns null for it.
    std::map<int, QList<QKeySequence>> mapKeys;
    for (const SAccel& accel : Accelerators)
        mapKeys[accel.nId].append(QKeySequence(accel.key));
    for (const auto& [nId, keys] : mapKeys)
    {
        QAction* pAction = GetCommand(nId);
        if (!pAction)
            continue;
        pAction->setShortcuts(keys);
        // Held by the frame itself as well: a menu that the menu bar does not show (menu 128
        // while a library window is open) would take its commands' keys with it.
        addAction(pAction);
    }
}

// Runs before each wait of the event loop, so it must stay quick. setEnabled and setChecked do
// nothing when the state already holds, so a pass without changes sends no signals from them.
void CMainFrame::UpdateCommands()
{
    if (m_mapCommands.empty())
        return;
    const bool bHasWindow = GetActiveLibraryWindow() != nullptr;
    // A library window closed or opened since: menu and title follow.
    OnSubWindowActivated(nullptr);
    GetCommand(Cmd::FileClose)->setEnabled(bHasWindow);
    GetCommand(Cmd::WindowManager)->setEnabled(!GetLibraryWindows().isEmpty());
    // isHidden is false for a bar that merely sits in a frame not yet shown, so the check mark
    // tells whether the bar itself was hidden.
    GetCommand(Cmd::ViewStatusBar)->setChecked(!statusBar()->isHidden());
    for (int nId = Cmd::LookFirst; nId <= Cmd::LookLast; ++nId)
        GetCommand(nId)->setChecked(nId == theApp.m_nAppLook);
    UpdateLayoutCommands();
}
