#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The shell's message boxes (start-up and exit reports, files that cannot be opened), with an
// OK button, and the one choice the shell asks for (a save that failed at close). Tests replace the
// person reading them with SetHandler; a program run with PICTAVO_TEST_MESSAGE_LOG=<file> appends
// each text to that file instead of showing it, so a test that starts the real program never waits
// for a click. User-interface thread only.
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

    // A box with the buttons lstButtons (the first is the default); returns the index of the
    // one chosen, nEscape when the box is closed otherwise. Under PICTAVO_TEST_MESSAGE_LOG the
    // text is logged and nEscape returned.
    using Chooser = std::function<int(const QString& strText, const QStringList& lstButtons)>;
    static int Choose(QWidget* pParent, const QString& strText, EIcon eIcon,
                      const QStringList& lstButtons, int nEscape);
    // An empty chooser restores the real box.
    static void SetChooser(Chooser chooser);
};
