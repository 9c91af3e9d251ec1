// The application object's start-up and shutdown in this process: the hand-over from a later
// start, and the settings file written by ExitInstance.
#include "CMainFrame.h"
#include "CMessageBox.h"
#include "COptionsDlg.h"
#include "CPictavoApp.h"
#include "CSetObj.h"
#include "CSignalWatcher.h"
#include "CSingleInstance.h"
#include "CSystemInfo.h"
#include "SettingsFile.h"
#include "WaitFor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

TEST(AppInstanceTest, LaterStartRaisesThisOneAndOpensItsDocument)
{
    QStringList messages;
    CMessageBox::SetHandler([&messages](const QString& strText, CMessageBox::EIcon)
                            { messages << strText; });
    const QString strSettings = SettingsFilePath();
    QFile::remove(strSettings);

    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("pictavo")}));
    CMainFrame* pFrame = theApp.GetMainWnd();
    ASSERT_NE(pFrame, nullptr);
    EXPECT_TRUE(pFrame->isMaximized());
    ASSERT_EQ(pFrame->GetLibraryWindows().size(), 1);
    EXPECT_EQ(pFrame->GetShownMenu(), 130);

    QTemporaryDir dir;
    const QString strPvo = dir.filePath(QStringLiteral("second.pvo"));
    QFile pvo(strPvo);
    ASSERT_TRUE(pvo.open(QIODevice::WriteOnly));
    pvo.close();
    // As from another process: its Claim waits for this one's answer.
    std::atomic<int> nResult{-1};
    std::thread later(
        [&nResult, strPvo]
        {
            CSingleInstance instance;
            nResult = int(
                instance.Claim(CSingleInstance::ServerName(g_ExtSysInfo.GetDataPath()), strPvo));
        });
    WaitFor([&nResult] { return nResult >= 0; });
    later.join();
    ASSERT_EQ(nResult, int(CSingleInstance::EResult::HandedOver));
    WaitFor([pFrame] { return pFrame->GetLibraryWindows().size() == 2; });
    ASSERT_EQ(pFrame->GetLibraryWindows().size(), 2);
    EXPECT_EQ(pFrame->GetActiveLibraryWindow()->windowTitle(), QStringLiteral("second.pvo"));

    // SIGTERM closes the main window as the user would; the event loop then ends.
    ::raise(SIGTERM);
    WaitFor([pFrame] { return !pFrame->isVisible(); });
    EXPECT_FALSE(pFrame->isVisible());
    g_SetObj.m_nImageType = 3;
    EXPECT_EQ(theApp.ExitInstance(0), 0);
    EXPECT_EQ(theApp.GetMainWnd(), nullptr);

    CSetObj saved;
    ASSERT_TRUE(LoadSettings(strSettings, &saved));
    EXPECT_EQ(saved.m_nImageType, 3);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(QLatin1Char('\n')));
    CMessageBox::SetHandler(nullptr);
}

// A save that fails when the user closes the window: the box offers to retry or to keep
// running. Keep Running leaves the program as it was; Retry after the cause is gone saves and
// closes.
TEST(AppInstanceTest, FailedSaveAtCloseOffersRetryOrKeepRunning)
{
    const QString strSettings = SettingsFilePath();
    QFile::remove(strSettings);
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("pictavo")}));
    CMainFrame* pFrame = theApp.GetMainWnd();
    ASSERT_NE(pFrame, nullptr);
    ASSERT_TRUE(QDir().mkpath(strSettings)); // a folder where the file belongs

    QStringList lstAsked;
    int nChoice = 1;
    CMessageBox::SetChooser(
        [&](const QString& strText, const QStringList& lstButtons)
        {
            lstAsked << strText;
            EXPECT_EQ(lstButtons,
                      QStringList({QStringLiteral("Retry"), QStringLiteral("Keep Running"),
                                   QStringLiteral("Quit Without Saving")}));
            if (nChoice == 0)
                QDir().rmdir(strSettings); // the user made room, then retries
            return nChoice;
        });
    EXPECT_FALSE(pFrame->close());
    EXPECT_TRUE(pFrame->isVisible());
    ASSERT_EQ(lstAsked.size(), 1);
    EXPECT_TRUE(lstAsked.front().contains(strSettings));
    ASSERT_NE(pFrame->GetCapBase(), nullptr) << "capture still runs";

    nChoice = 0;
    EXPECT_TRUE(pFrame->close());
    EXPECT_EQ(lstAsked.size(), 2);
    EXPECT_EQ(theApp.ExitInstance(0), 0);
    CMessageBox::SetChooser(nullptr);
    CSetObj saved;
    EXPECT_TRUE(LoadSettings(strSettings, &saved));
}

// Options changed with OK reach the file within seconds, before any exit.
TEST(AppInstanceTest, OptionsAreSavedSoonAfterOk)
{
    const QString strSettings = SettingsFilePath();
    QFile::remove(strSettings);
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("pictavo")}));
    ASSERT_NE(theApp.GetMainWnd(), nullptr);
    {
        COptionsDlg dlg(theApp.GetMainWnd());
        dlg.show();
        dlg.m_cbImageType->setCurrentIndex(2);
        dlg.accept();
    }
    CSetObj saved;
    EXPECT_TRUE(
        WaitFor([&] { return LoadSettings(strSettings, &saved) && saved.m_nImageType == 2; }));
    theApp.GetMainWnd()->close();
    EXPECT_EQ(theApp.ExitInstance(0), 0);
}
