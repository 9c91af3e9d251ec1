#pragma once

#include "CClipObj.h"
#include "CLibraryNotifier.h"
#include "CMessagePrompt.h"
#include "CNodeObj.h"
#include "CPictavoView.h"
#include "CSetObj.h"
#include "CSystemInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>

// One QApplication for the whole test program (gtest_main provides main()). It is never
// destroyed: tearing it down among the other statics at exit crashes inside Qt.
inline QApplication& TestApp()
{
    static int s_argc = 1;
    static char s_arg0[] = "browser_test";
    static char* s_argv[] = {s_arg0, nullptr};
    static auto* s_pApp = new QApplication(s_argc, s_argv);
    return *s_pApp;
}

// An empty library, a folder of real image files and a scripted answerer for the boxes.
class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        ClearLibrary();
        m_strDir = QDir(g_ExtSysInfo.GetDataPath()).filePath(QStringLiteral("images"));
        QDir(m_strDir).removeRecursively();
        QDir().mkpath(m_strDir);
        CMessagePrompt::SetAnswerer(
            [this](const QString& strText, CMessagePrompt::EButtons eButtons)
            {
                m_lstAsked << strText;
                if (eButtons == CMessagePrompt::EButtons::Ok)
                    return CMessagePrompt::EAnswer::Ok;
                return m_bAnswerYes ? CMessagePrompt::EAnswer::Yes : CMessagePrompt::EAnswer::No;
            });
    }

    void TearDown() override
    {
        CMessagePrompt::SetAnswerer({});
        ClearLibrary();
    }

    static void ClearLibrary()
    {
        g_SetObj.m_pRootNode->m_lstNodes.DeleteAll();
        g_SetObj.m_pRootNode->m_lstClips.DeleteAll();
    }

    // A real PNG file; its colour varies with the name so the cells differ.
    QString MakeFile(const QString& strName)
    {
        const QString strPath = QDir(m_strDir).filePath(strName + QStringLiteral(".png"));
        QImage image(160, 120, QImage::Format_RGB888);
        image.fill(QColor::fromHsv(int(qHash(strName) % 360), 160, 220));
        image.save(strPath);
        return strPath;
    }

    // An entry with an 80 x 60 thumbnail naming strPath (a new file when empty).
    CClipObj* MakeClip(const QString& strName, QString strPath = {})
    {
        if (strPath.isEmpty())
            strPath = MakeFile(strName);
        auto* pClip = new CClipObj;
        pClip->SetName(strName);
        pClip->SetPath(strPath);
        const int nBytes = 40 + 80 * 60 * 3;
        auto* pBlock = new quint8[nBytes];
        std::memset(pBlock, 0, 40);
        const QColor clr = QColor::fromHsv(int(qHash(strName) % 360), 200, 200);
        for (int i = 40; i + 2 < nBytes; i += 3)
        {
            pBlock[i] = quint8(clr.blue());
            pBlock[i + 1] = quint8(clr.green());
            pBlock[i + 2] = quint8(clr.red());
        }
        pClip->SetThumb(pBlock, 80, 60);
        return pClip;
    }

    void FillFolder(CNodeObj* pFolder, int nCount, const QString& strStem = QStringLiteral("clip"))
    {
        for (int i = 0; i < nCount; ++i)
            pFolder->m_lstClips.AddTail(MakeClip(QStringLiteral("%1_%2").arg(strStem).arg(i)));
    }

    static CNodeObj* MakeFolder(CNodeObj* pParent, const QString& strName)
    {
        auto* pFolder = new CNodeObj;
        pFolder->m_pParent = pParent;
        pFolder->SetName(strName);
        pParent->m_lstNodes.AddTail(pFolder);
        return pFolder;
    }

    // Resizes pView so that its viewport gets exactly this size.
    static void SetViewportSize(CPictavoView* pView, int nWidth, int nHeight)
    {
        const QSize extra = pView->size() - pView->viewport()->size();
        pView->resize(nWidth + extra.width(), nHeight + extra.height());
        QApplication::processEvents();
        ASSERT_EQ(pView->viewport()->size(), QSize(nWidth, nHeight));
    }

    static QList<int> SelectedIndexes(const CPictavoView& view)
    {
        QList<int> lst;
        for (int i = 0; i < view.GetClipCount(); ++i)
            if (view.GetClip(i)->m_bSelected)
                lst << i;
        return lst;
    }

    QString m_strDir;
    QStringList m_lstAsked;
    bool m_bAnswerYes = true;
};
