// The nine application looks: a Qt style, a palette and the bars' colours per look, and the
// background colour m_clrBack that follows the look.
#include "CMainFrame.h"

#include "CLookStyle.h"
#include "CPictavoApp.h"
#include "CSetObj.h"
#include "CWaitCursor.h"
#include "Resource.h"

#include <QApplication>
#include <QMdiArea>
#include <QPalette>
#include <QSettings>
#include <QStyle>

namespace
{
// One row of the look table. The colour strings other than pszBars are in the "#rrggbb" form that
// QColor reads, while clrBack has its bytes the other way round: 0x00E0D2BA is blue E0, green D2,
// red BA, the same colour as "#bad2e0".
struct SLook
{
    int nId;
    const char* pszStyle;  // a key of QStyleFactory
    quint32 clrBack;       // m_clrBack of g_SetObj, 0x00BBGGRR
    const char* pszWindow; // palette: window and button faces
    const char* pszText;   // palette: window text
    const char* pszBase;   // palette: edit and list backgrounds
    const char* pszHighlight;
    const char* pszHighlightText;
    const char* pszWorkspace; // the MDI area behind the library windows
    const char* pszBars;      // style sheet of the menu bar, toolbars and status bar
};

// Office 2007 looks draw their bars with a two-stop gradient; the others keep the style's own.
#define GRADIENT(top, bottom)                                                                      \
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 " top ", stop:1 " bottom ")"
// Each argument must be a string literal, or a GRADIENT of literals, since the pieces are joined
// at compile time. The hover argument lands just before a semicolon, so it may carry a second
// declaration: "#b6bdd2; border: 1px solid #0a246a" gives the selected item a background and a
// border in one go.
#define BARS(menubar, toolbar, status, text, hover, hoverText)                                     \
    "QMenuBar { background: " menubar "; color: " text "; }"                                       \
    "QMenuBar::item { background: transparent; padding: 3px 8px; }"                                \
    "QMenuBar::item:selected { background: " hover "; color: " hoverText "; }"                     \
    "QToolBar { background: " toolbar "; border: none; padding: 1px; }"                            \
    "QStatusBar { background: " status "; color: " text "; }"                                      \
    "QStatusBar QLabel { color: " text "; }"

const SLook Looks[] = {
    {Cmd::LookWindows2000, "Windows", 0x00E0E0E0, "#d4d0c8", "#000000", "#ffffff", "#0a246a",
     "#ffffff", "#808080", ""},
    {Cmd::LookOfficeXP, "Windows", 0x00E0E0E0, "#eeede5", "#000000", "#ffffff", "#b6bdd2",
     "#000000", "#c5c3bc",
     BARS("#e4e2da", GRADIENT("#fbfaf7", "#e9e7df"), "#d8d6ce", "#000000",
          "#b6bdd2; border: 1px solid #0a246a", "#000000")},
    {Cmd::LookWindowsXP, "Fusion", 0x00F8F8F8, "#ece9d8", "#000000", "#ffffff", "#316ac5",
     "#ffffff", "#a6a296",
     BARS("#ece9d8", GRADIENT("#fefefd", "#dcd8c6"), "#ece9d8", "#000000", "#316ac5", "#ffffff")},
    {Cmd::LookOffice2003, "Fusion", 0x00E0D2BA, "#d6e5fa", "#000000", "#ffffff", "#fe8e4b",
     "#000000", "#7896cd",
     BARS(GRADIENT("#d6e7fd", "#a5c4f3"), GRADIENT("#e3efff", "#7ba3e1"),
          GRADIENT("#a9c8f5", "#7fa6e0"), "#000000", "#ffeec2; border: 1px solid #000080",
          "#000000")},
    {Cmd::LookVS2005, "Fusion", 0x00ECECEC, "#f0efe8", "#000000", "#ffffff", "#c1d2ee", "#000000",
     "#5e5e5e",
     BARS(GRADIENT("#fafaf9", "#e5e2d6"), GRADIENT("#fafaf9", "#d8d4c4"), "#e5e2d6", "#000000",
          "#c1d2ee; border: 1px solid #316ac5", "#000000")},
    {Cmd::LookOffice2007Blue, "Fusion", 0x00E0D2BA, "#dce9f9", "#15428b", "#ffffff", "#ffd86a",
     "#000000", "#abc7ec",
     BARS("#bfdbff", GRADIENT("#eaf3ff", "#c1d8f7"), GRADIENT("#dbe8f8", "#b1cdef"), "#15428b",
          GRADIENT("#fff3c9", "#ffd86a"), "#000000")},
    {Cmd::LookOffice2007Black, "Fusion", 0x008D8D8D, "#8d8d8d", "#000000", "#e8e8e8", "#ffbd69",
     "#000000", "#2b2b2b",
     BARS("#3c3c3c", GRADIENT("#6a6a6a", "#3a3a3a"), GRADIENT("#555555", "#333333"), "#ffffff",
          GRADIENT("#ffe7a2", "#ffbd69"), "#000000")},
    {Cmd::LookOffice2007Silver, "Fusion", 0x00CCCCCC, "#d9dde4", "#000000", "#ffffff", "#ffd86a",
     "#000000", "#b4bac4",
     BARS(GRADIENT("#eef0f3", "#cfd3db"), GRADIENT("#f7f8fa", "#c6cad3"),
          GRADIENT("#e5e8ed", "#bfc4cc"), "#3b3b3b", GRADIENT("#fff3c9", "#ffd86a"), "#000000")},
    {Cmd::LookOffice2007Aqua, "Fusion", 0x00DADADA, "#dadada", "#10253f", "#ffffff", "#5fb3d9",
     "#000000", "#6f93b0",
     BARS(GRADIENT("#d4e3ee", "#a3bfd3"), GRADIENT("#e6f0f6", "#8fb2ca"),
          GRADIENT("#c3d6e4", "#98b6cb"), "#10253f", GRADIENT("#d9f1fb", "#7cc7e6"), "#000000")},
};
#undef BARS
#undef GRADIENT

