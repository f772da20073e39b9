// Starting a download: per kind and address form, with and without the dialog, the walk the
// view is given, the messages, the password store and the address history.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <filesystem>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "links/history/history_list.h"
#include "links/site/link_filter.h"
#include "net/auth/password_store.h"
#include "res/resource_ids.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/ui/main/frame_test_support.h"
#include "ui/dialogs/download_dlg.h"
#include "ui/dialogs/question_dlg.h"
#include "ui/main/address_bar.h"

namespace tollaven {
namespace {

constexpr char kFolder[] = "/tmp/tollaven-downloads";

struct SStartCase {
    const char* name;
    const char* typed;
    bool showDialog;
    int32_t kind;
    // What the person types into the dialog's address on each run; nullptr cancels.
    std::vector<const char*> dialogAddresses;
    // Expected: the walk's address (nullptr: no walk), its kind and recursion, the local
    // path (nullptr: the download folder itself), and the messages shown.
    const char* startedAddress;
    int32_t startedKind;
    int32_t recursion;
    const char* localPath;
    std::vector<std::string> messages;
};

class StartDownloadTable : public ::testing::TestWithParam<SStartCase> {
protected:
    void SetUp() override {
        GetSettingsStore()->SetText(kSettingDownloadFolder, kFolder);
        GetSettingsStore()->SetInt(kSettingMaxHistorySize, 50);
        GetSettingsStore()->SetInt(kSettingDefaultMaxRecursion, 7);
        GetHistoryList(kAddressHistoryList)->ParseFile("", kAddressHistoryAttribute);
        ASSERT_TRUE(m_test.Frame().Create());
        // An address already walked, for the duplicate row.
        SiteFor("http://127.0.0.1:8080/old/");
    }
    void SiteFor(const char* address) {
        auto* site = new CSiteItem(address);
        m_test.View().AddStartItem(site);
        site->Release();
    }

