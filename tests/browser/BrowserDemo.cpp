// Shows a library window with nested folders and a few dozen entries, some selected, in a
// main window of its own, for screenshots: browser_demo [seconds before it quits].
#include "CChildFrame.h"
#include "CClipObj.h"
#include "CNodeObj.h"
#include "CNodeTreeView.h"
#include "CPictavoView.h"
#include "CSetObj.h"
#include "CSystemInfo.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>

#include <cstring>

namespace
{
// Colour bars with the frame number, written as a PNG; returns its path.
QString WriteFrame(const QString& strDir, int nFrame)
{
    QImage image(320, 240, QImage::Format_RGB888);
    QPainter dc(&image);
    const QColor bars[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                           Qt::magenta, Qt::red,    Qt::blue};
    // Integer division puts the bars at 0, 45, 91, 137, 182, 228 and 274, up to 46 pixels apart.
    // The width of 320 / 7 + 1 = 46 leaves no gap and ends the last bar exactly at 320. The frame
    // number shifts the colours, which repeat after seven frames.
    for (int i = 0; i < 7; ++i)
        dc.fillRect(QRect(i * 320 / 7, 0, 320 / 7 + 1, 240), bars[(i + nFrame) % 7]);
    dc.fillRect(QRect(0, 170, 320, 70), QColor(30, 30, 30));
    dc.setPen(Qt::white);
    dc.setFont(QFont(QStringLiteral("DejaVu Sans"), 40, QFont::Bold));
    dc.drawText(QRect(0, 170, 320, 70), Qt::AlignCenter, QString::number(nFrame));
    // Painting has to be finished before the image is saved.
    dc.end();
    const QString strPath = QDir(strDir).filePath(QStringLiteral("Demo_%1.png").arg(nFrame));
    image.save(strPath);
    return strPath;
}

// Builds an entry whose thumbnail is made from the picture at strPath, which must therefore exist
// already. The caller puts the entry into a folder's list.
CClipObj* MakeClip(const QString& strName, const QString& strPath)
{
    auto* pClip = new CClipObj;
    pClip->SetName(strName);
    pClip->SetPath(strPath);
    // The 320 x 240 frame shrinks to 80 x 60 without distortion. The conversion guarantees the
    // three bytes per pixel that the loop reads.
    const QImage thumb = QImage(strPath).scaled(80, 60).convertToFormat(QImage::Format_RGB888);
    auto* pBlock = new quint8[40 + 80 * 60 * 3];
    // Only the first 40 bytes need clearing; the loop fills the other 14400.
    std::memset(pBlock, 0, 40);
    for (int y = 0; y < 60; ++y)
    {
        const uchar* pSrc = thumb.constScanLine(59 - y); // rows bottom-up
        // A row takes 80 * 3 = 240 bytes, a multiple of four, so no padding lies between rows.
        quint8* pDst = pBlock + 40 + y * 240;
        for (int x = 0; x < 80; ++x)
        {
            // Red and blue change places: the image holds red, green, blue and the block takes
            // blue, green, red.
            pDst[x * 3] = pSrc[x * 3 + 2];
            pDst[x * 3 + 1] = pSrc[x * 3 + 1];
            pDst[x * 3 + 2] = pSrc[x * 3];
        }
    }
    pClip->SetThumb(pBlock, 80, 60);
    return pClip;
}

// Sets the parent link and the parent's list together, so the tree can be walked both ways.
CNodeObj* MakeFolder(CNodeObj* pParent, const char* szName)
{
    auto* pFolder = new CNodeObj;
    pFolder->m_pParent = pParent;
    pFolder->SetName(QString::fromUtf8(szName));
    pParent->m_lstNodes.AddTail(pFolder);
    return pFolder;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString strDir = g_SetObj.m_strImageDir;
    QDir().mkpath(strDir);

    CNodeObj* pRoot = g_SetObj.m_pRootNode;
    CNodeObj* pHoliday = MakeFolder(pRoot, "Holiday 2026");
    CNodeObj* pRome = MakeFolder(pHoliday, "Rome");
    MakeFolder(pHoliday, "Paris");
    CNodeObj* pCamera = MakeFolder(pRoot, "Camera");
    MakeFolder(pCamera, "Test Pattern 1");
    MakeFolder(pRoot, "Work");
    // The pictures are written and the entries added before the window is built. Rome is the only
    // folder that gets entries.
    for (int i = 1; i <= 40; ++i)
        pRome->m_lstClips.AddTail(
            MakeClip(QStringLiteral("Rome_%1").arg(i), WriteFrame(strDir, i)));

    QMainWindow window;
    auto* pArea = new QMdiArea;
    window.setCentralWidget(pArea);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    auto* pFrame = new CChildFrame(nullptr);
    QMdiSubWindow* pWindow = pArea->addSubWindow(pFrame);
    pWindow->setWindowTitle(QStringLiteral("Pictavo1"));
    window.setWindowTitle(QStringLiteral("Pictavo - Pictavo1"));
    window.resize(1100, 760);
    window.show();
    pWindow->showMaximized();

    // Rome has to be current before the selection, as the indexes refer to the entries shown; 17
    // lies within its 40.
    pFrame->GetTree()->setCurrentItem(pFrame->GetTree()->FindItem(pRome));
    for (int i : {2, 3, 9, 17})
        pFrame->GetView()->SelectItem(i, true);
    pFrame->GetView()->setFocus();
    // Without an argument the demo runs until its window is closed. Text that is not a number
    // counts as 0 and quits as soon as the event loop runs.
    if (argc > 1)
        QTimer::singleShot(QString::fromLocal8Bit(argv[1]).toInt() * 1000, &app,
                           &QApplication::quit);
    return app.exec();
}
