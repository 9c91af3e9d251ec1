#include "CPictavoApp.h"

#include <QApplication>

#include <csignal>

namespace
{
void OnFileSizeLimit(int) {}
} // namespace

int main(int argc, char* argv[])
{
    // A file-size limit makes the write that meets it fail (EFBIG), which the save reports,
    // instead of ending the program with the library unsaved. A handler rather than SIG_IGN,
    // so programs started from here get the default.
    struct sigaction limit = {};
    limit.sa_handler = OnFileSizeLimit;
    sigemptyset(&limit.sa_mask);
    limit.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &limit, nullptr);
    QApplication app(argc, argv);
    int nExitCode = 1;
    if (theApp.InitInstance(QApplication::arguments()))
        nExitCode = theApp.GetMainWnd() ? QApplication::exec() : 0;
    return theApp.ExitInstance(nExitCode);
}
