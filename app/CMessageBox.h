#pragma once

#include <QString>

#include <functional>

class QWidget;

// The shell's message boxes (start-up and exit reports, files that cannot be opened). All have
// only an OK button. Tests replace the person reading them with SetHandler; a program run with
// PICTAVO_TEST_MESSAGE_LOG=<file> appends each text to that file instead of showing it, so a
// test that starts the real program never waits for a click. User-interface thread only.
class CMessageBox
{
public:
    enum class EIcon
    {
        Information,
        Warning,
        Critical,
    };
    using Handler = std::function<void(const QString& strText, EIcon eIcon)>;

    static void Show(QWidget* pParent, const QString& strText, EIcon eIcon);
    // An empty handler restores the real message box.
    static void SetHandler(Handler handler);
};
