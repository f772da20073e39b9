#include <gtest/gtest.h>

#include <QFileDialog>
#include <filesystem>

#include "platform/shell/folder_picker.h"
#include "tests/qt_support/scripted_modal_runner.h"

namespace tollaven {
namespace {

TEST(FolderPicker, ChosenFolderComesBackAndLinksLeadToTheirFolder) {
    const std::filesystem::path home = std::getenv("HOME");
    const std::filesystem::path real = home / "picked";
    const std::filesystem::path link = home / "picked-link";
    std::filesystem::create_directories(real);
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(real, link);
    struct SCase {
        std::filesystem::path choose; // empty: cancel
        std::string result;
    };
    const SCase cases[] = {{real, real.string()}, {link, real.string()}, {{}, ""}};
    for (const SCase& test : cases) {
        CScriptedModalRunner runner([&](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(files.fileMode(), QFileDialog::Directory);
            EXPECT_EQ(files.directory().absolutePath().toStdString(), home.string());
            if (test.choose.empty()) {
                return static_cast<int>(QDialog::Rejected);
            }
            files.selectFile(QString::fromStdString(test.choose.string()));
            return static_cast<int>(QDialog::Accepted);
        });
        CQtFolderPicker picker(false);
        EXPECT_EQ(picker.BrowseForFolder(home.string(), "Download folder", nullptr), test.result);
    }
    std::filesystem::remove(link);
}

} // namespace
} // namespace tollaven
