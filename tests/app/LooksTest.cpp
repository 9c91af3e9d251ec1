/*
 * Checks the application looks 210 to 218: the background colour, check mark and stored setting of
 * each, and that they really look different. The cases loop over one table of ids and colours. A
 * look is global state: it lives in theApp, in g_SetObj.m_clrBack, in the QApplication style and
 * palette and in the user's settings. The settings carry it from one frame to the next, which the
 * restart checks rely on.
 */
#include "CEditPane.h"
#include "CEditPaneToolBar.h"
#include "Resource.h"
#include "ShellFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QPalette>
#include <QProxyStyle>
#include <QSet>
#include <QStyle>
#include <QToolBar>

#include <cstdlib>

namespace
{
// Colours repeat, 210 with 211 and 213 with 215, so a matching colour alone does not tell which
// look is active.
const struct
{
    int nId;
    quint32 clrBack;
} LookColours[] = {
    {210, 0x00E0E0E0}, {211, 0x00E0E0E0}, {212, 0x00F8F8F8}, {213, 0x00E0D2BA}, {214, 0x00ECECEC},
    {215, 0x00E0D2BA}, {216, 0x008D8D8D}, {217, 0x00CCCCCC}, {218, 0x00DADADA},
};

int StoredLook()
{
    // -1 means that no look is stored; it is not the id of any look.
    return QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"))
        .value(QStringLiteral("ApplicationLook"), -1)
        .toInt();
}

// The QStyleFactory style under the look's own.
QString StyleName()
{
    const auto* pProxy = qobject_cast<const QProxyStyle*>(QApplication::style());
    return (pProxy ? pProxy->baseStyle() : QApplication::style())->name();
}

// How far the button's pixels stand out from the bar behind them: the grey difference to the
// bar's empty end on the same row, summed.
qint64 Contrast(const QImage& bar, const QRect& rcButton)
{
    qint64 nSum = 0;
    for (int y = rcButton.top(); y <= rcButton.bottom(); ++y)
    {
        // The backdrop is sampled row by row, so a vertical gradient cancels out. A pixel of grey
        // 90 on a row of grey 220 adds 130, a bare one adds 0. The sampled column must lie clear
        // of the button.
        const int nBack = qGray(bar.pixel(bar.width() - 3, y));
        for (int x = rcButton.left(); x <= rcButton.right(); ++x)
            nSum += std::abs(qGray(bar.pixel(x, y)) - nBack);
    }
    return nSum;
}

QStringList CheckedLooks(CMainFrame* pFrame)
{
    QStringList checked;
    for (int nId = Cmd::LookFirst; nId <= Cmd::LookLast; ++nId)
    {
        if (pFrame->GetCommand(nId)->isChecked())
            checked << QString::number(nId);
    }
    return checked;
}
} // namespace

TEST_F(ShellTest, ProfileWithoutLookStartsInOffice2003)
{
    // A colour that no look in the table uses, so the check below proves that the start itself set
    // it. The default look is also stored at once, without any choice by the user.
    g_SetObj.m_clrBack = 0x00123456;
    CMainFrame* pFrame = CreateFrame();
    EXPECT_EQ(theApp.m_nAppLook, Cmd::LookOffice2003);
    EXPECT_EQ(g_SetObj.m_clrBack, 0x00E0D2BAu);
    EXPECT_EQ(StoredLook(), Cmd::LookOffice2003);
    EXPECT_EQ(CheckedLooks(pFrame), QStringList({QStringLiteral("213")}));
}

