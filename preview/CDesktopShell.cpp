/*
 * Forwards each desktop request straight to the matching Qt call.
 */
#include "CDesktopShell.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

CDesktopShell* CDesktopShell::GetDefault()
{
    // Built on the first call and kept until the program exits, so callers must not delete the
    // returned pointer.
    static CDesktopShell s_shell;
    return &s_shell;
}

void CDesktopShell::OpenUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

void CDesktopShell::StartProgram(const QString& strProgram, const QStringList& lstArgs)
{
    QProcess::startDetached(strProgram, lstArgs);
}

void CDesktopShell::ShowMessage(QWidget* pParent, const QString& strText)
{
    QMessageBox::warning(pParent, QStringLiteral("Pictavo"), strText, QMessageBox::Ok);
}
