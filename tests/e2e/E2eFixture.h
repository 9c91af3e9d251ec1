#pragma once

#include "CMainFrame.h"
#include "CMessageBox.h"
#include "CNodeObj.h"
#include "CPictavoApp.h"
#include "CSetObj.h"
#include "ColorRef.h"
#include "WaitFor.h"

#include <QApplication>
#include <QDockWidget>
#include <QSettings>
#include <QTabBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// The test-pattern channels the next CCapBase lists: "Test Pattern 1" ... "Test Pattern n".
inline void SetTestCameras(int nCount)
{
    setenv("PICTAVO_TEST_CAMERAS", std::to_string(nCount).c_str(), 1);
}

// The visible tab bar that holds pDock's tab, null when the dock is not tabbed.
inline QTabBar* TabBarOf(const QMainWindow* pWindow, const QDockWidget* pDock)
{
    for (QTabBar* pBar : pWindow->findChildren<QTabBar*>())
    {
        if (pBar->isHidden())
            continue;
        for (int i = 0; i < pBar->count(); ++i)
        {
            if (pBar->tabText(i) == pDock->windowTitle())
                return pBar;
        }
    }
    return nullptr;
}

inline QStringList TabTexts(const QTabBar* pBar)
{
    QStringList texts;
    for (int i = 0; pBar && i < pBar->count(); ++i)
        texts << pBar->tabText(i);
    return texts;
}

inline QString CurrentTab(const QTabBar* pBar)
{
    return pBar ? pBar->tabText(pBar->currentIndex()) : QString();
}

// Main frames of this process over an empty library and an empty profile, with the real
// library windows; message boxes are collected.
class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo")).clear();
        ClearLibrary();
        theApp.RegisterDocTemplate();
        CMessageBox::SetHandler([this](const QString& strText, CMessageBox::EIcon)
                                { m_lstMessages << strText; });
    }

    void TearDown() override
    {
        m_pFrame.reset();
        CMessageBox::SetHandler(nullptr);
        QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo")).clear();
        ClearLibrary();
        EXPECT_TRUE(m_lstMessages.isEmpty()) << qPrintable(m_lstMessages.join(QLatin1Char('\n')));
    }

    static void ClearLibrary()
    {
        g_SetObj.m_pRootNode->m_lstClips.DeleteAll();
        g_SetObj.m_pRootNode->m_lstNodes.DeleteAll();
    }

    // A created, shown frame with nCameras test channels, large enough for every layout.
    CMainFrame* CreateFrame(int nCameras)
    {
        SetTestCameras(nCameras);
        m_pFrame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(m_pFrame->LoadFrame());
        m_pFrame->resize(1400, 900);
        m_pFrame->show();
        Settle();
        return m_pFrame.get();
    }

    // A frame started as the program starts it: created, restored, then shown maximised.
    CMainFrame* StartFrame(int nCameras)
    {
        SetTestCameras(nCameras);
        m_pFrame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(m_pFrame->LoadFrame());
        m_pFrame->showMaximized();
        Settle();
        return m_pFrame.get();
    }

    // Closes the frame as the user would (workspace saved, capture ended) and deletes it.
    void CloseFrame()
    {
        m_pFrame->close();
        m_pFrame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Lets the main window lay out what changed.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    std::unique_ptr<CMainFrame> m_pFrame;
    QStringList m_lstMessages;
};
