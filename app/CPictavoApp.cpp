#include "CPictavoApp.h"

#include "CChildFrame.h"
#include "CMessageBox.h"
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

CPictavoApp theApp;

namespace
{
// The document the command line names: the first argument that is not an option.
QString DocumentArgument(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
    {
        if (!arguments[i].startsWith(QLatin1Char('-')))
            return QFileInfo(arguments[i]).absoluteFilePath();
    }
    return QString();
}
} // namespace

CPictavoApp::CPictavoApp() = default;

CPictavoApp::~CPictavoApp() = default;

bool CPictavoApp::InitInstance(const QStringList& arguments)
{
    QCoreApplication::setOrganizationName(QStringLiteral("QBMSoft"));
    QCoreApplication::setApplicationName(QStringLiteral("Pictavo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("pictavo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/pictavo.svg")));

    m_pSignals = new CSignalWatcher;
    connect(m_pSignals, &CSignalWatcher::terminationRequested, this,
            &CPictavoApp::OnTerminationRequested);

    const QString strOpenPath = DocumentArgument(arguments);
    m_pInstance = new CSingleInstance;
    if (m_pInstance->Claim(CSingleInstance::ServerName(g_ExtSysInfo.GetDataPath()), strOpenPath) ==
        CSingleInstance::EResult::HandedOver)
        return true;
    connect(m_pInstance, &CSingleInstance::activationRequested, this,
            &CPictavoApp::OnActivationRequested);

    ReadSettingsFile();
    m_bSettingsRead = true;

    CWaitCursor wait;
    RegisterDocTemplate();
    auto* pFrame = new CMainFrame;
    if (!pFrame->LoadFrame())
    {
        delete pFrame;
        return false;
    }
    m_pMainWnd = pFrame;
    if (!ProcessShellCommand(strOpenPath))
        return false;
    pFrame->showMaximized();
    if (m_bCloseRequested)
        QMetaObject::invokeMethod(pFrame, &QWidget::close, Qt::QueuedConnection);
    return true;
}

void CPictavoApp::ReadSettingsFile()
{
    SettingsLoadReport report;
    const QString strPath = SettingsFilePath();
    LoadSettings(strPath, &g_SetObj, &report);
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
        QObject::connect(pFrame, &CMainFrame::backColorChanged, pChild, &CChildFrame::SetBackColor);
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
    // The frame goes first: its panes stop capture and file their last grabs before the save.
    delete m_pMainWnd;
    delete m_pInstance;
    m_pInstance = nullptr;
    if (m_bSettingsRead)
    {
        m_bSettingsRead = false;
        QString strError;
        const QString strPath = SettingsFilePath();
        if (!SaveSettings(strPath, &g_SetObj, &strError))
            CMessageBox::Show(nullptr,
                              tr("The library and settings could not be saved to \"%1\" (%2).\n"
                                 "The previous file was left as it was.")
                                  .arg(strPath, strError),
                              CMessageBox::EIcon::Critical);
    }
    delete m_pSignals;
    m_pSignals = nullptr;
    return nExitCode;
}

void CPictavoApp::OnAppAbout()
{
    QBMAbout(2, QCoreApplication::applicationFilePath(), g_SetObj.m_clrBack, 0, m_pMainWnd);
}

void CPictavoApp::OnActivationRequested(const QString& strOpenPath)
{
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
    // As the user would: dismiss the open dialogs, then close the main window.
    for (QWidget* pWidget : QApplication::topLevelWidgets())
    {
        if (pWidget->isVisible() && pWidget->isModal())
            pWidget->close();
    }
    if (m_pMainWnd)
        m_pMainWnd->close();
    else
        m_bCloseRequested = true;
}
