// The Options dialog run by a script: one change per page and OK, Apply, Cancel, a page that
// refuses, the page shown again on the next run, the tree, and what goes out when settings were
// applied (the saved key, "Settings.xml", 2724 and the broadcast to another running copy).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/app_instance.h"
#include "core/settings/data_broadcast.h"
#include "platform/kernel/broadcast_bus.h"
#include "platform/window/control_id.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/controls/list_test_support.h"
#include "tests/ui/options/options_test_support.h"
#include "ui/options/options_dlg.h"
#include "ui/options/options_header.h"
#include "ui/options/settings_page.h"
#include "ui/options/show_options_dialog.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;

// Ids of the dialog's own buttons. They are looked up on the dialog, while the ids inside a page
// go through PageOf.
constexpr int kOk = 1;
constexpr int kCancel = 2;

// Controls are found on the page on show: pages reuse each other's ids.
QWidget* PageOf(QDialog& dialog) {
    // The cast is not checked, so this may be called only for the Options dialog, not for a
    // message box handed to the same script.
    return static_cast<COptionsDlg&>(dialog).GetCurrentPage();
}

// Types as a user would: the old text is selected so that the keys replace it, and real key events
// pass the field's own filtering and count as an edit.
void TypeInto(QDialog& dialog, int id, const QString& text) {
    auto* edit = FindControl<QLineEdit>(PageOf(dialog), id);
    // A failed ASSERT leaves only this helper. The calling script runs on, with the failure
    // recorded.
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void ChooseItem(QDialog& dialog, int id, int index) {
    auto* combo = FindControl<QComboBox>(PageOf(dialog), id);
    ASSERT_NE(combo, nullptr) << id;
    combo->setCurrentIndex(index);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // sent by hand to make the change count as the user's.
    emit combo->activated(index);
}

void Show(QDialog& dialog, const char* path) {
    static_cast<COptionsDlg&>(dialog).SelectPagePath(path);
}

// The broadcast of this process goes to the other copies' sockets in a folder of the test.
CBroadcastBus* g_sender = nullptr;
void SendBroadcast(uint32_t code, int64_t value) {
    // Null outside a test: a broadcast sent before SetUp or after TearDown is dropped.
    if (g_sender != nullptr)
        g_sender->Send(code, value);
}

// One process plays two running copies: the hook sends the program's broadcasts out through
// m_mine, and m_other receives them as the second copy would. RunOptions compares the saved
// settings with the snapshot taken in SetUp, so a test sees just what its dialog run changed.
class OptionsDialogTest : public testing::COptionsTest {
protected:
    void SetUp() override {
        // Comes first because it empties m_folder and puts the store at its defaults; the bus
        // folder and the snapshot below build on both.
        COptionsTest::SetUp();
        const fs::path buses = m_folder / "run";
        fs::create_directories(buses);
        ASSERT_TRUE(m_mine.Open(buses.string(), ::getpid()));
        // The second copy needs an id of its own in the shared folder, so the offset keeps it
        // apart from this process's id.
        ASSERT_TRUE(m_other.Open(buses.string(), ::getpid() + 100000));
        g_sender = &m_mine;
        SetBroadcastHook(&SendBroadcast);
        // Parented on the next line, so m_main deletes it; the fixture must not.
        m_view = new testing::CMessageRecorder;
        m_view->setParent(&m_main);
        // The tests count the announcement in m_view, a child, and not in m_main: it has to reach
        // the windows below the main one.
        SetMainWindow(m_main.GetHandle());
        // What the program saved last, read back as the next run would.
        SaveSettings();
        // Taken after the save, so the defaults and the test's download folder are already in it
        // and do not show up as changes.
        m_saved = testing::ReadSavedSettings();
        // Empties the other copy's queue, so that a broadcast from the save above is not counted
        // as the dialog's.
        while (m_other.Receive()) {
        }
        m_mine.Receive();
    }
    // The globals are reset before what they point to goes away: the hook and g_sender before the
    // bus closes, the main window before m_main is destroyed. The base class comes last because it
    // deletes the folder the buses live in.
    void TearDown() override {
        SetMainWindow(kNoWindow);
        SetBroadcastHook(nullptr);
        g_sender = nullptr;
        m_mine.Close();
        m_other.Close();
        COptionsTest::TearDown();
    }

    // Runs "Settings..." with the script; what changed in the saved settings since SetUp.
    std::map<uint16_t, std::string> RunOptions(const CScriptedModalRunner::Script& script) {
        // Not passed on to anything: it takes over modal dialogs just by existing, so it has to
        // outlive the call below. The value the script returns serves as the modal result, which
        // is how a message box gets its answer.
        CScriptedModalRunner runner(script);
        ShowOptionsDialog();
        // Reads the saved settings and not the store, so a value changed only in memory would be
        // missed here; tests that care about the store ask it directly.
        return testing::ChangedSettings(m_saved, testing::ReadSavedSettings());
    }
    // The codes of the broadcasts the other copy received.
    std::vector<uint32_t> OtherCopyReceived() {
        std::vector<uint32_t> codes;
        // Reads until nothing is waiting, so a second call returns only what came in since the
        // first.
        while (const std::optional<SBroadcastRecord> record = m_other.Receive()) {
            codes.push_back(record->code);
            if (record->code == kBroadcastSettingsSaved) {
                // The save broadcast carries the process id of the copy that saved.
                EXPECT_EQ(record->value, ::getpid());
            }
        }
        return codes;
    }
    size_t SettingsAppliedCount() const {
        // Messages with the same number but other parameters are left out of the count.
        return std::count_if(
            m_view->m_messages.begin(), m_view->m_messages.end(), [](const SRecordedMessage& m) {
                return m.message == kSettingsAppliedMessage && m.wParam == 0 && m.lParam == 0;
            });
    }

    CBroadcastBus m_mine;
    CBroadcastBus m_other;
    testing::CMessageRecorder m_main;
    testing::CMessageRecorder* m_view = nullptr; // a window under the main window
    std::map<uint16_t, std::string> m_saved;
};

TEST_F(OptionsDialogTest, OneChangeOnEachPageAndOkChangesExactlyThoseSettings) {
    const std::string folder = (m_folder / "elsewhere").string();
    // The folder has to exist, or OK would stop to ask whether to create it.
    fs::create_directories(folder);
    const auto changed = RunOptions([&](QDialog& dialog) {
        Show(dialog, "general");
        TypeInto(dialog, 1021, QString::fromStdString(folder));
        // Checked while the page is still on show; the edit then waits in the dialog through four
        // page changes until OK.
        EXPECT_TRUE(static_cast<COptionsDlg&>(dialog).FindPage("general")->IsModified());
        Show(dialog, "connections");
        TypeInto(dialog, 1032, QStringLiteral("20"));
        Show(dialog, "connections\\proxy");
        FindControl<QCheckBox>(PageOf(dialog), 1049)->click();
        Show(dialog, "HTTP");
        FindControl<QCheckBox>(PageOf(dialog), 1055)->click();
        Show(dialog, "FTP");
        ChooseItem(dialog, 1065, 2);
        EXPECT_TRUE(ClickControl(&dialog, kOk));
        return dialog.result();
    });
    // A setting switched off reads back as an empty text, not "0", as the cookies box shows. The
    // last entry is no edit: it is the page on show when OK was clicked.
    const std::map<uint16_t, std::string> expected = {
        {kSettingDownloadFolder, folder},     {kSettingMaxConnects, "20"},
        {kSettingProxySkipListEnabled, "1"},  {kSettingHttpEnableCookies, ""},
        {kSettingFtpDataConnectionType, "2"}, {kSettingLastSettingsPath, "FTP"},
    };
    // The maps must match exactly, so a page that rewrote a setting nobody touched would fail
    // here.
    EXPECT_EQ(changed, expected);
    // The announcement arrives through the event loop. The test waits for the first one, then runs
    // the loop again so that a second would be counted too: five changed pages give one message.
    EXPECT_TRUE(testing::WaitUntil([&] { return SettingsAppliedCount() > 0; }));
    ProcessEvents();
    EXPECT_EQ(SettingsAppliedCount(), 1u);
    // Saved once, on OK, with the page on show: the dialog's end has nothing left to save.
    EXPECT_EQ(OtherCopyReceived(), (std::vector<uint32_t>{kBroadcastSettingsSaved}));
    const std::string xml = GetAppIdentity()->GetUserDataFolder("Settings.xml");
    std::ifstream file(xml, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    // Searching backwards from position 0 can match only at the very start, so the file has to
    // begin with this element.
    EXPECT_EQ(text.rfind("<Settings>", 0), 0u);
    EXPECT_NE(text.find("X-Settings"), std::string::npos);
    EXPECT_NE(text.find(folder), std::string::npos);
}

// Nothing changed: OK saves nothing of its own and tells no window; the dialog's end saves once,
// with the page on show.
TEST_F(OptionsDialogTest, OkWithNothingChangedSavesOnlyOnceAtTheEnd) {
    const auto changed = RunOptions([&](QDialog& dialog) {
        Show(dialog, "FTP");
        EXPECT_TRUE(ClickControl(&dialog, kOk));
        return dialog.result();
    });
    EXPECT_EQ(changed, (std::map<uint16_t, std::string>{{kSettingLastSettingsPath, "FTP"}}));
    EXPECT_EQ(OtherCopyReceived(), (std::vector<uint32_t>{kBroadcastSettingsSaved}));
    // Pending messages are delivered first; without this a count of zero would prove nothing.
    ProcessEvents();
    EXPECT_EQ(SettingsAppliedCount(), 0u);
}

// The arrows and the Up and Down keys step within the range, and count as the user's change.
TEST_F(OptionsDialogTest, TheUpDownArrowsStepWithinTheRange) {
    RunOptions([&](QDialog& dialog) {
        Show(dialog, "connections");
        auto* field = FindControl<QLineEdit>(PageOf(dialog), 1040);
        QWidget* arrows = FindControl(PageOf(dialog), 1041);
        const QList<QToolButton*> buttons = arrows->findChildren<QToolButton*>();
        EXPECT_EQ(buttons.size(), 2);
        EXPECT_FALSE(static_cast<COptionsDlg&>(dialog).GetApplyButton()->isEnabled());
        // The first button steps up and the key below steps down, both by way of the same field.
        buttons[0]->click();
        EXPECT_EQ(field->text(), QStringLiteral("121"));
        EXPECT_TRUE(static_cast<COptionsDlg&>(dialog).GetApplyButton()->isEnabled());
        // setText only sets a starting point near the limit: from 11 the first Down gives 10 and
        // the second has to stay there.
        field->setText(QStringLiteral("11"));
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Down);
        EXPECT_EQ(field->text(), QStringLiteral("10")) << "not below the lowest";
        field->setText(QStringLiteral("3600"));
        QTest::keyClick(field, Qt::Key_Up);
        EXPECT_EQ(field->text(), QStringLiteral("3600")) << "not above the highest";
        // Letters are not taken.
        QTest::keyClicks(field, QStringLiteral("x"));
        EXPECT_EQ(field->text(), QStringLiteral("3600"));
        EXPECT_TRUE(ClickControl(&dialog, kOk));
        return dialog.result();
    });
    // The field was left at 3600, the highest value allowed, and OK accepts it.
    EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingConnectionTimeout), 3600);
}

