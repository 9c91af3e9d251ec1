#pragma once

#include "CDocTemplate.h"
#include "CMainFrame.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class CAutoSave;
class CSignalWatcher;
class CSingleInstance;

// The application object: single instance, settings file in and out, the library-window
// template and the main frame. The one instance is theApp; QApplication must exist before
// InitInstance. User-interface thread only.
class CPictavoApp : public QObject
{
    Q_OBJECT

public:
    CPictavoApp();
    ~CPictavoApp() override;

    // Start-up. arguments are the program's (arguments()[0] is the program). Returns true to
    // run the event loop, which happens only when GetMainWnd() is set afterwards (a second
    // start returns true without a window); false ends the program with a failure.
    bool InitInstance(const QStringList& arguments);
    // Shutdown: destroys the main frame if it still exists (a grab in flight is filed), then
    // writes the settings file if start-up read it, and only then lets a later start go on.
    // Returns nExitCode, or 1 when the settings file could not be written (said on standard
    // error, and in a box unless a signal ended the program).
    int ExitInstance(int nExitCode);

    void OnAppAbout();
    // The library windows of the template: CChildFrame in an MDI sub-window. Start-up calls
    // it; tests that build a frame without start-up call it or set their own functions.
    void RegisterDocTemplate();

    CMainFrame* GetMainWnd() const { return m_pMainWnd; }
    CDocTemplate& GetDocTemplate() { return m_DocTemplate; }

    int m_nAppLook = 0; // command id 210-218 of the current look

protected:
    // Closing the main window saves first; a failed save asks to retry or to keep running.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    enum class ECloseSave
    {
        NotTried, // the exit save writes the file
        Saved,    // saved at close: the exit save writes only what changed since
        Declined, // the user chose to quit without saving
    };

    // The save at an interactive close; false keeps the program running.
    bool SaveBeforeClose();
    void WatchLibraryChanges();
    void OnActivationRequested(const QString& strOpenPath);
    void OnTerminationRequested();
    // A new library window, or one for the document the command line named.
    bool ProcessShellCommand(const QString& strOpenPath);
    void ReadSettingsFile();

    CSingleInstance* m_pInstance = nullptr; // owned; the "mutex"
    CSignalWatcher* m_pSignals = nullptr;   // owned
    CAutoSave* m_pAutoSave = nullptr;       // owned; exists once the settings file was read
    QPointer<CMainFrame> m_pMainWnd;        // owned while it exists
    CDocTemplate m_DocTemplate;
    bool m_bSettingsRead = false;   // start-up reached the settings file
    bool m_bCloseRequested = false; // a signal came before the main frame existed
    bool m_bTerminating = false;    // a signal ends the program: nobody is there to ask
    ECloseSave m_eCloseSave = ECloseSave::NotTried;
};

extern CPictavoApp theApp;
