// The GUI tests need a QApplication; settings and sandbox files go to a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QFont>
#include <QSettings>
#include <filesystem>

#include "data/desktop_drivers.h"
#include "test_files.h"

int main(int argc, char* argv[])
{
    tvx::testing::TempDir home;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TARVEX_SANDBOX_KDF", "fast", 1);
    setenv("TARVEX_SANDBOX_DIR", (home.path() + "/sandbox").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    unsetenv("TNS_ADMIN");
    unsetenv("ORACLE_HOME");
    std::filesystem::create_directories(home.path() + "/sandbox");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(home.path() + "/config"));
    QApplication app(argc, argv);
    QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
    tvx::RegisterDesktopDrivers();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
