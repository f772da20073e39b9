// The file name proposed for an address and the question for a local target, with the folder
// it remembers.

#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>
#include <random>
#include <string>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/controls/browse_folder_dlg.h"
#include "ui/dialogs/local_target_path.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;

TEST(ProposedLocalName, IsOneSafeNameOfTheAddress) {
    struct SCase {
        // A std::string rather than a const char*, because one address holds a NUL that a C string
        // would end at.
        std::string address;
        const char* name;
    };
    // What follows the last '/' or '\\' counts, even inside a query: "file=../../etc/passwd.txt"
    // gives passwd.txt, while "file=a/b", whose last part has no extension, falls back to
    // [default].html. The fallback for an ftp address has no .html. Each forbidden or control
    // character becomes one underscore, so CR LF gives two. Percent escapes are not decoded, so
    // %2f stays text and cannot act as a separator.
    const SCase cases[] = {
        {"http://example.org/files/setup.tar.gz", "setup.tar.gz"},
        {"  http://example.org/files/setup.zip  ", "setup.zip"},
        {"http://example.org/", "[default].html"},
        {"http://example.org", "[default].html"},
        {"http://example.org/docs/", "[default].html"},
        {"ftp://example.org/pub/", "[default]"},
        // Characters no file name of the other platform may hold.
        {"http://h/a:b*c?d=\"e\"|f<g>.txt", "a_b_c_d=_e__f_g_.txt"},
        // A '/' in the query never makes a folder of the name.
        {"http://h/get.php?file=a/b", "[default].html"},
        {"http://h/get.php?file=../../etc/passwd.txt", "passwd.txt"},
        {"http://h/a\\b.txt", "b.txt"},
        // Dot names never name the folder or its parent.
        {"http://h/x/..", "[default].html"},
        {"http://h/x/.", "[default].html"},
        {"/home/user/notes.txt", "notes.txt"},
        // Control characters, NUL among them.
        {std::string("http://h/a\r\nb\x01", 14) + std::string(1, '\0') + "c.txt", "a__b__c.txt"},
        {"http://h/%2e%2e%2fx.txt", "%2e%2e%2fx.txt"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(MakeProposedLocalName(c.address), c.name) << c.address;
}

TEST(ProposedLocalName, ALongNameIsCutToWhatAFileSystemTakes) {
    // The last part is 404 characters long. The cut must come out of the stem, not the end: with
    // ".zip" kept, at most 251 of the 400 n's can stay.
    const std::string name = MakeProposedLocalName("http://h/" + std::string(400, 'n') + ".zip");
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(name.ends_with(".zip")) << name;
}

// Whatever the address, the name is one name: no separator, no NUL, never a dot name, never
// longer than a file system takes.
TEST(ProposedLocalName, AnyAddressGivesOneName) {
    // The pieces are chosen to collide: separators, dots, schemes, a two-byte UTF-8 letter, a NUL
    // held in a std::string so that its length counts, and a run of 120 that passes the 255 byte
    // limit once three of them meet.
    const std::string pieces[] = {"/", "\\", ".", "..", "?", "#", "a", "\xC3\xA9", "%2F",
                                  std::string(1, '\0'), "\r\n", ":", "http://", "ftp://h",
                                  std::string(120, 'x')};
    // The fixed seed makes a failing address come up again on the next run with the same standard
    // library.
    std::mt19937 random(20261213);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string address;
        // Counting down to 0 inclusive joins one to nine pieces, so the address itself is never
        // empty.
        for (int n = round % 9; n >= 0; --n)
            address += pieces[pick(random)];
        const std::string name = MakeProposedLocalName(address);
        SCOPED_TRACE(address);
        ASSERT_FALSE(name.empty());
        // The set is built as a std::string of three characters, since a plain literal would lose
        // the NUL at its end.
        ASSERT_EQ(name.find_first_of(std::string("/\\", 2) + std::string(1, '\0')),
                  std::string::npos)
            << name;
        ASSERT_NE(name, ".");
        ASSERT_NE(name, "..");
        ASSERT_LE(name.size(), 255u);
    }
}

class LocalTargetPathTest : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folder, and
    // remove_all clears what an earlier run with the same id may have left. Only "last" and
    // "given" are created; the tests rely on "gone" being absent.
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("tollaven-target-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "last");
        fs::create_directories(m_folder / "given");
        Store()->SetText(kSettingLastOpenedFolder, "");
    }
    // The remembered folder lives in the shared settings store, not in the fixture, so it is
    // cleared here too or it would reach later tests in this process.
    void TearDown() override {
        Store()->SetText(kSettingLastOpenedFolder, "");
        fs::remove_all(m_folder);
    }
    static CSettingsStore* Store() { return GetSettingsStore(); }
    // Only joins the names: nothing is created, and a trailing slash appears only if the caller
    // writes one, which the expected values depend on.
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    static std::string LastFolder() { return Store()->GetTextValue(kSettingLastOpenedFolder); }

    fs::path m_folder;
};