// Returns null for an id without a row, which the caller must handle. A found pointer refers to
// the constant table, so it stays valid for the whole run and may be kept between calls.
const SLook* FindLook(int nId)
{
    for (const SLook& look : Looks)
    {
        if (look.nId == nId)
            return &look;
    }
    return nullptr;
}

// Starts from the standard palette of the style in use, so the look's style must already be
// installed. Roles not set below keep that style's colours.
QPalette MakePalette(const SLook& look)
{
    QPalette pal = QApplication::style()->standardPalette();
    const QColor window(QLatin1String(look.pszWindow));
    const QColor text(QLatin1String(look.pszText));
    pal.setColor(QPalette::Window, window);
    pal.setColor(QPalette::Button, window);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::Base, QColor(QLatin1String(look.pszBase)));
    // The shades are derived from the window colour by percentage: lighter(150) multiplies its
    // brightness by 1.5 and darker(160) divides it by 1.6. For the window "#8d8d8d", 141 per
    // channel, Light comes to about 211 and Dark to about 88.
    pal.setColor(QPalette::AlternateBase, window.lighter(110));
    // Text on edit and list backgrounds is black in all looks, as each row's pszBase is light;
    // pszText colours only the text on window and button faces.
    pal.setColor(QPalette::Text, QColor(Qt::black));
    pal.setColor(QPalette::Highlight, QColor(QLatin1String(look.pszHighlight)));
    pal.setColor(QPalette::HighlightedText, QColor(QLatin1String(look.pszHighlightText)));
    pal.setColor(QPalette::Light, window.lighter(150));
    pal.setColor(QPalette::Midlight, window.lighter(115));
    pal.setColor(QPalette::Mid, window.darker(130));
    pal.setColor(QPalette::Dark, window.darker(160));
    // The calls without a colour group set a role for all groups, so these disabled shades must
    // come after them or they would be overwritten.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, window.darker(170));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, window.darker(170));
    pal.setColor(QPalette::Disabled, QPalette::Text, window.darker(170));
    return pal;
}
} // namespace

// Applies a look to the running program and stores it. The order matters: style first, because
// MakePalette reads it, then palette and style sheet, then the background colour, and the signal
// once that colour is settled.
void CMainFrame::OnApplicationLook(int nId)
{
    const CWaitCursor wait;
    theApp.m_nAppLook = nId;

    // Another id gets the Office 2007 drawing it had last, and keeps the colour.
    static const SLook* s_pLastOffice2007 = FindLook(Cmd::LookOffice2007Blue);
    const SLook* pKnown = FindLook(nId);
    // The comparison relies on the Office 2007 ids running upward from Blue with the other looks
    // below it. The static pointer outlives the call: after Black, an unknown id is drawn as Black
    // again, and with no Office 2007 look chosen before, it is drawn as Blue.
    if (pKnown && nId >= Cmd::LookOffice2007Blue)
        s_pLastOffice2007 = pKnown;
    const SLook& look = pKnown ? *pKnown : *s_pLastOffice2007;

    const QString strStyle = QLatin1String(look.pszStyle);
    // The style is replaced only when its base key changes, so going from one "Fusion" look to
    // another keeps the object. A style that is not a CLookStyle makes the cast null and is
    // replaced too. QApplication takes ownership of the new style and deletes the old one.
    const auto* pStyle = qobject_cast<const CLookStyle*>(QApplication::style());
    if (!pStyle || pStyle->GetBaseKey() != strStyle)
        QApplication::setStyle(new CLookStyle(strStyle));
    QApplication::setPalette(MakePalette(look));
    setStyleSheet(QLatin1String(look.pszBars));
    if (m_pMDIArea)
        m_pMDIArea->setBackground(QColor(QLatin1String(look.pszWorkspace)));
    if (pKnown)
        g_SetObj.m_clrBack = look.clrBack;
    update();

    // The id is stored as it was passed in, even when it has no row and another look's drawing
    // stands in for it.
    QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"))
        .setValue(QStringLiteral("ApplicationLook"), nId);
    UpdateCommands();
    // Sent even when the colour is unchanged. PropagateBackColor hands it on to the source and
    // preview panes.
    emit backColorChanged(g_SetObj.m_clrBack);
}
