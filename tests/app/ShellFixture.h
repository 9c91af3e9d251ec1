#pragma once

#include "CMainFrame.h"
#include "CMessageBox.h"
#include "CNodeObj.h"
#include "CPictavoApp.h"
#include "CSetObj.h"

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

// A main frame over an empty library and an empty profile. Library windows are plain
// sub-windows unless a test registers the real ones; message boxes are collected.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo")).clear();
        g_SetObj.m_pRootNode->m_lstClips.DeleteAll();
        g_SetObj.m_pRootNode->m_lstNodes.DeleteAll();
        CDocTemplate& docTemplate = theApp.GetDocTemplate();
        docTemplate.m_fnCreateFrame = [](CPictavoDoc*, CMainFrame*)
        {
            auto* pWindow = new QMdiSubWindow;
            pWindow->setWidget(new QLabel(QStringLiteral("library window")));
            return pWindow;
        };
        docTemplate.m_fnAddClip = nullptr;
        CMessageBox::SetHandler([this](const QString& strText, CMessageBox::EIcon)
                                { m_lstMessages << strText; });
    }

    void TearDown() override
    {
        m_pFrame.reset();
        CMessageBox::SetHandler(nullptr);
        QSettings(QStringLiteral("QBMSoft"), QStringLiteral("Pictavo")).clear();
    }

    CMainFrame* CreateFrame()
    {
        m_pFrame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(m_pFrame->LoadFrame());
        return m_pFrame.get();
    }

    // Delivers what is pending, then runs the idle rules as the event loop would before it
    // waits (processEvents itself never waits, so the dispatcher's idle signal does not come).
    void Idle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_pFrame)
            m_pFrame->UpdateCommands();
    }

    std::unique_ptr<CMainFrame> m_pFrame;
    QStringList m_lstMessages;
};