TEST_F(OptionsDialogTest, CancelChangesNothingButTheRememberedPage) {
    const auto changed = RunOptions([&](QDialog& dialog) {
        Show(dialog, "connections");
        TypeInto(dialog, 1032, QStringLiteral("20"));
        // Leaving the Connection page with a valid edit must not commit it; Cancel then drops the
        // edits of both pages.
        Show(dialog, "HTTP");
        FindControl<QCheckBox>(PageOf(dialog), 1055)->click();
        EXPECT_TRUE(ClickControl(&dialog, kCancel));
        return dialog.result();
    });
    EXPECT_EQ(changed, (std::map<uint16_t, std::string>{{kSettingLastSettingsPath, "HTTP"}}));
    ProcessEvents();
    EXPECT_EQ(SettingsAppliedCount(), 0u);
    // The store is checked as well as the saved settings: Cancel must not leave the edit in memory
    // either.
    EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingMaxConnects), 10);

    // The next run opens on the page shown last, also after Cancel.
    std::string shown;
    // This run calls no Show, so the page it finds is the one the dialog chose for itself.
    RunOptions([&](QDialog& dialog) {
        shown = static_cast<COptionsDlg&>(dialog).GetCurrentPagePath();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(shown, "HTTP");
}

TEST_F(OptionsDialogTest, ApplyCommitsKeepsTheDialogOpenAndIsEnabledOnlyByTheUsersEdits) {
    int result = -1;
    const auto changed = RunOptions([&](QDialog& dialog) {
        auto& options = static_cast<COptionsDlg&>(dialog);
        QPushButton* apply = options.GetApplyButton();
        Show(dialog, "HTTP");
        EXPECT_FALSE(apply->isEnabled()) << "loading the pages changed nothing";
        // Index 0 is stored as 0 and saved as an empty text, which is what the expected map holds.
        ChooseItem(dialog, 1042, 0);
        EXPECT_TRUE(apply->isEnabled());
        static_cast<COptionsDlg&>(dialog).GetApplyButton()->click();
        EXPECT_FALSE(apply->isEnabled());
        // Read while the dialog is still open, so the commit comes from Apply and not from the
        // dialog's end.
        EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingHttpVersion), 0);
        // A QDialog that has not ended reports 0 and an accepted one 1. Rejected is 0 too, so this
        // proves only that nothing accepted the dialog.
        result = dialog.result();
        // Ending with Rejected does not take back what Apply has committed.
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(result, 0) << "Apply does not end the dialog";
    EXPECT_EQ(changed, (std::map<uint16_t, std::string>{{kSettingHttpVersion, ""},
                                                        {kSettingLastSettingsPath, "HTTP"}}));
    EXPECT_TRUE(testing::WaitUntil([&] { return SettingsAppliedCount() > 0; }));
    ProcessEvents();
    EXPECT_EQ(SettingsAppliedCount(), 1u);
}

// "FTP" comes before "connections" in the pages' order: it is committed, saved and announced
// although the Connection page then refuses and keeps the dialog open.
TEST_F(OptionsDialogTest, APageThatRefusesLeavesTheEarlierPagesCommittedAndAnnounced) {
    CFakeMessageBoxes boxes;
    bool stayedOpen = false;
    RunOptions([&](QDialog& dialog) {
        Show(dialog, "FTP");
        ChooseItem(dialog, 1065, 0);
        Show(dialog, "connections");
        // With 5 downloads in all and 8 per site, it is the comparison of the two fields that
        // refuses, as the message below shows.
        TypeInto(dialog, 1032, QStringLiteral("5"));
        TypeInto(dialog, 1038, QStringLiteral("8"));
        EXPECT_TRUE(ClickControl(&dialog, kOk));
        stayedOpen = dialog.result() == 0;
        // The two reads show how far OK came: the FTP choice is in the store, while the Connection
        // page's setting still has its old 10.
        EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingFtpDataConnectionType), 0);
        EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingMaxConnects), 10);
        // Still enabled because the refused page has edits that are not committed.
        EXPECT_TRUE(static_cast<COptionsDlg&>(dialog).GetApplyButton()->isEnabled());
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text,
              "Please enter max connection per site integer no more than max downloads value.");
    EXPECT_TRUE(testing::WaitUntil([&] { return SettingsAppliedCount() > 0; }));
    ProcessEvents();
    EXPECT_EQ(SettingsAppliedCount(), 1u);
    // Only asks for at least one save, since the dialog's end may save again after the one for the
    // FTP page.
    EXPECT_FALSE(OtherCopyReceived().empty());
}

