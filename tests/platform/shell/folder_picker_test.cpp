/*
 * Runs the Qt folder picker through its modal dialog and checks what comes back, from the picker
 * itself and through the helpers that ask whichever picker is installed. A scripted runner plays
 * the user: its callback receives the dialog, checks it, may select a folder and returns the
 * dialog's result code. The last test uses a fake picker instead and looks at what it was asked.
 * The installed picker is shared state, so a test that installs its own puts the previous one
 * back.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <filesystem>

#include "platform/shell/folder_picker.h"
#include "res/resource_ids.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/service_fakes.h"

namespace tollaven {
namespace {

TEST(FolderPicker, ChosenFolderComesBackAndLinksLeadToTheirFolder) {
    const std::filesystem::path home = std::getenv("HOME");
    const std::filesystem::path real = home / "picked";
    const std::filesystem::path link = home / "picked-link";
    std::filesystem::create_directories(real);
    // A link left by an earlier run would make create_directory_symlink throw. This removes the
    // link itself and not the folder behind it, and does nothing when there is none.
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(real, link);
    struct SCase {
        std::filesystem::path choose; // empty: cancel
        std::string result;
    };
    // Choosing picked-link must give the path of picked, the folder it leads to, and cancelling
    // must give an empty string.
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

TEST(FolderPicker, AFolderChosenIsWrittenIntoTheControl) {
    const std::filesystem::path home = std::getenv("HOME");
    const std::filesystem::path chosen = home / "downloads-here";
    std::filesystem::create_directories(chosen);
    CQtFolderPicker picker(false);
    // The picker is a local object, so the earlier one has to be back in place before this test
    // ends, or the shared pointer would dangle.
    IFolderPicker* previous = SetFolderPicker(&picker);
    QWidget dialog;
    auto* edit = new QLineEdit(&dialog);
    // The text names a folder that does not exist yet: the picker opens at its nearest parent.
    edit->setText(QString::fromStdString((home / "gone/deeper").string()));
    struct SCase {
        bool choose;
        std::string text;
    };
    // The cancelled run comes first and must leave the text alone; the second run then starts from
    // gone/deeper again and still opens at home.
    const SCase cases[] = {{false, (home / "gone/deeper").string()}, {true, chosen.string()}};
    for (const SCase& test : cases) {
        CScriptedModalRunner runner([&](QDialog& shown) {
            auto& files = dynamic_cast<QFileDialog&>(shown);
            EXPECT_EQ(files.windowTitle(), "Ready");
            EXPECT_EQ(files.parentWidget(), &dialog);
            EXPECT_EQ(files.directory().absolutePath().toStdString(), home.string());
            if (!test.choose) {
                return static_cast<int>(QDialog::Rejected);
            }
            files.selectFile(QString::fromStdString(chosen.string()));
            return static_cast<int>(QDialog::Accepted);
        });
        EXPECT_EQ(BrowseForFolderIntoControl(edit, kStringIdleMessage), test.choose);
        EXPECT_EQ(edit->text().toStdString(), test.text);
        // The runner is new for each case, so one run means one dialog for this call.
        EXPECT_EQ(runner.Runs().size(), 1u);
    }
    SetFolderPicker(previous);
}

TEST(FolderPicker, BrowseForFolderAsksTheInstalledPicker) {
    CFakeFolderPicker fake;
    fake.SetAnswer("/srv/mirror");
    // The free function takes owner, title and start folder, while the picker's own method takes
    // start folder, title and owner. Title and start folder are both strings, so a swap would
    // compile; the two checks below catch it.
    EXPECT_EQ(BrowseForFolder(nullptr, "Download folder", "/srv"), "/srv/mirror");
    ASSERT_EQ(fake.Asked().size(), 1u);
    EXPECT_EQ(fake.Asked()[0].startFolder, "/srv");
    EXPECT_EQ(fake.Asked()[0].title, "Download folder");
}

} // namespace
} // namespace tollaven
