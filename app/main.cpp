#include "CPictavoApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int nExitCode = 1;
    if (theApp.InitInstance(QApplication::arguments()))
        nExitCode = theApp.GetMainWnd() ? QApplication::exec() : 0;
    return theApp.ExitInstance(nExitCode);
}