    testing::CTestFrame m_test;
    CFakeMessageBoxes m_boxes;
};

TEST_P(StartDownloadTable, StartsOrTellsWhy) {
    const SStartCase& row = GetParam();
    size_t run = 0;
    CScriptedModalRunner runner([&](QDialog& dialog) {
        auto* download = dynamic_cast<CDownloadDlg*>(&dialog);
        if (download == nullptr || run >= row.dialogAddresses.size() ||
            row.dialogAddresses[run] == nullptr) {
            ++run;
            return int(kEndCancel);
        }
        SDownloadOptions options = download->GetOptions();
        options.address = row.dialogAddresses[run++];
        download->SetOptions(options);
        return int(kEndOk);
    });
    const size_t before = m_test.View().Sites().size();
    m_test.Frame().StartDownload(row.typed, row.showDialog, row.kind);

    std::vector<std::string> messages;
    for (const auto& asked : m_boxes.Asked())
        messages.push_back(asked.text);
    EXPECT_EQ(messages, row.messages);
    if (row.startedAddress == nullptr) {
        EXPECT_EQ(m_test.View().Sites().size(), before);
        return;
    }
    ASSERT_EQ(m_test.View().Sites().size(), before + 1);
    const CSiteItem& site = *m_test.View().Sites().back();
    EXPECT_EQ(site.GetTextOption(kSiteUri), row.startedAddress);
    EXPECT_EQ(site.GetIntOption(kSiteDownloadKind), row.startedKind);
    EXPECT_EQ(site.GetIntOption(kSiteRecursion), row.recursion);
    EXPECT_EQ(site.GetTextOption(kSiteDestination),
              row.localPath != nullptr ? row.localPath : kFolder);
    EXPECT_EQ(site.GetFilter().GetTypeMask(), kLinkFilterJobTypes);
    // The address leads the history and the address box.
    EXPECT_EQ(m_test.Frame().GetAddressBar()->GetAddressText(), row.startedAddress);
}

using Messages = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Frame, StartDownloadTable,
    ::testing::Values(SStartCase{"EnterOnASiteAddress",
                                 " http://127.0.0.1:8080/site/ ",
                                 false,
                                 kDownloadKindSite,
                                 {},
                                 "http://127.0.0.1:8080/site/",
                                 kDownloadKindSite,
                                 1,
                                 nullptr,
                                 {}},
                      SStartCase{"FileWithoutDialog",
                                 "http://127.0.0.1:8080/a/b.zip",
                                 false,
                                 kDownloadKindFile,
                                 {},
                                 "http://127.0.0.1:8080/a/b.zip",
                                 kDownloadKindFile,
                                 1,
                                 "/tmp/tollaven-downloads/b.zip",
                                 {}},
                      SStartCase{"FileNameMadeSafe",
                                 "http://127.0.0.1:8080/a/x%3F:y*.txt",
                                 false,
                                 kDownloadKindFile,
                                 {},
                                 "http://127.0.0.1:8080/a/x%3F:y*.txt",
                                 kDownloadKindFile,
                                 1,
                                 "/tmp/tollaven-downloads/x%3F_y_.txt",
                                 {}},
                      SStartCase{"DotDotNeverClimbs",
                                 "http://127.0.0.1:8080/a/..",
                                 false,
                                 kDownloadKindPage,
                                 {},
                                 "http://127.0.0.1:8080/a/..",
                                 kDownloadKindPage,
                                 1,
                                 "/tmp/tollaven-downloads/[default].html",
                                 {}},
                      SStartCase{"LocalFolderIsASiteWalk",
                                 "/tmp/some folder",
                                 false,
                                 kDownloadKindFile,
                                 {},
                                 "/tmp/some folder",
                                 kDownloadKindSite,
                                 1,
                                 nullptr,
                                 {}},
                      SStartCase{"EmptyWithoutDialogDoesNothing",
                                 "   ",
                                 false,
                                 kDownloadKindFile,
                                 {},
                                 nullptr,
                                 0,
                                 0,
                                 nullptr,
                                 {}},
                      SStartCase{"AlreadyInTheList",
                                 "http://127.0.0.1:8080/old/",
                                 false,
                                 kDownloadKindSite,
                                 {},
                                 nullptr,
                                 0,
                                 0,
                                 nullptr,
                                 Messages{"URL \"http://127.0.0.1:8080/old/\" already in list."}},
                      SStartCase{"InvalidWithoutDialog",
                                 "http://",
                                 false,
                                 kDownloadKindFile,
                                 {},
                                 nullptr,
                                 0,
                                 0,
                                 nullptr,
                                 Messages{"Invalid URL \"http://\"."}},
                      SStartCase{"DollarUserKeptWithoutPassword",
                                 "ftp://$:secret@127.0.0.1/pub/",
                                 false,
                                 kDownloadKindSite,
                                 {},
                                 "ftp://$@127.0.0.1/pub/",
                                 kDownloadKindSite,
                                 1,
                                 nullptr,
                                 {}},
                      SStartCase{"PasswordGoesToTheStore",
                                 "ftp://alice:Secret1@127.0.0.1/pub/",
                                 false,
                                 kDownloadKindSite,
                                 {},
                                 "ftp://alice@127.0.0.1/pub/",
                                 kDownloadKindSite,
                                 1,
                                 nullptr,
                                 {}},
                      SStartCase{"SiteWithDialogTakesTheStoredRecursion",
                                 "",
                                 true,
                                 kDownloadKindSite,
                                 {"http://127.0.0.1:8080/new/"},
                                 "http://127.0.0.1:8080/new/",
                                 kDownloadKindSite,
                                 7,
                                 nullptr,
                                 {}},
                      SStartCase{"DialogAsksAgainUntilTheAddressIsGood",
                                 "",
                                 true,
                                 kDownloadKindSite,
                                 {"", "http://127.0.0.1:8080/old/", "http://127.0.0.1:8080/next/"},
                                 "http://127.0.0.1:8080/next/",
                                 kDownloadKindSite,
                                 7,
                                 nullptr,
                                 Messages{"Empty URL.",
                                          "URL \"http://127.0.0.1:8080/old/\" already in list."}},
                      SStartCase{"DialogCancelledStartsNothing",
                                 "http://127.0.0.1:8080/c/",
                                 true,
                                 kDownloadKindPage,
                                 {nullptr},
                                 nullptr,
                                 0,
                                 0,
                                 nullptr,
                                 {}},
                      SStartCase{"AlreadyInTheListWithDialogThenCancel",
                                 "http://127.0.0.1:8080/old/",
                                 true,
                                 kDownloadKindFile,
                                 {"http://127.0.0.1:8080/old/", nullptr},
                                 nullptr,
                                 0,
                                 0,
                                 nullptr,
                                 Messages{"URL \"http://127.0.0.1:8080/old/\" already in list."}}),
    [](const ::testing::TestParamInfo<SStartCase>& info) { return info.param.name; });

TEST(StartDownload, TypedPasswordIsStoredAndTheHistorySaved) {
    GetSettingsStore()->SetInt(kSettingMaxHistorySize, 50);
    GetHistoryList(kAddressHistoryList)->ParseFile("", kAddressHistoryAttribute);
    testing::CTestFrame test;
    ASSERT_TRUE(test.Frame().Create());
    test.Frame().StartDownload("ftp://carol:Pw%40rd@127.0.0.1:2121/x/", false, kDownloadKindSite);
    ASSERT_EQ(test.View().Sites().size(), 1u);
    std::string password;
    GetPasswordStore()->Lookup("ftp://carol@127.0.0.1:2121", password);
    EXPECT_EQ(password, "Pw%40rd");
    EXPECT_EQ(test.View().Sites()[0]->GetTextOption(kSiteUri).find("Pw"), std::string::npos);
    EXPECT_EQ(test.Frame().GetAddressBar()->GetCombo()->count(), 1);
}

// A walk is kept under its address made ready (no password, its parts rebuilt): the same walk
// typed another way is found as queued, and its password is not stored again.
TEST(StartDownload, TheSameWalkTypedAnotherWayIsFoundQueued) {
    GetSettingsStore()->SetInt(kSettingMaxHistorySize, 50);
    GetHistoryList(kAddressHistoryList)->ParseFile("", kAddressHistoryAttribute);
    testing::CTestFrame test;
    ASSERT_TRUE(test.Frame().Create());
    const char* queued[] = {"http://127.0.0.1:8080/old/", "ftp://dave@127.0.0.1:2121/pub/",
                            "http://127.0.0.1/old/"};
    for (const char* address : queued)
        test.Frame().StartDownload(address, false, kDownloadKindSite);
    ASSERT_EQ(test.View().Sites().size(), 3u);
    const struct {
        const char* typed;
        const char* queued;
    } cases[] = {
        {" http://127.0.0.1:8080/old/ ", "http://127.0.0.1:8080/old/"},
        {"http://:secret@127.0.0.1:8080/old/", "http://127.0.0.1:8080/old/"},
        {"ftp://dave:Typed@127.0.0.1:2121/pub/", "ftp://dave@127.0.0.1:2121/pub/"},
        {"FTP://dave:Typed@127.0.0.1:2121/pub/", "ftp://dave@127.0.0.1:2121/pub/"},
        {"http://127.0.0.1:80/old/", "http://127.0.0.1/old/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CFakeMessageBoxes boxes;
        test.Frame().StartDownload(c.typed, false, kDownloadKindSite);
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].text, std::string("URL \"") + c.queued + "\" already in list.");
        EXPECT_EQ(test.View().Sites().size(), 3u);
    }
    std::string password;
    GetPasswordStore()->Lookup("ftp://dave@127.0.0.1:2121", password);
    EXPECT_EQ(password, "");
}

