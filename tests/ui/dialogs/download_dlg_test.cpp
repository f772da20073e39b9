// "Download File", "Download Page" and "Download Site": texts by kind, the live target name,
// the checks of the target folder on "&Start", the address list and the recursion bounds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "links/history/history_list.h"
#include "links/site/site_item.h"
#include "platform/window/control_id.h"
#include "platform/window/control_text.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/support/unprivileged.h"
#include "ui/controls/browse_folder_dlg.h"
#include "ui/dialogs/download_dlg.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;

constexpr int kStart = 1;
constexpr int kCancel = 2;

QString Text(QWidget* dialog, int id) {
    return GetControlText(FindControl(dialog, id));
}

QLineEdit* AddressEdit(QWidget* dialog) {
    return FindControl<QComboBox>(dialog, CDownloadDlg::kAddressCombo)->lineEdit();
}

QLineEdit* LocalPathEdit(QWidget* dialog) {
    return FindControl<QLineEdit>(dialog, CDownloadDlg::kLocalPathEdit);
}

SDownloadOptions Options(const std::string& localPath, const std::string& address,
                         int32_t recursion = 1) {
    SDownloadOptions options;
    options.localPath = localPath;
    options.address = address;
    options.recursion = recursion;
    return options;
}

class DownloadDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("tollaven-download-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "dl");
    }
    void TearDown() override {
        // A maximum of 0 empties the address history again.
        GetHistoryList(kAddressHistoryList)->Add("-", false, 0);
        fs::remove_all(m_folder);
    }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    fs::path m_folder;
};

TEST_F(DownloadDlgTest, TitleAndTargetLabelFollowTheKind) {
    struct SCase {
        int32_t kind;
        int templateId;
        const char* title;
        const char* label;
    };
    const SCase cases[] = {
        {kDownloadKindFile, 260, "Download File", "&Download to local file:"},
        {kDownloadKindPage, 260, "Download Page", "&Download to local file:"},
        {kDownloadKindSite, 129, "Download Site", "&Download to local folder:"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title);
        CDownloadDlg dialog(c.kind);
        EXPECT_EQ(GetControlId(&dialog), c.templateId);
        CScriptedModalRunner runner([&](QDialog& running) {
            EXPECT_EQ(running.windowTitle(), QString::fromUtf8(c.title));
            EXPECT_EQ(Text(&running, CDownloadDlg::kTargetLabel), QString::fromUtf8(c.label));
            ClickControl(&running, kCancel);
            return running.result();
        });
        EXPECT_NE(dialog.DoModal(), kStart);
    }
}

TEST_F(DownloadDlgTest, FocusGoesToTheAddressOrForASiteToTheTarget) {
    struct SCase {
        int32_t kind;
        const char* address;
        bool toTarget;
    };
    const SCase cases[] = {
        {kDownloadKindFile, "http://h/a.zip", false},
        {kDownloadKindPage, "http://h/", false},
        {kDownloadKindSite, "http://h/", true},
        {kDownloadKindSite, "", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + c.address);
        CDownloadDlg dialog(c.kind);
        dialog.SetOptions(Options(Path("dl/a.zip"), c.address));
        CScriptedModalRunner runner([&](QDialog& running) {
            QLineEdit* focused = c.toTarget ? LocalPathEdit(&running) : AddressEdit(&running);
            QWidget* expected = c.toTarget ? FindControl(&running, CDownloadDlg::kLocalPathEdit)
                                           : FindControl(&running, CDownloadDlg::kAddressCombo);
            EXPECT_EQ(running.focusWidget(), expected);
            // The caret at the end of the text.
            EXPECT_EQ(focused->cursorPosition(), focused->text().size());
            ClickControl(&running, kCancel);
            return running.result();
        });
        dialog.DoModal();
    }
}