TEST_F(OptionsDialogTest, TheConnectionChecksRefuseOkWithTheirMessages) {
    struct SCase {
        const char* name;
        const char* maxConnects;
        const char* perSite;
        const char* message; // "" when accepted
    };
    const SCase cases[] = {
        {"201 is above the range", "201", "4", "Please enter an integer between 1 and 200."},
        {"more per site than in all", "5", "8",
         "Please enter max connection per site integer no more than max downloads value."},
        {"as many per site as in all", "5", "5", ""},
    };
    // The cases share one store and their order matters: a refused one leaves the value at 10,
    // which the next refused one expects, while the accepted one writes 5 and so comes last.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeMessageBoxes boxes;
        int result = -1;
        int focused = -1;
        RunOptions([&](QDialog& dialog) {
            dialog.show();
            // Qt reports a focus widget only for an active window, so the dialog is shown and
            // activated before the focus can be checked.
            QApplication::setActiveWindow(&dialog);
            Show(dialog, "connections");
            TypeInto(dialog, 1032, QString::fromLatin1(c.maxConnects));
            TypeInto(dialog, 1038, QString::fromLatin1(c.perSite));
            EXPECT_TRUE(ClickControl(&dialog, kOk));
            result = dialog.result();
            focused = GetControlId(QApplication::focusWidget());
            // Holds for the accepted case as well: OK does not move to another page.
            EXPECT_EQ(static_cast<COptionsDlg&>(dialog).GetCurrentPagePath(), "connections");
            return int(QDialog::Rejected);
        });
        if (*c.message == 0) {
            EXPECT_EQ(result, int(QDialog::Accepted));
            EXPECT_TRUE(boxes.Asked().empty());
            EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingMaxConnectsPerSite), 5);
        } else {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(boxes.Asked().size(), 1u);
            EXPECT_EQ(boxes.Asked()[0].text, c.message);
            // The type combines buttons and icon in one number; the mask keeps the icon bits
            // alone.
            EXPECT_EQ(boxes.Asked()[0].type & 0xF0, kMessageBoxIconWarning);
            // The focus goes to the field at fault: 201 is wrong by itself, so 1032, while 8 of 5
            // is blamed on the per-site field, 1038. The std::string makes this compare
            // characters, not pointers.
            EXPECT_EQ(focused, c.maxConnects == std::string("201") ? 1032 : 1038);
            EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingMaxConnects), 10);
        }
    }
}

