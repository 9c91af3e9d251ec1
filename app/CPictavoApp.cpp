/*
 * Runs the program from start-up to exit around one library, g_SetObj. InitInstance claims the
 * single-instance lock before it reads the settings file, then connects the library's change
 * signals to the auto-save and builds the main frame. A close by the user passes through
 * eventFilter to SaveBeforeClose, while a signal skips that save and leaves it to ExitInstance.
 * m_eCloseSave carries the outcome of the close to ExitInstance, which decides from it whether to
 * write again. ExitInstance takes things down in a fixed order: frame, save, lock, signal watcher.
 */
#include "CPictavoApp.h"

#include "CAutoSave.h"
#include "CChildFrame.h"
#include "CLibraryNotifier.h"
#include "CMessageBox.h"
#include "CNodeObj.h"
#include "CSetObj.h"
#include "CSignalWatcher.h"
#include "CSingleInstance.h"
#include "CSystemInfo.h"
#include "CWaitCursor.h"
#include "QBMAbout.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMdiSubWindow>
#include <QStatusBar>

#include <cstdio>

// Constructed before main() runs, so before QApplication exists; the real set-up therefore waits
// for InitInstance.
CPictavoApp theApp;

namespace
{
// The document the command line names: the first argument that is not an option.
QString DocumentArgument(const QStringList& arguments)
{
    // Starts at 1 to skip the program name: "pictavo -x a.pvo" gives the absolute path of a.pvo.
    // The path is made absolute here because a running instance that receives it may have another
    // working directory.
    for (qsizetype i = 1; i < arguments.size(); ++i)
    {
        if (!arguments[i].startsWith(QLatin1Char('-')))
            return QFileInfo(arguments[i]).absoluteFilePath();
    }
    return QString();
}
} // namespace

CPictavoApp::CPictavoApp() = default;

// m_pInstance and m_pSignals have no QObject parent; ExitInstance deletes them, not this
// destructor.
CPictavoApp::~CPictavoApp() = default;

