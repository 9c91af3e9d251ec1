#pragma once

#include <QString>

#include <functional>

class CClipObj;
class CMainFrame;
class CPictavoDoc;
class QMdiSubWindow;

// Ties the library-window document to the window that shows it: the name new documents are
// numbered after, the Open dialog's filter, and the two functions where the library window
// class plugs in (start-up sets them), so the frame never depends on it.
class CDocTemplate
{
public:
    // Builds the library window for pDoc (which it may re-parent; the frame makes the document
    // a child of the returned window). Returns null on failure.
    using FrameFactory = std::function<QMdiSubWindow*(CPictavoDoc* pDoc, CMainFrame* pFrame)>;
    // Files a newly grabbed entry into pWindow, a window the factory built, and takes it over;
    // false leaves pClip with the caller.
    using AddClipFn = std::function<bool(QMdiSubWindow* pWindow, CClipObj* pClip)>;

    QString m_strDocName = QStringLiteral("Pictavo");
    QString m_strFilterName = QStringLiteral("Pictavo Files (*.pvo)");

    FrameFactory m_fnCreateFrame;
    AddClipFn m_fnAddClip;

    // The next "Pictavo<n>" title of a new document.
    QString NextUntitledTitle() { return m_strDocName + QString::number(++m_nUntitledCount); }

private:
    int m_nUntitledCount = 0;
};
