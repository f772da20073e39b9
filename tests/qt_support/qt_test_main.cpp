// The main of every window test binary: Qt's offscreen platform unless another is given, one
// look everywhere (Fusion style and palette, "DejaVu Sans" 9 pt, no icon theme), so pixels
// probed in tests are the same on every machine, and HOME and XDG_* in a temporary folder, so
// tests never read or write the user's files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"

namespace {

std::string MakeTestHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tollaven-qt-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    const std::filesystem::path home = pattern;
    const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", ".config"},
                                                           {"XDG_DATA_HOME", ".local/share"},
                                                           {"XDG_CACHE_HOME", ".cache"},
                                                           {"XDG_RUNTIME_DIR", "runtime"}};
    setenv("HOME", pattern.c_str(), 1);
    for (const auto& [variable, folder] : folders) {
        std::filesystem::create_directories(home / folder);
        setenv(variable, (home / folder).c_str(), 1);
    }
    chmod((home / "runtime").c_str(), 0700);
    return pattern;
}

} // namespace

int main(int argc, char** argv) {
    int childExit = 0;
    if (tollaven::RunChildProgramIfAsked(argc, argv, childExit)) {
        return childExit;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string home = MakeTestHome();
    int result = 1;
    {
        QApplication application(argc, argv);
        tollaven::ApplyTestLook();
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return result;
}
