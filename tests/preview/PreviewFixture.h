#pragma once

#include "CClipObj.h"
#include "CDesktopShell.h"
#include "CEditDlg.h"
#include "CSystemInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// One QApplication for the whole test program (gtest_main provides main()), made before
// the first test and destroyed after the last, while Qt's own globals still exist. The
// user's settings are kept out of reach: QSettings reads the fresh data folder instead.
class CQtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const QString strConfig = g_ExtSysInfo.GetDataPath() + QStringLiteral("config");
        QDir().mkpath(strConfig);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(strConfig));
        s_pApp = std::make_unique<QApplication>(s_argc, s_argv);
    }
    void TearDown() override { s_pApp.reset(); }

    static QApplication& App() { return *s_pApp; }

private:
    static inline int s_argc = 1;
    static inline char s_arg0[] = "preview_test";
    static inline char* s_argv[] = {s_arg0, nullptr};
    static inline std::unique_ptr<QApplication> s_pApp;
};

inline ::testing::Environment* const g_pQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

// Colour of image pixel (x, y) in the generated images: the coordinates can be read back.
inline QRgb CoordColor(int x, int y)
{
    return qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8));
}

// (left, top, right, bottom) with exclusive right and bottom, as the layout computes them.
inline QRect Rect(int nLeft, int nTop, int nRight, int nBottom)
{
    return QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

// Records what the viewer asks of the desktop instead of doing it.
class CRecordingShell : public CDesktopShell
{
public:
    void OpenUrl(const QUrl& url) override { m_lstUrls << url; }
    void StartProgram(const QString& strProgram, const QStringList& lstArgs) override
    {
        m_lstPrograms << (QStringList{strProgram} + lstArgs);
    }
    void ShowMessage(QWidget*, const QString& strText) override { m_lstMessages << strText; }

    QList<QUrl> m_lstUrls;
    QList<QStringList> m_lstPrograms;
    QStringList m_lstMessages;
};

// A shown viewer whose client area is 400 x 300, and real image files to preview.
class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strDir = QDir(g_ExtSysInfo.GetDataPath()).filePath(QStringLiteral("images"));
        QDir(m_strDir).removeRecursively();
        QDir().mkpath(m_strDir);
        m_dlg.SetDesktopShell(&m_shell);
        m_dlg.resize(400, 300);
        m_dlg.show();
        Pump();
        ASSERT_EQ(m_dlg.viewport()->size(), QSize(400, 300));
    }

    // Scroll bars are shown or hidden by queued calls; let them and the relayout run.
    static void Pump() { QApplication::processEvents(); }

    // A PNG of nWidth x nHeight whose pixels carry their coordinates (CoordColor).
    QString MakeImage(int nWidth, int nHeight, const QString& strName = QString())
    {
        QImage image(nWidth, nHeight, QImage::Format_RGB32);
        for (int y = 0; y < nHeight; ++y)
        {
            auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < nWidth; ++x)
                pLine[x] = CoordColor(x, y);
        }
        return Save(image, strName.isEmpty() ? QStringLiteral("%1x%2.png").arg(nWidth).arg(nHeight)
                                             : strName);
    }

    QString Save(const QImage& image, const QString& strName)
    {
        const QString strPath = QDir(m_strDir).filePath(strName);
        EXPECT_TRUE(image.save(strPath, "PNG"));
        return strPath;
    }

    // Previews a library entry for strPath, as the main frame does.
    void Show(const QString& strPath)
    {
        CClipObj clip;
        clip.SetName(QStringLiteral("clip"));
        clip.SetPath(strPath);
        m_dlg.ShowClip(&clip);
        Pump();
    }

    void Trigger(QScrollBar* pBar, QAbstractSlider::SliderAction eAction)
    {
        pBar->triggerAction(eAction);
        Pump();
    }

    int ClientW() const { return m_dlg.viewport()->width(); }
    int ClientH() const { return m_dlg.viewport()->height(); }
    QScrollBar* Horz() const { return m_dlg.horizontalScrollBar(); }
    QScrollBar* Vert() const { return m_dlg.verticalScrollBar(); }

    // The image point, in image pixels, that sits in the middle of the view.
    QPointF MiddlePoint() const
    {
        const QRect rc = m_dlg.GetImageRect();
        return QPointF((ClientW() / 2 - rc.left()) / m_dlg.GetScale(),
                       (ClientH() / 2 - rc.top()) / m_dlg.GetScale());
    }

    QApplication& m_app = CQtEnvironment::App(); // before any widget member
    QString m_strDir;
    CRecordingShell m_shell;
    CEditDlg m_dlg;
};