TEST_F(LocalTargetPathTest, AFolderPickedEndsInOneSlashAndIsRemembered) {
    struct SCase {
        const char* name;
        std::string typed; // empty: the folder dialog is cancelled
        std::string answer;
    };
    const SCase cases[] = {
        {"a folder", "/media/disk/Mirror", "/media/disk/Mirror/"},
        {"trailing separators go", "/media/disk/Mirror//", "/media/disk/Mirror/"},
        {"the root folder", "/", "/"},
        {"cancelled", "", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Store()->SetText(kSettingLastOpenedFolder, Path("last"));
        std::string shown;
        CScriptedModalRunner runner([&](QDialog& running) {
            // Taken before anything is typed, so it holds the folder the dialog opened with. The
            // captures by reference are sound because the runner and its script do not outlive
            // this round of the loop.
            shown = running.findChild<QComboBox*>()->currentText().toStdString();
            if (c.typed.empty())
                return 0;
            running.findChild<QComboBox*>()->setEditText(QString::fromStdString(c.typed));
            running.accept();
            return running.result();
        });
        // With true as the first argument the question is a folder dialog; with false, as in the
        // tests below, it goes through the file dialogs that CFakeFileDialogs records. The given
        // path must not win here, because the remembered folder still exists.
        EXPECT_EQ(MakeLocalTargetPath(true, Path("given/file.zip"), true, nullptr, "", false),
                  c.answer);
        EXPECT_EQ(shown, Path("last"));
        // The folder is remembered in the form it is answered, with its one slash; a cancelled
        // question answers with an empty string and leaves the old value.
        EXPECT_EQ(LastFolder(), c.answer.empty() ? Path("last") : c.answer);
    }
}

TEST_F(LocalTargetPathTest, StartsAtTheGivenPathWhenTheRememberedFolderIsGone) {
    struct SCase {
        const char* name;
        std::string remembered;
        std::string given;
        std::string start;
    };
    // The given path matters only when the remembered folder is missing. A path that is not a
    // folder is cut back to its parent with the slash kept, while an existing folder is used as it
    // is. An address offers no local folder, so the missing one is still passed on.
    const SCase cases[] = {
        {"the remembered folder", Path("last"), Path("given/a.zip"), Path("last")},
        {"gone: the given file's folder", Path("gone"), Path("given/a.zip"), Path("given/")},
        {"gone: the given folder", Path("gone"), Path("given"), Path("given")},
        {"gone, and an address given", Path("gone"), "http://h/a.zip", Path("gone")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Store()->SetText(kSettingLastOpenedFolder, c.remembered);
        // No answer is queued, so the fake acts as a cancelled dialog and the result is empty.
        CFakeFileDialogs dialogs;
        EXPECT_EQ(MakeLocalTargetPath(false, c.given, true, nullptr, "", false), "");
        // An ASSERT, because the next line indexes the first entry and must not run on an empty
        // list.
        ASSERT_EQ(dialogs.Asked().size(), 1u);
        EXPECT_EQ(dialogs.Asked()[0].request.startFolder, c.start);
        // A cancelled question remembers nothing.
        EXPECT_EQ(LastFolder(), c.remembered);
    }
}

TEST_F(LocalTargetPathTest, AFileChosenIsTheAnswerAndItsFolderIsRemembered) {
    for (bool save : {true, false}) {
        SCOPED_TRACE(save);
        CFakeFileDialogs dialogs;
        dialogs.QueueAnswer(Path("given/chosen.bin"));
        // The proposed name comes from the address by the same rule as above: the last part
        // "file?.bin" becomes "file_.bin". The final argument is expected back as overwritePrompt,
        // so the prompt is asked for only when saving.
        EXPECT_EQ(MakeLocalTargetPath(false, "http://h/dir/file?.bin", save, nullptr,
                                      "Binaries (*.bin)|*.bin||", save),
                  Path("given/chosen.bin"));
        ASSERT_EQ(dialogs.Asked().size(), 1u);
        const auto& asked = dialogs.Asked()[0];
        EXPECT_EQ(asked.save, save);
        EXPECT_EQ(asked.request.proposedName, "file_.bin");
        EXPECT_EQ(asked.request.filter, "Binaries (*.bin)|*.bin||");
        EXPECT_EQ(asked.request.overwritePrompt, save);
        EXPECT_EQ(asked.request.defaultExtension, "");
        // The folder of the chosen file is remembered, not that of the address, and it ends in a
        // slash like a picked folder.
        EXPECT_EQ(LastFolder(), Path("given/"));
    }
}

} // namespace
} // namespace tollaven
