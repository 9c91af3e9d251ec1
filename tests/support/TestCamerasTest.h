#pragma once

#include "CCapBase.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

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

    // Runs the user-interface thread's events until pred holds; false after a generous limit.
    template <class Pred> static bool PumpUntil(Pred pred)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred())
        {
            if (std::chrono::steady_clock::now() > tEnd)
                return false;
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};