bool CPictavoApp::InitInstance(const QStringList& arguments)
{
    QCoreApplication::setOrganizationName(QStringLiteral("QBMSoft"));
    QCoreApplication::setApplicationName(QStringLiteral("Pictavo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("pictavo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/pictavo.svg")));

    // Comes before Claim, which can block for about a minute: a signal in that time is kept in the
    // watcher's socket and delivered once events are processed.
    m_pSignals = new CSignalWatcher;
    connect(m_pSignals, &CSignalWatcher::terminationRequested, this,
            &CPictavoApp::OnTerminationRequested);

    const QString strOpenPath = DocumentArgument(arguments);
    m_pInstance = new CSingleInstance;
    switch (
        m_pInstance->Claim(CSingleInstance::ServerName(g_ExtSysInfo.GetDataPath()), strOpenPath))
    {
    case CSingleInstance::EResult::HandedOver:
        return true;
    case CSingleInstance::EResult::NoAnswer:
        std::fprintf(stderr, "pictavo: another Pictavo with the data folder %s does not answer\n",
                     qPrintable(g_ExtSysInfo.GetDataPath()));
        return false;
    case CSingleInstance::EResult::First:
        break;
    }
    connect(m_pInstance, &CSingleInstance::activationRequested, this,
            &CPictavoApp::OnActivationRequested);

    ReadSettingsFile();
    // Set only past the claim, so a start that handed its document over never writes the running
    // instance's file at exit.
    m_bSettingsRead = true;
    m_eCloseSave = ECloseSave::NotTried;
    m_pAutoSave = new CAutoSave(SettingsFilePath(), &g_SetObj, CAutoSave::kDefaultDelay, this);
    // Connected after the load, so signals raised while loading do not count as changes.
    WatchLibraryChanges();

    CWaitCursor wait;
    RegisterDocTemplate();
    auto* pFrame = new CMainFrame;
    // On failure m_pMainWnd is still null, so the frame is deleted here and not by ExitInstance.
    if (!pFrame->LoadFrame())
    {
        delete pFrame;
        return false;
    }
    m_pMainWnd = pFrame;
    pFrame->installEventFilter(this);
    connect(pFrame, &CMainFrame::backColorChanged, m_pAutoSave, &CAutoSave::MarkChanged);
    // pFrame is the context object: the connection ends with the frame, so the lambda cannot run
    // on a deleted one.
    connect(m_pAutoSave, &CAutoSave::saveFailed, pFrame,
            [pFrame](const QString& strReason)
            {
                pFrame->statusBar()->showMessage(
                    tr("The library could not be saved to \"%1\" (%2).")
                        .arg(SettingsFilePath(), strReason));
            });
    if (!ProcessShellCommand(strOpenPath))
        return false;
    pFrame->showMaximized();
    // A signal arrived before the frame existed, for instance while a settings warning was open.
    // The close is queued so that it runs inside the event loop.
    if (m_bCloseRequested)
        QMetaObject::invokeMethod(pFrame, &QWidget::close, Qt::QueuedConnection);
    return true;
}

void CPictavoApp::WatchLibraryChanges()
{
    CLibraryNotifier& notifier = CLibraryNotifier::Instance();
    CAutoSave* pAutoSave = m_pAutoSave;
    // The lambda drops the differing signal arguments; with pAutoSave as receiver, the connections
    // end when it is deleted.
    const auto changed = [pAutoSave] { pAutoSave->MarkChanged(); };
    connect(&notifier, &CLibraryNotifier::folderAdded, pAutoSave, changed);
    connect(&notifier, &CLibraryNotifier::folderRemoving, pAutoSave, changed);
    connect(&notifier, &CLibraryNotifier::folderRenamed, pAutoSave, changed);
    connect(&notifier, &CLibraryNotifier::clipsChanged, pAutoSave, changed);
    connect(&notifier, &CLibraryNotifier::optionsChanged, pAutoSave, changed);
}

bool CPictavoApp::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // SaveBeforeClose stands last because it writes the file and may open a box; the tests before
    // it keep it to a user's close of the main window. Returning true stops the event before the
    // frame's own close handling.
    if (pWatched == m_pMainWnd && pEvent->type() == QEvent::Close && !m_bTerminating &&
        !SaveBeforeClose())
    {
        pEvent->ignore();
        return true;
    }
    return QObject::eventFilter(pWatched, pEvent);
}

bool CPictavoApp::SaveBeforeClose()
{
    if (!m_pAutoSave)
        return true;
    const QString strPath = SettingsFilePath();
    for (;;)
    {
        QString strError;
        if (m_pAutoSave->SaveNow(&strError))
        {
            m_eCloseSave = ECloseSave::Saved;
            return true;
        }
        // The result of Choose is compared with these values, so their order must match the button
        // labels below.
        enum EChoice
        {
            Retry,
            KeepRunning,
            QuitWithoutSaving,
        };
        const int nChoice = CMessageBox::Choose(
            m_pMainWnd,
            tr("The library and settings could not be saved to \"%1\" (%2).\n"
               "The previous file was left as it was. Free some space or make the folder "
               "writable, then retry; or keep Pictavo running.")
                .arg(strPath, strError),
            CMessageBox::EIcon::Critical,
            {tr("Retry"), tr("Keep Running"), tr("Quit Without Saving")}, KeepRunning);
        // Retry matches neither test and goes round the loop to another SaveNow.
        if (nChoice == KeepRunning)
            return false;
        if (nChoice == QuitWithoutSaving)
        {
            // Tells ExitInstance to skip its save, or the choice would be undone there.
            m_eCloseSave = ECloseSave::Declined;
            return true;
        }
    }
}

void CPictavoApp::ReadSettingsFile()
{
    SettingsLoadReport report;
    const QString strPath = SettingsFilePath();
    LoadSettings(strPath, &g_SetObj, &report);
    // Start-up goes on after either warning. A file that was not opened and has no reason given is
    // passed over silently.
    if (report.bDamaged)
    {
        QString strText =
            tr("The library and settings file \"%1\" is damaged and could not be read (%2).\n"
               "Pictavo starts with the default settings and an empty library.")
                .arg(strPath, report.strReason);
        if (!report.strBackupPath.isEmpty())
            strText += tr("\nThe damaged file was kept as \"%1\".").arg(report.strBackupPath);
        else
            strText += tr("\nNo backup of the damaged file could be made; it will be replaced "
                          "when Pictavo closes.");
        CMessageBox::Show(nullptr, strText, CMessageBox::EIcon::Warning);
    }
    else if (!report.bOpened && !report.strReason.isEmpty())
    {
        CMessageBox::Show(nullptr,
                          tr("The library and settings file \"%1\" could not be opened (%2).\n"
                             "Pictavo starts with the default settings.")
                              .arg(strPath, report.strReason),
                          CMessageBox::EIcon::Warning);
    }
}

bool CPictavoApp::ProcessShellCommand(const QString& strOpenPath)
{
    if (strOpenPath.isEmpty())
    {
        m_pMainWnd->OnFileNew();
        return true;
    }
    return m_pMainWnd->OpenDocumentFile(strOpenPath);
}

void CPictavoApp::RegisterDocTemplate()
{
    m_DocTemplate.m_fnCreateFrame = [](CPictavoDoc*, CMainFrame* pFrame)
    {
        auto* pWindow = new QMdiSubWindow;
        auto* pChild = new CChildFrame(pFrame);
        // pChild is the receiver, so closing a library window also ends its colour updates.
        QObject::connect(pFrame, &CMainFrame::backColorChanged, pChild, &CChildFrame::SetBackColor);
        // setWidget makes the sub-window the parent of pChild, which is then destroyed with it.
        pWindow->setWidget(pChild);
        return pWindow;
    };
    m_DocTemplate.m_fnAddClip = [](QMdiSubWindow* pWindow, CClipObj* pClip)
    {
        auto* pChild = qobject_cast<CChildFrame*>(pWindow->widget());
        if (!pChild)
            return false;
        pChild->AddClip(pClip);
        return true;
    };
}

int CPictavoApp::ExitInstance(int nExitCode)
{
    // Later starts wait from here until the file is written.
    if (m_pInstance)
        m_pInstance->StopListening();
    // The frame goes first: its panes stop capture and file their last grabs before the save.
    delete m_pMainWnd;
    if (m_bSettingsRead)
    {
        // Cleared first, so a second call neither saves again nor touches the deleted auto-save.
        m_bSettingsRead = false;
        // After a signal the state is NotTried and the file is written unconditionally. After
        // Saved it is written again only if something changed since, such as a grab filed while
        // the frame was destroyed. Declined makes both halves false.
        const bool bSave = m_eCloseSave == ECloseSave::NotTried ||
                           (m_eCloseSave == ECloseSave::Saved && m_pAutoSave->HasUnsavedChanges());
        QString strError;
        const QString strPath = SettingsFilePath();
        if (bSave && !m_pAutoSave->SaveNow(&strError))
        {
            const QString strText = tr("The library and settings could not be saved to \"%1\" "
                                       "(%2).\nThe previous file was left as it was.")
                                        .arg(strPath, strError);
            std::fprintf(stderr, "pictavo: %s\n", qPrintable(strText));
            if (!m_bTerminating)
                CMessageBox::Show(nullptr, strText, CMessageBox::EIcon::Critical);
            nExitCode = 1;
        }
        delete m_pAutoSave;
        m_pAutoSave = nullptr;
    }
    // Releases the lock, so it must follow the save; otherwise a waiting start could read the file
    // while it is being replaced.
    delete m_pInstance;
    m_pInstance = nullptr;
    // Kept until after the save, because deleting it restores the default signal actions, which
    // would end the process midway.
    delete m_pSignals;
    m_pSignals = nullptr;
    m_bTerminating = false;
    m_bCloseRequested = false;
    return nExitCode;
}

void CPictavoApp::OnAppAbout()
{
    QBMAbout(2, QCoreApplication::applicationFilePath(), g_SetObj.m_clrBack, 0, m_pMainWnd);
}

void CPictavoApp::OnActivationRequested(const QString& strOpenPath)
{
    // A request can arrive while a start-up box runs its own event loop, before there is a frame
    // to raise.
    if (!m_pMainWnd)
        return;
    if (m_pMainWnd->isMinimized())
        m_pMainWnd->showMaximized();
    else
        m_pMainWnd->show();
    m_pMainWnd->raise();
    m_pMainWnd->activateWindow();
    if (!strOpenPath.isEmpty())
        m_pMainWnd->OpenDocumentFile(strOpenPath);
}

void CPictavoApp::OnTerminationRequested()
{
    // Set before the windows close, so that eventFilter lets the main window go without asking;
    // ExitInstance then does the save.
    m_bTerminating = true;
    // As the user would: dismiss the open dialogs, then close the main window.
    for (QWidget* pWidget : QApplication::topLevelWidgets())
    {
        // Closing modal dialogs lets their nested event loops return.
        if (pWidget->isVisible() && pWidget->isModal())
            pWidget->close();
    }
    if (m_pMainWnd)
        m_pMainWnd->close();
    else
        m_bCloseRequested = true;
}
