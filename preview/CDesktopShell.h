#pragma once

#include <QString>
#include <QStringList>

class QUrl;
class QWidget;

// What the viewer asks of the desktop: open a folder or file with its default application,
// start a program the user configured, show a message. Tests replace it with a recording
// subclass. User-interface thread only.
class CDesktopShell
{
public:
    virtual ~CDesktopShell() = default;

    // The shared instance used unless a viewer is given another.
    static CDesktopShell* GetDefault();

    // The desktop's default application for the URL; the result is not examined.
    virtual void OpenUrl(const QUrl& url);
    // Runs strProgram directly with lstArgs (no shell); the result is not examined.
    virtual void StartProgram(const QString& strProgram, const QStringList& lstArgs);
    // A message box with OK only.
    virtual void ShowMessage(QWidget* pParent, const QString& strText);
};
