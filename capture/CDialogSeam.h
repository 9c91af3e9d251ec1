#pragma once

#include "CCapBase.h"

// Runs the library's modal dialogs: exec(), or the hook a test has set instead.
// User-interface thread.
class CDialogSeam
{
public:
    static void SetHook(CCapBase::DialogHook hook);
    static int Run(QDialog& dlg);
};