// Typing an address keeps rewriting the target file name, until the user types into the
// target once; a site's target is a folder and is never rewritten.
TEST_F(DownloadDlgTest, TheTargetNameFollowsTheAddressUntilTheTargetIsEdited) {
    struct SCase {
        int32_t kind;
        bool follows;
    };
    const SCase cases[] = {
        {kDownloadKindFile, true}, {kDownloadKindPage, true}, {kDownloadKindSite, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.kind);
        CDownloadDlg dialog(c.kind);
        dialog.SetOptions(Options(Path("dl/old.zip"), ""));
        CScriptedModalRunner runner([&](QDialog& running) {
            QTest::keyClicks(AddressEdit(&running), QStringLiteral("http://h/get?f=a/new.tar.gz"));
            const QString followed = Text(&running, CDownloadDlg::kLocalPathEdit);
            EXPECT_EQ(followed, QString::fromStdString(c.follows ? Path("dl/new.tar.gz")
                                                                 : Path("dl/old.zip")));
            // One key in the target, and the address no longer changes it.
            QTest::keyClick(LocalPathEdit(&running), Qt::Key_X);
            const QString edited = Text(&running, CDownloadDlg::kLocalPathEdit);
            QTest::keyClicks(AddressEdit(&running), QStringLiteral("/other.bin"));
            EXPECT_EQ(Text(&running, CDownloadDlg::kLocalPathEdit), edited);
            ClickControl(&running, kCancel);
            return running.result();
        });
        dialog.DoModal();
    }
}