TEST_F(OptionsDialogTest, AMissingDownloadFolderIsCreatedOnlyWhenTheUserAgrees) {
    struct SCase {
        const char* name;
        int answer;
        bool committed;
    };
    // Declined comes first: it leaves the box's setting at 0, so the click in the accepted case
    // turns it on.
    const SCase cases[] = {{"declined", kAnswerNo, false}, {"accepted", kAnswerYes, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two levels are missing, so accepting has to create the parent folder too.
        const fs::path folder = m_folder / c.name / "deeper";
        CFakeMessageBoxes boxes;
        boxes.QueueAnswer(c.answer);
        int result = -1;
        RunOptions([&](QDialog& dialog) {
            Show(dialog, "general");
            TypeInto(dialog, 1021, QString::fromStdString(folder.string()));
            // A second edit on the same page shows that the page commits as a whole: when the
            // folder is declined, this box is not stored either.
            FindControl<QCheckBox>(PageOf(dialog), 1033)->click();
            EXPECT_TRUE(ClickControl(&dialog, kOk));
            result = dialog.result();
            return int(QDialog::Rejected);
        });
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].text, "Directory \"" + folder.string() +
                                             "\" does not exists. Would you like to create it?");
        EXPECT_EQ(boxes.Asked()[0].type, kMessageBoxYesNo | kMessageBoxIconQuestion);
        EXPECT_EQ(result, c.committed ? int(QDialog::Accepted) : 0);
        EXPECT_EQ(fs::is_directory(folder), c.committed);
        EXPECT_EQ(GetSettingsStore()->GetTextValue(kSettingDownloadFolder) == folder.string(),
                  c.committed);
        EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingThumbnailsStateIcon),
                  c.committed ? 1 : 0);
    }
}

