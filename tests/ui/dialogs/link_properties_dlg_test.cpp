// "Properties": the facts of a link node, shown read-only and as plain text.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "platform/window/control_id.h"
#include "platform/window/control_text.h"
#include "tests/links/support/link_test_support.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/dialogs/link_properties_dlg.h"

namespace tollaven {
namespace {

TEST(LinkProperties, TheInformationIsOneFactALine) {
    // The tag markup goes in as it stands, without escaping, and an empty size still keeps its
    // label: the text ends in "Local size: " with the trailing space and no final line break.
    EXPECT_EQ(FormatLinkInformation("Downloaded", "<a href=\"x.zip\">", "ZIP", "1.00 KB", ""),
              "State: Downloaded\nTag: <a href=\"x.zip\">\nType: ZIP\nRemote size: 1.00 KB\n"
              "Local size: ");
}

TEST(LinkProperties, AreTheFactsOfTheNode) {
    // Locals are destroyed in reverse order, so the nodes go before the site their item was built
    // on, and the site goes before its folder. Keep these declarations in this order.
    testing::CTempFolder folder("properties");
    testing::CSiteHolder site(kDownloadKindSite, folder.Path());
    testing::CNodes nodes;
    CLinkItem* item = nodes.Keep(new CLinkItem(site.Get(), false));
    item->SetUrl("http://files.example.org/pub/a.zip");
    item->SetName("a.zip");
    item->SetReferrer("http://files.example.org/pub/");
    item->SetTagMarkup("<a href=\"a.zip\">");
    item->SetType(kLinkTypeArchive);
    // 1234567 / 1048576 is about 1.177, which the information text below rounds to 1.18 MB beside
    // the exact byte count.
    item->SetSize(1234567, 0);
    item->SetStatus(kLinkStatusWaiting);
    const SLinkProperties properties = GetLinkProperties(*item);
    EXPECT_EQ(properties.name, "a.zip");
    EXPECT_EQ(properties.address, "http://files.example.org/pub/a.zip");
    EXPECT_EQ(properties.referrer, "http://files.example.org/pub/");
    // Compared with the item's own answer, so this checks that the path is passed on, not how it
    // is composed.
    EXPECT_EQ(properties.localPath, item->GetLocalPath());
    // The state and type names come from the same lookups the program uses, so rewording a name
    // does not break this test.
    EXPECT_EQ(
        properties.information,
        "State: " + std::string(GetLinkStatusName(kLinkStatusWaiting)) +
            "\nTag: <a href=\"a.zip\">\nType: " + std::string(GetLinkTypeName(kLinkTypeArchive)) +
            "\nRemote size: 1.18 MB (1,234,567 Bytes)\nLocal size: ");
}

TEST(LinkProperties, TheDialogShowsThemReadOnlyAndPlain) {
    CLinkPropertiesDlg dialog;
    SLinkProperties properties;
    properties.name = "<b>bold</b> name";
    // The CR and the LF must each turn into one U+FFFD in the single-line edit, so the address
    // stays on one line with the break still visible.
    properties.address = "http://h/a\r\nInjected: yes";
    properties.referrer = "http://h/";
    properties.localPath = "/home/user/Downloads/a.zip";
    properties.information = FormatLinkInformation("Waiting", "<img src=x>", "HTML", "?", "?");
    dialog.SetProperties(properties);
    // The runner has to exist before DoModal, which returns only once the dialog has ended; the
    // script checks the controls while the dialog is open.
    CScriptedModalRunner runner([](QDialog& running) {
        for (int id : {CLinkPropertiesDlg::kNameEdit, CLinkPropertiesDlg::kAddressEdit,
                       CLinkPropertiesDlg::kReferrerEdit, CLinkPropertiesDlg::kLocalPathEdit})
            EXPECT_TRUE(FindControl<QLineEdit>(&running, id)->isReadOnly()) << id;
        EXPECT_EQ(GetControlText(FindControl(&running, CLinkPropertiesDlg::kNameEdit)),
                  QStringLiteral("<b>bold</b> name"));
        EXPECT_EQ(GetControlText(FindControl(&running, CLinkPropertiesDlg::kAddressEdit)),
                  QStringLiteral("http://h/a\uFFFD\uFFFDInjected: yes"));
        // Unlike the address, this text keeps its line breaks. Comparing toPlainText shows that
        // the img tag stays literal text instead of being rendered.
        auto* information =
            FindControl<QPlainTextEdit>(&running, CLinkPropertiesDlg::kInformationEdit);
        EXPECT_TRUE(information->isReadOnly());
        EXPECT_EQ(information->toPlainText(),
                  QStringLiteral("State: Waiting\nTag: <img src=x>\nType: HTML\nRemote size: ?\n"
                                 "Local size: ?"));
        // Control 1 ends the dialog, and its result is what DoModal is expected to return below.
        ClickControl(&running, 1);
        return running.result();
    });
    EXPECT_EQ(dialog.DoModal(), 1);
}

} // namespace
} // namespace tollaven
