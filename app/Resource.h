#pragma once

// Command ids of the main frame and the application, kept from the original resources so
// workspace state and tests can name a command by number.
namespace Cmd
{
constexpr int FileNew = 57600;
constexpr int FileOpen = 57601;
constexpr int FileClose = 57602;
constexpr int FileSave = 57603;
constexpr int AppExit = 57665;
constexpr int AppAbout = 57664;
constexpr int EditUndo = 57643;
constexpr int EditCut = 57635;
constexpr int EditCopy = 57634;
constexpr int EditPaste = 57637;
constexpr int NextPane = 57680;
constexpr int PrevPane = 57681;
constexpr int HelpFinder = 57667;
constexpr int ContextHelp = 57669;
constexpr int Help = 57670;
constexpr int DefaultHelp = 57671;
constexpr int ViewStatusBar = 59393;
constexpr int ViewToolbars = 0xE800; // "&Toolbars and Docking Windows"
constexpr int ViewCustomize = 126;
constexpr int WindowManager = 131;
constexpr int LayoutPlaceholder = 32793; // replaced by the layout button at creation
constexpr int Options = 32794;

// The pane layouts of the layout button's menu: where the source pane group sits.
constexpr int LayoutUpLeft = 32797;
constexpr int LayoutUpRight = 32798;
constexpr int LayoutDownLeft = 32799;
constexpr int LayoutDownRight = 32800;

// The application looks, in menu order.
constexpr int LookWindows2000 = 210;
constexpr int LookOfficeXP = 211;
constexpr int LookWindowsXP = 212;
constexpr int LookOffice2003 = 213;
constexpr int LookVS2005 = 214;
constexpr int LookOffice2007Blue = 215;
constexpr int LookOffice2007Black = 216;
constexpr int LookOffice2007Silver = 217;
constexpr int LookOffice2007Aqua = 218;
constexpr int LookFirst = LookWindows2000;
constexpr int LookLast = LookOffice2007Aqua;
} // namespace Cmd

// Control ids of the docking panes.
namespace PaneId
{
constexpr int Preview = 311;
constexpr int CameraFirst = 312; // + channel index, channels 0 to 3
constexpr int Source = 316;
constexpr int MaxCameras = 4;
} // namespace PaneId

// Menu resources: 128 while no library window is open, 130 while one is current.
namespace MenuId
{
constexpr int NoDocument = 128;
constexpr int Document = 130;
} // namespace MenuId