// "..." asks the folder picker, from the typed folder, and a folder chosen is the user's change.
TEST_F(OptionsDialogTest, TheFolderButtonAsksThePickerAndTakesTheChosenFolder) {
    const std::string chosen = (m_folder / "picked").string();
    // Created beforehand, so that OK accepts the folder without a question.
    std::filesystem::create_directories(chosen);
    CFakeFolderPicker picker;
    picker.SetAnswer(chosen);
    RunOptions([&](QDialog& dialog) {
        Show(dialog, "general");
        EXPECT_TRUE(ClickControl(PageOf(dialog), 1005));
        EXPECT_EQ(FindControl<QLineEdit>(PageOf(dialog), 1021)->text(),
                  QString::fromStdString(chosen));
        EXPECT_TRUE(static_cast<COptionsDlg&>(dialog).GetApplyButton()->isEnabled());
        EXPECT_TRUE(ClickControl(&dialog, kOk));
        return dialog.result();
    });
    ASSERT_EQ(picker.Asked().size(), 1u);
    EXPECT_EQ(picker.Asked()[0].title, "Please select a default download folder.");
    // Nothing was typed, so the field still held the folder from SetUp, and the picker starts
    // there.
    EXPECT_EQ(picker.Asked()[0].startFolder, (m_folder / "downloads").string());
    EXPECT_EQ(GetSettingsStore()->GetTextValue(kSettingDownloadFolder), chosen);
}

