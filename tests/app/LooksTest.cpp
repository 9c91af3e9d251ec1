#include "Resource.h"
#include "ShellFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QPalette>
#include <QSet>
#include <QStyle>

namespace
{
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
    return QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo"))
        .value(QStringLiteral("ApplicationLook"), -1)
        .toInt();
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
        const QString strSignature =
            QStringList({QApplication::style()->name(), pal.color(QPalette::Window).name(),
                         pal.color(QPalette::Highlight).name(),
                         pFrame->GetMDIArea()->background().color().name(), pFrame->styleSheet()})
                .join(QLatin1Char('|'));
        EXPECT_FALSE(seen.contains(strSignature)) << look.nId;
        seen.insert(strSignature);
    }
    pFrame->OnApplicationLook(Cmd::LookWindows2000);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
    pFrame->OnApplicationLook(Cmd::LookOffice2007Black);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
}

TEST_F(ShellTest, UnknownLookKeepsTheColourAndMarksNothing)
{
    CMainFrame* pFrame = CreateFrame();
    pFrame->OnApplicationLook(Cmd::LookOffice2007Silver);
    pFrame->OnApplicationLook(999);
    EXPECT_EQ(g_SetObj.m_clrBack, 0x00CCCCCCu);
    EXPECT_EQ(theApp.m_nAppLook, 999);
    EXPECT_EQ(StoredLook(), 999);
    Idle();
    EXPECT_TRUE(CheckedLooks(pFrame).isEmpty());
}