TEST(StartDownload, NothingWithoutAView) {
    CDownloaderDoc document;
    CMainFrame frame(document, FrameViewFactory{});
    ASSERT_TRUE(frame.Create());
    CFakeMessageBoxes boxes;
    frame.StartDownload("http://127.0.0.1/", false, kDownloadKindFile);
    EXPECT_TRUE(boxes.Asked().empty());
    EXPECT_FALSE(frame.QueryCommandState(kCommandGo).IsEnabled());
}

} // namespace
} // namespace tollaven

namespace tollaven {
namespace {

TEST(StartDownload, AnAddressFromTheHistoryStartsAndMovesToItsFront) {
    GetSettingsStore()->SetInt(kSettingMaxHistorySize, 50);
    CHistoryList& history = *GetHistoryList(kAddressHistoryList);
    history.ParseFile("", kAddressHistoryAttribute);
    history.Add("http://127.0.0.1:8080/older/", false, 50);
    history.Add("http://127.0.0.1:8080/newer/", false, 50);
    testing::CTestFrame test;
    ASSERT_TRUE(test.Frame().Create());
    QComboBox* combo = test.Frame().GetAddressBar()->GetCombo();
    ASSERT_EQ(combo->count(), 2);

    test.Frame().StartDownload("http://127.0.0.1:8080/older/", false, kDownloadKindSite);
    ASSERT_EQ(test.View().Sites().size(), 1u);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("http://127.0.0.1:8080/older/"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("http://127.0.0.1:8080/newer/"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("http://127.0.0.1:8080/older/"));
}

} // namespace
} // namespace tollaven