// The question names the folder as typed: a name that looks like markup is shown as it is.
TEST_F(OptionsDialogTest, TheFolderQuestionShowsTheFolderAsPlainText) {
    const QString folder = QString::fromStdString((m_folder / "<b>bold</b>").string());
    QString asked;
    // Starts as the wrong format, so the check at the end fails if no box was ever shown.
    Qt::TextFormat format = Qt::RichText;
    RunOptions([&](QDialog& dialog) {
        // The script is entered twice: for the Options dialog, and again from inside the OK click
        // for the box it opens. No fake boxes here, because the real box's text format is what is
        // tested.
        if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) {
            asked = box->text();
            format = box->textFormat();
            return int(QMessageBox::No);
        }
        Show(dialog, "general");
        TypeInto(dialog, 1021, folder);
        EXPECT_TRUE(ClickControl(&dialog, kOk));
        EXPECT_EQ(dialog.result(), 0);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(asked, "Directory \"" + folder + "\" does not exists. Would you like to create it?");
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(OptionsDialogTest, GeneralRefusesALongPathAndBindsOneBoxToBothIconSettings) {
    CFakeMessageBoxes boxes;
    RunOptions([&](QDialog& dialog) {
        Show(dialog, "general");
        // One character over the limit of 400.
        TypeInto(dialog, 1021, QString(401, QLatin1Char('a')));
        EXPECT_TRUE(ClickControl(&dialog, kOk));
        EXPECT_EQ(dialog.result(), 0);
        // The same dialog goes on after the refusal, and an existing folder lets the second OK
        // through without another message.
        TypeInto(dialog, 1021, QString::fromStdString((m_folder / "downloads").string()));
        // On this page 1032 is a check box, while on the Connection page it is a number field;
        // looking on the current page keeps them apart.
        FindControl<QCheckBox>(PageOf(dialog), 1032)->click();
        EXPECT_TRUE(ClickControl(&dialog, kOk));
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        return dialog.result();
    });
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "Please enter no more than 400 characters.");
    // One click turned off both settings.
    EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingThumbnailsSystemIcon), 0);
    EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingThumbnailsSystemIconInThumb), 0);
}

