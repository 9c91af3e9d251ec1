// Library windows (New, Open, drops, the Windows... and Customize dialogs) and the hand-over
// of grabbed and previewed entries.
#include "CMainFrame.h"

#include "CCustomizeDlg.h"
#include "CDSGraph.h"
#include "CDeinterlacer.h"
#include "CLibraryNotifier.h"
#include "CMessageBox.h"
#include "COptionsDlg.h"
#include "CPictavoApp.h"
#include "CPictavoDoc.h"
#include "CSetObj.h"
#include "CSourceDlg.h"
#include "CSourcePane.h"
#include "CWindowsDlg.h"
#include "Resource.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>

// currentSubWindow, unlike activeSubWindow, still answers while the main window is inactive. The
// list from GetLibraryWindows then rules out a window that was closed but not yet deleted.
QMdiSubWindow* CMainFrame::GetActiveLibraryWindow() const
{
    if (!m_pMDIArea)
        return nullptr;
    QMdiSubWindow* pWindow = m_pMDIArea->currentSubWindow();
    if (pWindow && GetLibraryWindows().contains(pWindow))
        return pWindow;
    return nullptr;
}

// WA_DeleteOnClose deletes a closed window only later, from the event loop. Until then it is still
// in the area's list, but hidden, and is left out here.
QList<QMdiSubWindow*> CMainFrame::GetLibraryWindows() const
{
    QList<QMdiSubWindow*> windows;
    if (!m_pMDIArea)
        return windows;
    for (QMdiSubWindow* pWindow : m_pMDIArea->subWindowList(QMdiArea::CreationOrder))
    {
        if (!pWindow->isHidden())
            windows.append(pWindow);
    }
    return windows;
}

// Takes pDoc over in every case: on failure it is deleted here, otherwise it becomes a child of
// the window and goes with it. The caller sets the title or path first, as the window title is
// taken from GetTitle only once.
QMdiSubWindow* CMainFrame::CreateLibraryWindow(CPictavoDoc* pDoc)
{
    const CDocTemplate::FrameFactory& createFrame = theApp.GetDocTemplate().m_fnCreateFrame;
    QMdiSubWindow* pWindow = createFrame ? createFrame(pDoc, this) : nullptr;
    if (!pWindow)
    {
        delete pDoc;
        return nullptr;
    }
    pDoc->setParent(pWindow);
    pWindow->setAttribute(Qt::WA_DeleteOnClose);
    // Library windows always fill the area: no caption bar or system menu of their own, so
    // none appears in the menu bar either.
    pWindow->setWindowFlags(Qt::FramelessWindowHint);
    pWindow->setWindowTitle(pDoc->GetTitle());
    // The factory may already have put the window into the area.
    if (pWindow->mdiArea() != m_pMDIArea)
        m_pMDIArea->addSubWindow(pWindow);
    pWindow->showMaximized();
    m_pMDIArea->setActiveSubWindow(pWindow);
    OnSubWindowActivated(pWindow);
    return pWindow;
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow*)
{
    // The argument is null also while the main window is merely inactive: ask the area.
    QMdiSubWindow* pWindow = GetActiveLibraryWindow();
    ShowMenu(pWindow ? MenuId::Document : MenuId::NoDocument);
    setWindowTitle(pWindow ? QStringLiteral("Pictavo - %1").arg(pWindow->windowTitle())
                           : QStringLiteral("Pictavo"));
}

void CMainFrame::OnFileNew()
{
    auto* pDoc = new CPictavoDoc;
    // Each call counts up, even if no window results: Pictavo1, then Pictavo2.
    pDoc->SetTitle(theApp.GetDocTemplate().NextUntitledTitle());
    CreateLibraryWindow(pDoc);
}

void CMainFrame::OnFileOpen()
{
    const CDocTemplate& docTemplate = theApp.GetDocTemplate();
    const QString strPath = QFileDialog::getOpenFileName(
        this, tr("Open"), QString(),
        docTemplate.m_strFilterName + QStringLiteral(";;") + tr("All Files (*)"));
    if (!strPath.isEmpty())
        OpenDocumentFile(strPath);
}

// The path is made absolute before it is compared, because documents opened here are given it in
// that form; a relative path to an open file thus finds its window.
bool CMainFrame::OpenDocumentFile(const QString& strPath)
{
    const QFileInfo info(strPath);
    const QString strAbsolute = info.absoluteFilePath();
    for (QMdiSubWindow* pWindow : GetLibraryWindows())
    {
        const auto* pDoc = pWindow->findChild<CPictavoDoc*>();
        if (pDoc && pDoc->GetPathName() == strAbsolute)
        {
            m_pMDIArea->setActiveSubWindow(pWindow);
            return true;
        }
    }
    // Opened only to prove that the file can be read; nothing is read through this object, which
    // closes it on return.
    QFile file(strAbsolute);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
    {
        CMessageBox::Show(
            this, tr("%1\nCannot open this file.").arg(QDir::toNativeSeparators(strAbsolute)),
            CMessageBox::EIcon::Warning);
        return false;
    }
    auto* pDoc = new CPictavoDoc;
    pDoc->SetPathName(strAbsolute);
    return CreateLibraryWindow(pDoc) != nullptr;
}

// An addClip that returns true has taken the entry over, so nothing more may be done with it here.
// After false the entry is still free to go to the root folder.
void CMainFrame::OnAddClip(CClipObj* pClip)
{
    if (!pClip)
        return;
    QMdiSubWindow* pWindow = GetActiveLibraryWindow();
    const CDocTemplate::AddClipFn& addClip = theApp.GetDocTemplate().m_fnAddClip;
    if (pWindow && addClip && addClip(pWindow, pClip))
        return;
    // No library window to take it: the root folder keeps it, and the file stays listed.
    CLibraryNotifier::Instance().AddClip(g_SetObj.m_pRootNode, pClip);
}

void CMainFrame::OnGrabFailed(const QString& strReason)
{
    // No timeout is given, so the reason stays until another message replaces it or it is cleared.
    statusBar()->showMessage(strReason);
}

void CMainFrame::OnOptions()
{
    COptionsDlg dlg(this);
    dlg.SetBackgroundColor(g_SetObj.m_clrBack);
    // Read before the dialog runs, so that only a changed mode seeks to the current frame again.
    const EDeinterlace eBefore = CDeinterlacer::GetMode();
    dlg.exec();
    // The picture on screen is shown again the new way, so it stays the frame a grab takes.
    if (CDeinterlacer::GetMode() != eBefore && m_wndSourcePane)
    {
        CSourceDlg* pPlayer = m_wndSourcePane->GetSourceDlg();
        if (pPlayer->IsVideoLoaded())
            pPlayer->GetGraph()->SeekTo(pPlayer->GetCurFrame());
    }
}

void CMainFrame::OnWindowManager()
{
    CWindowsDlg dlg(m_pMDIArea, this);
    dlg.exec();
}

void CMainFrame::OnCustomize()
{
    // The dialog deletes itself when closed and the QPointer then turns null, so the next call
    // builds a new one with the toolbars of that moment. While it is open, a further call only
    // brings it forward.
    static QPointer<CCustomizeDlg> s_pDialog;
    if (!s_pDialog)
    {
        s_pDialog = new CCustomizeDlg(this);
        s_pDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    s_pDialog->show();
    s_pDialog->raise();
    s_pDialog->activateWindow();
}
