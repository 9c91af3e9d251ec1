#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// One QApplication for the program; the profile goes to a folder of its own, never the user's.
// Sound goes to SDL's dummy output, so no test depends on the machine's card.
int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    QApplication app(argc, argv);
    QTemporaryDir profile;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