// The User-Agent is the text shown, chosen or typed; CR and LF never reach the store.
TEST_F(OptionsDialogTest, TheUserAgentIsStoredAsShownWithoutLineBreaks) {
    RunOptions([&](QDialog& dialog) {
        Show(dialog, "HTTP");
        auto* agents = FindControl<QComboBox>(PageOf(dialog), 1039);
        EXPECT_EQ(agents->count(), 18);
        EXPECT_EQ(agents->itemText(0), QStringLiteral("Mirelook/1.0"));
        EXPECT_EQ(agents->itemText(17),
                  QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Q312461)"));
        EXPECT_FALSE(static_cast<COptionsDlg&>(dialog).GetApplyButton()->isEnabled());
        agents->setCurrentIndex(3);
        emit agents->activated(3);
        EXPECT_TRUE(static_cast<COptionsDlg&>(dialog).FindPage("HTTP")->IsModified());
        agents->lineEdit()->selectAll();
        QTest::keyClicks(agents->lineEdit(), QStringLiteral("Mine/2.0"));
        // Set directly, since the line break could not be typed as part of the text.
        agents->lineEdit()->setText(QStringLiteral("Mine/2.0\r\nX-Injected: 1"));
        EXPECT_TRUE(ClickControl(&dialog, kOk));
        return dialog.result();
    });
    // The two parts join with nothing between them. A line break in a header value would end that
    // line and begin another header.
    EXPECT_EQ(GetSettingsStore()->GetTextValue(kSettingUserAgent), "Mine/2.0X-Injected: 1");
}

TEST_F(OptionsDialogTest, AnOutOfRangeComboIndexIsNotWrittenBack) {
    // Written before the dialog opens, because the pages load their values from the store.
    GetSettingsStore()->SetInt(kSettingHttpVersion, 7);
    RunOptions([&](QDialog& dialog) {
        Show(dialog, "HTTP");
        EXPECT_EQ(FindControl<QComboBox>(PageOf(dialog), 1042)->currentIndex(), -1);
        // A change elsewhere on the page makes it commit, yet the combo with no selection, at -1,
        // has to leave the 7 alone.
        FindControl<QCheckBox>(PageOf(dialog), 1055)->click();
        EXPECT_TRUE(ClickControl(&dialog, kOk));
        return dialog.result();
    });
    EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingHttpEnableCookies), 0);
    EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingHttpVersion), 7);
}

TEST_F(OptionsDialogTest, TheTreeListsThePagesInTheirOrderWithProxyUnderConnection) {
    RunOptions([&](QDialog& dialog) {
        QTreeWidget* tree = static_cast<COptionsDlg&>(dialog).GetTree();
        EXPECT_EQ(tree->topLevelItemCount(), 4);
        QStringList roots;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            roots << tree->topLevelItem(i)->text(0);
        EXPECT_EQ(roots, (QStringList{"General", "Connection", "HTTP", "FTP"}));
        QTreeWidgetItem* connection = tree->topLevelItem(1);
        EXPECT_EQ(connection->childCount(), 1);
        EXPECT_EQ(connection->child(0)->text(0), QStringLiteral("Proxy"));
        EXPECT_TRUE(connection->isExpanded());
        // Choosing an item shows its page and its title in the header.
        tree->setCurrentItem(connection->child(0));
        auto& options = static_cast<COptionsDlg&>(dialog);
        EXPECT_EQ(options.GetCurrentPagePath(), "connections\\proxy");
        EXPECT_EQ(options.GetHeader()->GetTitle(), QStringLiteral("Proxy"));
        // The dialog is not shown, so isVisible would be false for every button; isVisibleTo asks
        // whether this one would appear with it.
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("help"))->isVisibleTo(&dialog));
        return int(QDialog::Rejected);
    });
}