TEST_F(DownloadDlgTest, StartChecksTheTargetFolderAndAsksToCreateIt) {
    struct SCase {
        const char* name;
        int32_t kind;
        std::string localPath;
        int answer; // to the question, when one is asked
        std::string asked;
        int result;
        bool created;
    };
    const SCase cases[] = {
        {"empty", kDownloadKindFile, "", kAnswerYes, "Path is empty.", 0, false},
        {"a file in a folder that exists", kDownloadKindFile, Path("dl/a.zip"), kAnswerYes, "",
         kStart, true},
        {"a site into a folder that exists", kDownloadKindSite, Path("dl"), kAnswerYes, "", kStart,
         true},
        {"a missing folder, created", kDownloadKindFile, Path("new/sub/a.zip"), kAnswerYes,
         "Local path not found: " + Path("new/sub/") + "\nCreate?", kStart, true},
        {"a missing folder, not created", kDownloadKindFile, Path("new/sub/a.zip"), kAnswerNo,
         "Local path not found: " + Path("new/sub/") + "\nCreate?", 0, false},
        {"a missing site folder, created", kDownloadKindSite, Path("new/site"), kAnswerYes,
         "Local path not found: " + Path("new/site") + "\nCreate?", kStart, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_folder / "new");
        CFakeMessageBoxes boxes;
        boxes.QueueAnswer(c.answer);
        CDownloadDlg dialog(c.kind);
        dialog.SetOptions(Options(c.localPath, "http://h/a.zip"));
        CScriptedModalRunner runner([&](QDialog& running) {
            ClickControl(&running, kStart);
            return running.result();
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        if (c.asked.empty()) {
            EXPECT_TRUE(boxes.Asked().empty());
        } else {
            ASSERT_EQ(boxes.Asked().size(), 1u);
            EXPECT_EQ(boxes.Asked()[0].text, c.asked);
        }
        if (!c.localPath.empty()) {
            const fs::path path(c.localPath);
            EXPECT_EQ(fs::is_directory(c.kind == kDownloadKindSite ? path : path.parent_path()),
                      c.created);
        }
    }
}

TEST_F(DownloadDlgTest, StartTrimsTheReferrerAndSaysWhetherThereIsOne) {
    struct SCase {
        const char* typed;
        const char* referrer;
        bool enabled;
    };
    const SCase cases[] = {{"  http://ref.example/page  ", "http://ref.example/page", true},
                           {"   ", "", false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        CDownloadDlg dialog(kDownloadKindSite);
        dialog.SetOptions(Options(Path("dl"), "http://h/", 3));
        CScriptedModalRunner runner([&](QDialog& running) {
            SetControlText(&running, CDownloadDlg::kReferrerEdit, QString::fromUtf8(c.typed));
            FindControl<QCheckBox>(&running, CDownloadDlg::kIncludeHostCheck)->setChecked(true);
            ClickControl(&running, kStart);
            return running.result();
        });
        EXPECT_EQ(dialog.DoModal(), kStart);
        const SDownloadOptions& options = dialog.GetOptions();
        EXPECT_EQ(options.referrer, c.referrer);
        EXPECT_EQ(options.referrerEnabled, c.enabled);
        EXPECT_TRUE(options.includeHost);
        EXPECT_FALSE(options.preservePath);
        EXPECT_EQ(options.recursion, 3);
        EXPECT_EQ(options.address, "http://h/");
    }
}

TEST_F(DownloadDlgTest, TheAddressListIsTheAddressHistory) {
    CHistoryList* history = GetHistoryList(kAddressHistoryList);
    for (const char* address : {"http://one.example/", "http://two.example/", "ftp://three/"})
        history->Add(address, false, 50);
    CDownloadDlg dialog(kDownloadKindFile);
    dialog.SetOptions(Options(Path("dl/a.zip"), "http://typed.example/a.zip"));
    CScriptedModalRunner runner([&](QDialog& running) {
        auto* combo = FindControl<QComboBox>(&running, CDownloadDlg::kAddressCombo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        EXPECT_EQ(items,
                  QStringList({"ftp://three/", "http://two.example/", "http://one.example/"}));
        // Filling the list neither replaced the address nor counted as typing one.
        EXPECT_EQ(combo->currentText(), QStringLiteral("http://typed.example/a.zip"));
        EXPECT_EQ(Text(&running, CDownloadDlg::kLocalPathEdit),
                  QString::fromStdString(Path("dl/a.zip")));
        // A pick from the list is followed like typing.
        combo->setCurrentIndex(1);
        EXPECT_EQ(Text(&running, CDownloadDlg::kLocalPathEdit),
                  QString::fromStdString(Path("dl/[default].html")));
        ClickControl(&running, kCancel);
        return running.result();
    });
    dialog.DoModal();
}

TEST_F(DownloadDlgTest, RecursionStaysWithinOneToAThousand) {
    struct SCase {
        int32_t given;
        int shown;
        int stepped; // after one step beyond the end it is at
        int32_t taken;
    };
    const SCase cases[] = {
        {0, 1, -1, 1}, {1, 1, -1, 1}, {1000, 1000, 1, 1000}, {5000, 1000, 1, 1000}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.given);
        CDownloadDlg dialog(kDownloadKindSite);
        dialog.SetOptions(Options(Path("dl"), "http://h/", c.given));
        CScriptedModalRunner runner([&](QDialog& running) {
            auto* spin = FindControl<QSpinBox>(&running, CDownloadDlg::kRecursionEdit);
            EXPECT_EQ(spin->minimum(), 1);
            EXPECT_EQ(spin->maximum(), 1000);
            EXPECT_EQ(spin->value(), c.shown);
            spin->stepBy(c.stepped);
            EXPECT_EQ(spin->value(), c.shown);
            ClickControl(&running, kStart);
            return running.result();
        });
        EXPECT_EQ(dialog.DoModal(), kStart);
        EXPECT_EQ(dialog.GetOptions().recursion, c.taken);
    }
}

TEST_F(DownloadDlgTest, TheBrowseButtonAsksForAFileOrForASiteAFolder) {
    {
        SCOPED_TRACE("file");
        CFakeFileDialogs files;
        files.QueueAnswer(Path("dl/chosen.iso"));
        CDownloadDlg dialog(kDownloadKindFile);
        dialog.SetOptions(Options(Path("dl/a.zip"), "http://h/a.zip"));
        CScriptedModalRunner runner([&](QDialog& running) {
            ClickControl(&running, CDownloadDlg::kBrowseButton);
            EXPECT_EQ(Text(&running, CDownloadDlg::kLocalPathEdit),
                      QString::fromStdString(Path("dl/chosen.iso")));
            // A chosen target counts as the user's: the address no longer renames it.
            QTest::keyClicks(AddressEdit(&running), QStringLiteral("x"));
            EXPECT_EQ(Text(&running, CDownloadDlg::kLocalPathEdit),
                      QString::fromStdString(Path("dl/chosen.iso")));
            ClickControl(&running, kCancel);
            return running.result();
        });
        dialog.DoModal();
        ASSERT_EQ(files.Asked().size(), 1u);
        EXPECT_TRUE(files.Asked()[0].save);
        EXPECT_EQ(files.Asked()[0].request.proposedName, "a.zip");
    }
    {
        SCOPED_TRACE("site");
        CDownloadDlg dialog(kDownloadKindSite);
        dialog.SetOptions(Options(Path("dl"), "http://h/"));
        CScriptedModalRunner runner([&](QDialog& running) {
            if (dynamic_cast<CBrowseFolderDlg*>(&running) != nullptr) {
                running.findChild<QComboBox*>()->setEditText(QString::fromStdString(Path("x")));
                running.accept();
                return running.result();
            }
            ClickControl(&running, CDownloadDlg::kBrowseButton);
            EXPECT_EQ(Text(&running, CDownloadDlg::kLocalPathEdit),
                      QString::fromStdString(Path("x/")));
            ClickControl(&running, kCancel);
            return running.result();
        });
        dialog.DoModal();
        EXPECT_EQ(runner.Runs().size(), 2u);
    }
}

// The child program's environment variable naming the folder it may not write into.
constexpr char kLockedFolderVariable[] = "TOLLAVEN_LOCKED_FOLDER";

// Runs the dialog of a site download into a new folder under the locked one, answers Yes to
// the question, and writes every message asked and the end code.
int StartIntoLockedFolder() {
    const char* locked = std::getenv(kLockedFolderVariable);
    if (locked == nullptr)
        return 2;
    CFakeMessageBoxes boxes;
    boxes.QueueAnswer(kAnswerYes);
    CDownloadDlg dialog(kDownloadKindSite);
    dialog.SetOptions(Options(std::string(locked) + "/new/site", "http://h/"));
    CScriptedModalRunner runner([](QDialog& running) {
        ClickControl(&running, kStart);
        return running.result();
    });
    const int result = dialog.DoModal();
    for (const auto& asked : boxes.Asked())
        std::printf("asked: %s\n", asked.text.c_str());
    std::printf("result: %d\n", result);
    return 0;
}

// A folder that cannot be created: the dialog says so and stays open. Root may write anywhere,
// so the dialog runs as `nobody` there.
TEST_F(DownloadDlgTest, AFolderThatCannotBeCreatedKeepsTheDialogOpen) {
    if (testing::IsRoot() && std::system("command -v setpriv >/dev/null") != 0)
        TOLLAVEN_SKIP_OR_FAIL("setpriv is needed to run the dialog as nobody");
    const fs::path locked = m_folder / "locked";
    fs::create_directories(locked);
    fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string drop =
        testing::IsRoot() ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string command = "env " + std::string(kLockedFolderVariable) + "=" +
                                locked.string() + " QT_QPA_PLATFORM=offscreen " + drop + self +
                                " --child download_into_locked_folder 2>/dev/null";
    std::string output;
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, child) != nullptr)
        output += buffer;
    EXPECT_EQ(::pclose(child), 0) << output;
    const std::string folder = (locked / "new/site").string();
    EXPECT_EQ(output, "asked: Local path not found: " + folder + "\nCreate?\n" +
                          "asked: Cannot create local path: " + folder + "\nresult: 0\n");
    EXPECT_FALSE(fs::exists(locked / "new"));
    fs::permissions(locked, fs::perms::owner_all);
}

} // namespace
} // namespace tollaven

TOLLAVEN_CHILD_PROGRAM(download_into_locked_folder) {
    QApplication application(argc, argv);
    return tollaven::StartIntoLockedFolder();
}
