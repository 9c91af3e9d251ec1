#pragma once

#include "CCapBase.h"
#include "WaitFor.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cerrno>

// What the tests of Lensora and of the camera panes share: one QApplication for the widgets
// and dialogs, named after the test program; no dialog hook outliving its test; and waiting on
// the user-interface thread's events.
class TestCamerasTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int s_nArgc = 1;
        static char* s_pArgv[] = {program_invocation_name, nullptr};
        if (!QApplication::instance())
            new QApplication(s_nArgc, s_pArgv);
    }
    void TearDown() override { CCapBase::SetDialogHook(nullptr); }
};