// A page whose input is refused keeps the user on it when another is chosen in the tree.
TEST_F(OptionsDialogTest, SwitchingAwayFromARefusedPageKeepsItSelected) {
    CFakeMessageBoxes boxes;
    RunOptions([&](QDialog& dialog) {
        auto& options = static_cast<COptionsDlg&>(dialog);
        Show(dialog, "connections");
        // Below the lowest value of 10, so the page refuses to be left.
        TypeInto(dialog, 1040, QStringLiteral("5"));
        QTreeWidget* tree = options.GetTree();
        tree->setCurrentItem(tree->topLevelItem(3));
        EXPECT_EQ(options.GetCurrentPagePath(), "connections");
        // The tree had already moved to the FTP item, so the selection must be put back to match
        // the page still on show.
        EXPECT_EQ(tree->currentItem(), options.FindPage("connections")->GetTreeItem());
        return int(QDialog::Rejected);
    });
    // One message only: putting the selection back must not check the page a second time.
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "Please enter an integer between 10 and 3600.");
}

// A child page added before its parent gets an item named by the component, which the parent
// page takes over with its title and order.
TEST(OptionsDialog, AParentPageTakesOverTheItemMadeForItsChild) {
    COptionsDlg dialog("");
    // The leading backslash adds no level, and the parent's item is labelled with the component as
    // it is spelled here.
    QTreeWidgetItem* child = dialog.InsertPagePath("\\Connections\\proxy", "Proxy", 3);
    ASSERT_NE(child, nullptr);
    QTreeWidgetItem* parent = child->parent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->text(0), QStringLiteral("Connections"));
    // Found again although the case differs: the same item is returned with its title replaced,
    // not a second one beside it.
    EXPECT_EQ(dialog.InsertPagePath("connections", "Connection", 2), parent);
    EXPECT_EQ(parent->text(0), QStringLiteral("Connection"));
    // An empty path names no page, so no item is made and the tree keeps its single root.
    EXPECT_EQ(dialog.InsertPagePath("", "Nothing", 1), nullptr);
    EXPECT_EQ(dialog.GetTree()->topLevelItemCount(), 1);
}

TEST(OptionsHeader, PaintsTheGradientThePictureAndTheTitle) {
    COptionsHeader header;
    header.resize(400, 48);
    header.SetTitle(QStringLiteral("Connection"));
    const QColor face = header.palette().color(QPalette::Button);
    const QColor left = PixelOf(&header, QPoint(0, 2));
    const QColor right = PixelOf(&header, QPoint(399, 2));
    // The gradient starts at six tenths of the button colour and ends at the full colour: a red of
    // 240 gives 144 at the left and 240 at the right. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(left.red(), face.red() * 6 / 10, 2);
    EXPECT_NEAR(right.red(), face.red(), 2);
    ASSERT_FALSE(header.GetPicture().isNull());
    // The picture sits at x 16, centred; its magenta pixels show the gradient beneath.
    const QImage& picture = header.GetPicture();
    // In the header's 48 rows a picture 32 high would start at row 8.
    const int top = (48 - picture.height()) / 2;
    const int middleRow = picture.height() / 2;
    int opaque = 0;
    // Looks for the first pixel of the middle row that is not fully transparent. The width check
    // comes first, so a row without one ends the loop and fails the assertion below instead of
    // reading past the edge.
    while (opaque < picture.width() && picture.pixelColor(opaque, middleRow).alpha() == 0)
        ++opaque;
    ASSERT_LT(opaque, picture.width());
    // The picture's own coordinates are moved by 16 across and by top down to find the same pixel
    // in the header.
    EXPECT_EQ(PixelOf(&header, QPoint(16 + opaque, top + middleRow)),
              picture.pixelColor(opaque, middleRow));
    EXPECT_NE(PixelOf(&header, QPoint(16, top)), QColor(255, 0, 255));
}

} // namespace
} // namespace tollaven
