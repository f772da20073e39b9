// "Browse for Folder": the folder typed or picked, OK and Cancel, and the picker it asks.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "platform/window/control_id.h"
#include "platform/window/control_text.h"
#include "res/resource_ids.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/controls/browse_folder_dlg.h"

namespace tollaven {
namespace {

// Drives the folder dialog through its control ids, as a user would: first its parts at rest, then
// whole modal runs. Each run gives the dialog a starting folder, sets up a script for the running
// dialog, and then calls DoModal(), whose code and the folder left behind are compared with a
// table row. The script types into the combo, presses buttons and hands back the dialog's own
// result. In the picker test a fake stands ready before the dialog exists, supplies the answer and
// records what it was asked.
constexpr int kOk = 1;
constexpr int kCancel = 2;

TEST(BrowseFolderDlg, IsTheFolderComboAndTheBrowseButtonUnderItsTitle) {
    CBrowseFolderDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Browse for Folder"));
    auto* folder = FindControl<QComboBox>(&dialog, kControlFolderCombo);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isEditable());
    auto* browse = FindControl<QPushButton>(&dialog, kControlBrowseFolderButton);
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->text(), QStringLiteral("&Browse..."));
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    // Fatal on a mismatch, because front() below needs a label to exist.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("&Folder:"));
    // The buddy is what lets the mnemonic of the label, Alt+F, move the focus to the combo.
    EXPECT_EQ(labels.front()->buddy(), folder);
    EXPECT_NE(FindControl<QPushButton>(&dialog, kOk), nullptr);
    EXPECT_NE(FindControl<QPushButton>(&dialog, kCancel), nullptr);
}

TEST(BrowseFolderDlg, ShowsTheFolderAndTakesWhatIsTypedOnlyWithOk) {
    struct SCase {
        const char* name;
        int endWith;
        int expectedCode;
        std::string expectedFolder;
    };
    const SCase cases[] = {
        {"OK takes the typed folder", kOk, QDialog::Accepted, "/srv/Downloads/new"},
        {"Cancel keeps the one given", kCancel, QDialog::Rejected, "/home/user/Downloads"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBrowseFolderDlg dialog;
        dialog.SetFolder("/home/user/Downloads");
        // Filled inside the script, since the combo must be read before the new text overwrites
        // it.
        QString shown;
        CScriptedModalRunner runner([&](QDialog& running) {
            shown = GetControlText(FindControl(&running, kControlFolderCombo));
            EXPECT_TRUE(SetControlText(&running, kControlFolderCombo,
                                       QStringLiteral("/srv/Downloads/new")));
            EXPECT_TRUE(ClickControl(&running, c.endWith));
            return running.result();
        });
        EXPECT_EQ(dialog.DoModal(), c.expectedCode);
        EXPECT_EQ(shown, QStringLiteral("/home/user/Downloads"));
        // In the Cancel row the combo holds "/srv/Downloads/new" when the dialog closes, yet the
        // folder must still be "/home/user/Downloads".
        EXPECT_EQ(dialog.GetFolder(), c.expectedFolder);
    }
}

TEST(BrowseFolderDlg, BrowseAsksThePickerFromTheTypedFolderAndShowsWhatItChose) {
    struct SCase {
        const char* name;
        std::string answer; // empty: the picker was cancelled
        std::string expectedFolder;
    };
    const SCase cases[] = {
        {"a folder chosen replaces the typed one", "/media/disk/Mirror", "/media/disk/Mirror"},
        {"a cancelled picker keeps the typed one", "", "/typed/before"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeFolderPicker picker;
        picker.SetAnswer(c.answer);
        CBrowseFolderDlg dialog;
        dialog.SetFolder("/home/user/Downloads");
        CScriptedModalRunner runner([](QDialog& running) {
            // Typed over the folder given by SetFolder(), so the start folder checked below shows
            // that the picker is asked from the combo's present text.
            SetControlText(&running, kControlFolderCombo, QStringLiteral("/typed/before"));
            EXPECT_TRUE(ClickControl(&running, kControlBrowseFolderButton));
            EXPECT_TRUE(ClickControl(&running, kOk));
            return running.result();
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
        // Exactly one request, and fatal otherwise, because the next lines index the first one.
        ASSERT_EQ(picker.Asked().size(), 1u);
        EXPECT_EQ(picker.Asked()[0].startFolder, "/typed/before");
        EXPECT_EQ(picker.Asked()[0].title, "Browse Folder");
        EXPECT_EQ(dialog.GetFolder(), c.expectedFolder);
    }
}

} // namespace
} // namespace tollaven