TEST_F(ShellTest, EveryLookSetsItsColourMarksItselfAndIsRemembered)
{
    for (const auto& look : LookColours)
    {
        CMainFrame* pFrame = CreateFrame();
        // No look has colour 0, so a signal that never came would show.
        quint32 clrSignalled = 0;
        QObject::connect(pFrame, &CMainFrame::backColorChanged,
                         [&clrSignalled](quint32 clr) { clrSignalled = clr; });
        pFrame->GetCommand(look.nId)->trigger();
        EXPECT_EQ(g_SetObj.m_clrBack, look.clrBack) << look.nId;
        EXPECT_EQ(clrSignalled, look.clrBack) << look.nId;
        EXPECT_EQ(theApp.m_nAppLook, look.nId);
        EXPECT_EQ(StoredLook(), look.nId);
        Idle();
        EXPECT_EQ(CheckedLooks(pFrame), QStringList({QString::number(look.nId)}));

        // The next start opens in the same look and sets its colour again.
        g_SetObj.m_clrBack = 0;
        // The old frame must go before the new one is made, as between two runs. pFrame dangles
        // from here on.
        m_pFrame.reset();
        CMainFrame* pNext = CreateFrame();
        EXPECT_EQ(theApp.m_nAppLook, look.nId);
        EXPECT_EQ(g_SetObj.m_clrBack, look.clrBack) << look.nId;
        EXPECT_EQ(CheckedLooks(pNext), QStringList({QString::number(look.nId)}));
    }
}

TEST_F(ShellTest, LooksDifferFromEachOther)
{
    CMainFrame* pFrame = CreateFrame();
    QSet<QString> seen;
    for (const auto& look : LookColours)
    {
        pFrame->OnApplicationLook(look.nId);
        const QPalette pal = QApplication::palette();
        // Looks may share some of these five parts, but not all of them. The id printed on failure
        // is the later of the two looks that match.
        const QString strSignature =
            QStringList({StyleName(), pal.color(QPalette::Window).name(),
                         pal.color(QPalette::Highlight).name(),
                         pFrame->GetMDIArea()->background().color().name(), pFrame->styleSheet()})
                .join(QLatin1Char('|'));
        EXPECT_FALSE(seen.contains(strSignature)) << look.nId;
        seen.insert(strSignature);
    }
    pFrame->OnApplicationLook(Cmd::LookWindows2000);
    EXPECT_EQ(StyleName().toLower(), QStringLiteral("windows"));
    pFrame->OnApplicationLook(Cmd::LookOffice2007Black);
    EXPECT_EQ(StyleName().toLower(), QStringLiteral("fusion"));
}

TEST_F(ShellTest, UnknownLookKeepsTheColourAndMarksNothing)
{
    CMainFrame* pFrame = CreateFrame();
    pFrame->OnApplicationLook(Cmd::LookOffice2007Silver);
    // 999 is no look, yet it is kept and stored as the current one. The colour stays at that of
    // the silver look set just before.
    pFrame->OnApplicationLook(999);
    EXPECT_EQ(g_SetObj.m_clrBack, 0x00CCCCCCu);
    EXPECT_EQ(theApp.m_nAppLook, 999);
    EXPECT_EQ(StoredLook(), 999);
    Idle();
    EXPECT_TRUE(CheckedLooks(pFrame).isEmpty());
}

TEST_F(ShellTest, DisabledIconsAreDimmerThanEnabledOnesInEveryLook)
{
    CMainFrame* pFrame = CreateFrame();
    pFrame->resize(1200, 800);
    pFrame->show();
    // The preview pane's bar, on the look's pane background.
    QToolBar* pBar = pFrame->GetEditPane()->GetToolBar();
    QAction* pZoomIn = pBar->actions().at(0);
    QWidget* pButton = pBar->widgetForAction(pZoomIn);
    ASSERT_NE(pButton, nullptr);
    for (const auto& look : LookColours)
    {
        SCOPED_TRACE(look.nId);
        pFrame->OnApplicationLook(look.nId);
        Idle();
        pZoomIn->setEnabled(false);
        // Contrast() takes its backdrop three pixels from the bar's right end, so the button has
        // to finish well short of it.
        ASSERT_LT(pButton->geometry().right(), pBar->width() - 10);
        // grab() paints the bar on the spot, so the new state shows without Idle() in between.
        const qint64 nDisabled = Contrast(pBar->grab().toImage(), pButton->geometry());
        pZoomIn->setEnabled(true);
        const qint64 nEnabled = Contrast(pBar->grab().toImage(), pButton->geometry());
        // The disabled icon must have less than half the contrast: 400 against 900 passes, as 800
        // < 900, while 500 fails.
        EXPECT_LT(nDisabled * 2, nEnabled) << nDisabled << " vs " << nEnabled;
    }
}
