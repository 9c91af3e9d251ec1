/*
 * Keeps one replaceable hook in a function-local static, built on first use, and calls it in place
 * of exec() while it is set.
 */
#include "CDialogSeam.h"

#include <QDialog>

namespace
{
CCapBase::DialogHook& Hook()
{
    static CCapBase::DialogHook s_hook;
    return s_hook;
}
} // namespace

void CDialogSeam::SetHook(CCapBase::DialogHook hook)
{
    Hook() = std::move(hook);
}

int CDialogSeam::Run(QDialog& dlg)
{
    if (Hook())
        return Hook()(dlg);
    return dlg.exec();
}
