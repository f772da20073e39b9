// The Proxy page and "Enter Proxy": mappings added, edited, removed and checked, what reaches
// "Proxy/All", the per-protocol settings and the stored passwords, and lists read back.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/data_files.h"
#include "core/settings/app_identity.h"
#include "platform/window/control_id.h"
#include "platform/window/control_text.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/options/options_test_support.h"
#include "ui/options/options_dlg.h"
#include "ui/options/proxy_entry_dlg.h"
#include "ui/options/proxy_page.h"

namespace tollaven {
namespace {

// Drives the Proxy page and its entry dialog through their controls, as a user would, and then
// looks at what was stored. CProxyDialog copies the settings store into a working map and loads
// the page from it; edits reach the working map at once and the real store through Apply. A modal
// runner fills in each entry dialog while the click that opened it is still running. Tests that
// save put a dialog in its own block, so that the next one starts from the store alone.
constexpr int kOk = 1;

// What to type into "Enter Proxy": the combo boxes' items by index (-1 leaves them).
struct SEntry {
    // The indexes are positions in the combo boxes, not the numbers the dialog stores: protocol
    // index 2 comes out as 3 and type index 3 as 9.
    int protocol = -1; // HTTP, HTTPS, FTP
    int type = -1;     // HTTP, HTTPS, SOCKS4, SOCKS5
    QString server;
    QString port; // empty leaves the port put in
    QString user;
    QString password;
};

// setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
// signal is sent by hand to make the dialog react.
void Choose(QWidget* dialog, int id, int index) {
    if (index < 0)
        return;
    auto* combo = FindControl<QComboBox>(dialog, id);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The combo boxes come before the port, because choosing a protocol or type puts the usual port
// back and would overwrite a typed one. Server, user and password are written even when empty, so
// an edit has to repeat the values it means to keep. The result goes back to the runner as the
// outcome of the modal dialog.
int FillEntry(QDialog& dialog, const SEntry& entry) {
    Choose(&dialog, 1078, entry.protocol);
    Choose(&dialog, 1079, entry.type);
    SetControlText(&dialog, 1080, entry.server);
    if (!entry.port.isEmpty())
        SetControlText(&dialog, 1011, entry.port);
    SetControlText(&dialog, 1002, entry.user);
    SetControlText(&dialog, 1003, entry.password);
    ClickControl(&dialog, kOk);
    return dialog.result();
}

// The Options dialog with the Proxy page alone, over a working copy of the settings store.
class CProxyDialog {
public:
    CProxyDialog() : m_dialog("connections\\proxy") {
        GetSettingsStore()->CopyTo(m_working);
        auto page =
            std::make_unique<CProxyPage>(&m_working, GetSettingsStore(), "connections\\proxy");
        // The plain pointer is taken before the move, since the dialog owns the page afterwards.
        // It stays valid as long as m_dialog does.
        m_page = page.get();
        m_dialog.AddPage(std::move(page));
        m_dialog.InitDialog();
    }
    CProxyPage& Page() { return *m_page; }
    QTreeWidget* List() { return FindControl<QTreeWidget>(m_page, 1046); }
    // The runner has to exist before the click: the click opens the modal dialog and returns only
    // after the callback has filled it in and pressed OK.
    void Add(const SEntry& entry) {
        CScriptedModalRunner runner([&](QDialog& dialog) { return FillEntry(dialog, entry); });
        ClickControl(m_page, 1001);
    }
    void Select(int row) { List()->setCurrentItem(List()->topLevelItem(row)); }
    // The row is selected first, because the button is disabled without a selection and works on
    // the selected row.
    void Edit(int row, const SEntry& entry) {
        Select(row);
        CScriptedModalRunner runner([&](QDialog& dialog) { return FillEntry(dialog, entry); });
        ClickControl(m_page, 1050);
    }
    void Remove(int row) {
        Select(row);
        ClickControl(m_page, 1047);
    }
    bool Apply() { return m_dialog.ApplyPages(); }
    // Protocol and shown proxy of each row, with "[x]" for a checked one.
    QStringList Rows() {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = List()->topLevelItem(i);
            rows << (item->checkState(0) == Qt::Checked ? "[x] " : "[ ] ") + item->text(0) + " " +
                        item->text(1);
        }
        return rows;
    }
    CPropertyMap& Working() { return m_working; }

private:
    // Declared before the dialog so that it is destroyed after it: the page was given a pointer to
    // this map.
    CPropertyMap m_working;
    COptionsDlg m_dialog;
    CProxyPage* m_page = nullptr;
};

class ProxyPageTest : public testing::COptionsTest {};

TEST_F(ProxyPageTest, MappingsRoundTripThroughTheStoredListAndTheProtocolSettings) {
    CSettingsStore& store = *GetSettingsStore();
    {
        CProxyDialog dialog;
        EXPECT_TRUE(dialog.Rows().isEmpty());
        // Rows appear in the order they are added. Each protocol has at most one checked row, and
        // a newly added mapping takes the check, so this one loses it to the next.
        dialog.Add({0, 0, "one.example", "3128", "", ""});
        dialog.Add({0, 3, "two.example", "", "bob", "pw"});
        dialog.Add({2, 2, "three.example", "", "", ""});
        // The second HTTP mapping took over from the first.
        EXPECT_EQ(dialog.Rows(), (QStringList{"[ ] HTTP HTTP: one.example:3128",
                                              "[x] HTTP SOCKS5: bob@two.example:1080",
                                              "[x] FTP SOCKS4: three.example:1080"}));
        EXPECT_TRUE(dialog.Page().IsModified());
        ASSERT_TRUE(dialog.Apply());
    }
    // The list shows port 1080 for the SOCKS proxies, but their stored addresses leave it out. The
    // unchecked mapping is stored as well; which one is active is seen only in the settings of the
    // protocol.
    EXPECT_EQ(store.GetTextValue(kSettingProxyAll),
              "HTTP->http://one.example:3128;HTTP->socks5://bob@two.example;"
              "FTP->socks4://three.example;");
    EXPECT_EQ(store.GetTextValue(kSettingProxyHttp), "socks5://bob@two.example");
    EXPECT_EQ(store.GetIntValue(kSettingProxyHttpEnabled), 1);
    EXPECT_EQ(store.GetTextValue(kSettingProxyFtp), "socks4://three.example");
    EXPECT_EQ(store.GetIntValue(kSettingProxyFtpEnabled), 1);
    // No mapping names HTTPS, so its switch stays off.
    EXPECT_EQ(store.GetIntValue(kSettingProxyHttpsEnabled), 0);
    // The password is not part of any stored address. It is kept in the password store under the
    // address including the user name.
    std::string password;
    GetPasswordStore()->GetPassword(password, "socks5://bob@two.example");
    EXPECT_EQ(password, "pw");

    {
        // Read back as stored; edit the first, move HTTPS in, drop the active HTTP one.
        CProxyDialog dialog;
        EXPECT_EQ(dialog.Rows(), (QStringList{"[ ] HTTP HTTP: one.example:3128",
                                              "[x] HTTP SOCKS5: bob@two.example:1080",
                                              "[x] FTP SOCKS4: three.example:1080"}));
        EXPECT_FALSE(dialog.Page().IsModified()) << "loading is no change";
        // Protocol index 1 moves the row from HTTP to HTTPS, and -1 leaves the proxy type as the
        // dialog shows it. The row was unchecked and comes back checked, as the mapping in use for
        // HTTPS.
        dialog.Edit(0, {1, -1, "one.example", "8080", "", ""});
        dialog.Remove(1);
        EXPECT_EQ(dialog.Rows(), (QStringList{"[x] HTTPS HTTP: one.example:8080",
                                              "[x] FTP SOCKS4: three.example:1080"}));
        ASSERT_TRUE(dialog.Apply());
    }
    EXPECT_EQ(store.GetTextValue(kSettingProxyAll),
              "HTTPS->http://one.example:8080;FTP->socks4://three.example;");
    // With the first mapping moved away and the second removed, nothing is left for HTTP, so both
    // its address and its switch are cleared.
    EXPECT_EQ(store.GetTextValue(kSettingProxyHttp), "");
    EXPECT_EQ(store.GetIntValue(kSettingProxyHttpEnabled), 0);
    EXPECT_EQ(store.GetTextValue(kSettingProxyHttps), "http://one.example:8080");
    EXPECT_EQ(store.GetIntValue(kSettingProxyHttpsEnabled), 1);

    {
        // Unchecking keeps the address and turns the protocol off; removing all stores "".
        CProxyDialog dialog;
        // Row 1 is the FTP mapping. The check mark changes the working map right away, before any
        // Apply.
        dialog.List()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(dialog.Working().GetIntValue(kSettingProxyFtpEnabled), 0);
        EXPECT_EQ(dialog.Working().GetTextValue(kSettingProxyFtp), "socks4://three.example");
        dialog.List()->topLevelItem(1)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(dialog.Working().GetIntValue(kSettingProxyFtpEnabled), 1);
        // Removing row 0 moves the remaining row up, so the same index removes both.
        dialog.Remove(0);
        dialog.Remove(0);
        EXPECT_TRUE(dialog.Rows().isEmpty());
        ASSERT_TRUE(dialog.Apply());
    }
    EXPECT_EQ(store.GetTextValue(kSettingProxyAll), "");
    EXPECT_EQ(store.GetIntValue(kSettingProxyFtpEnabled), 0);
}

// ';' and "->" in a user name would split the stored list anywhere; they survive a save and a
// load, and the protocol's proxy address keeps them as typed.
TEST_F(ProxyPageTest, AUserNameWithTheListsSeparatorsSurvives) {
    {
        CProxyDialog dialog;
        dialog.Add({0, 3, "proxy.example", "", "us;er->x", "pw"});
        ASSERT_TRUE(dialog.Apply());
    }
    // The protocol's own setting holds one address and needs no escapes; only the list encodes the
    // separators.
    const std::string address = GetSettingsStore()->GetTextValue(kSettingProxyHttp);
    EXPECT_EQ(address, "socks5://us;er->x@proxy.example");
    EXPECT_EQ(GetSettingsStore()->GetTextValue(kSettingProxyAll),
              "HTTP->socks5://us%3Ber-%3Ex@proxy.example;");
    // A second dialog over the saved store. The row is checked only if the decoded address matches
    // the protocol's setting, so a faulty escape would show here too.
    CProxyDialog dialog;
    ASSERT_EQ(dialog.Page().GetMappings().size(), 1u);
    EXPECT_EQ(dialog.Page().GetMappings()[0].address, address);
    EXPECT_TRUE(dialog.Page().IsChecked(0));
    EXPECT_EQ(dialog.Working().GetIntValue(kSettingProxyHttpEnabled), 1);
}

TEST_F(ProxyPageTest, ARemovedProxysPasswordLeavesThePasswordFile) {
    const std::string path = GetAppIdentity()->GetUserDataFolder("Passwords.bf");
    const std::string key = "socks5://alice@gone.example";
    {
        CProxyDialog dialog;
        dialog.Add({0, 3, "gone.example", "", "alice", "secret"});
        dialog.Add({1, 0, "kept.example", "", "carol", "kept"});
        ASSERT_TRUE(dialog.Apply());
    }
    {
        // A separate store object reads the file from disk, so the check covers what was written
        // and not just what the running program holds in memory.
        CPasswordStore file;
        ASSERT_EQ(file.ReadFile(path, "", nullptr), 1);
        std::string password;
        EXPECT_EQ(file.Lookup(key, password), 1);
        EXPECT_EQ(password, "secret");
    }
    {
        CProxyDialog dialog;
        // Row 0 is the gone.example mapping, which was added first.
        dialog.Remove(0);
        ASSERT_TRUE(dialog.Apply());
    }
    std::string password;
    // Lookup gives 0 when there is no entry. The store in memory is asked first, then the file,
    // since the password has to leave both.
    EXPECT_EQ(GetPasswordStore()->Lookup(key, password), 0);
    CPasswordStore file;
    ASSERT_EQ(file.ReadFile(path, "", nullptr), 1);
    EXPECT_EQ(file.Lookup(key, password), 0);
    // The other proxy's entry must survive the rewriting of the file. Its key carries port 8000,
    // because an HTTP proxy's usual port is written out, unlike the 1080 of SOCKS5.
    EXPECT_EQ(file.Lookup("http://carol@kept.example:8000", password), 1);
    EXPECT_EQ(password, "kept");
}

TEST_F(ProxyPageTest, AddingTheSameMappingReplacesItAndAnEmptyUserKeepsNoPassword) {
    CProxyDialog dialog;
    // A password typed without a user name: the lookup at the end finds nothing under this
    // address.
    dialog.Add({0, 0, "same.example", "", "", "typed"});
    dialog.Add({1, 0, "same.example", "", "", ""});
    // The same protocol and address as the first entry. The old row goes and the new one is put at
    // the end, so HTTPS now comes first. The HTTPS row has the same proxy but another protocol and
    // is left alone.
    dialog.Add({0, 0, "same.example", "", "", ""});
    EXPECT_EQ(dialog.Rows(), (QStringList{"[x] HTTPS HTTP: same.example:8000",
                                          "[x] HTTP HTTP: same.example:8000"}));
    ASSERT_TRUE(dialog.Apply());
    std::string password;
    EXPECT_EQ(GetPasswordStore()->Lookup("http://same.example:8000", password), 0);
}

// A list edited by hand: prefix names, letters in another case, pieces that do not read.
TEST_F(ProxyPageTest, AHandMadeListLoadsWhatReadsAndMarksTheActiveMappings) {
    CSettingsStore& store = *GetSettingsStore();
    store.SetText(kSettingProxyAll, "http://->http://A.example:3128; nonsense ;https://->"
                                    "socks5://b.example:1080;FTP->http://;HTTP->http://c:1;");
    // Differs from the list's address only in the case of its letters and still marks that row as
    // active.
    store.SetText(kSettingProxyHttp, "HTTP://a.EXAMPLE:3128");
    store.SetInt(kSettingProxyHttpEnabled, 1);
    store.SetText(kSettingProxyHttps, "socks5://b.example:1080");
    // The address matches a row but the protocol is switched off, so the row loads unchecked.
    store.SetInt(kSettingProxyHttpsEnabled, 0);
    CProxyDialog dialog;
    EXPECT_EQ(dialog.Rows(),
              (QStringList{"[x] HTTP HTTP: a.example:3128", "[ ] HTTPS SOCKS5: b.example:1080",
                           "[ ] HTTP HTTP: c:1"}));
    // Loading replaces the setting's spelling with the one from the list, and clears the address
    // of the protocol that is off. Neither counts as a modification by the user.
    EXPECT_EQ(dialog.Working().GetTextValue(kSettingProxyHttp), "http://A.example:3128");
    EXPECT_EQ(dialog.Working().GetTextValue(kSettingProxyHttps), "");
    EXPECT_FALSE(dialog.Page().IsModified());
    // Edit and Remove need a selected row, and loading selects none.
    EXPECT_FALSE(FindControl<QPushButton>(&dialog.Page(), 1050)->isEnabled());
    dialog.Select(1);
    EXPECT_TRUE(FindControl<QPushButton>(&dialog.Page(), 1050)->isEnabled());
    EXPECT_TRUE(FindControl<QPushButton>(&dialog.Page(), 1047)->isEnabled());
}

// An active proxy that the list does not hold (older or hand-edited settings) is not dropped
// when something else on the page is applied.
TEST_F(ProxyPageTest, AnActiveProxyMissingFromTheListSurvivesAnApplyOfTheSkipList) {
    CSettingsStore& store = *GetSettingsStore();
    store.SetText(kSettingProxyAll, "HTTP->http://listed.example:3128;");
    store.SetText(kSettingProxyHttp, "http://unlisted.example:8080");
    store.SetInt(kSettingProxyHttpEnabled, 1);
    // FTP has an active proxy and no row at all, while HTTP has a row with a different address.
    // Both ways of missing from the list are covered.
    store.SetText(kSettingProxyFtp, "socks5://ftp.example");
    store.SetInt(kSettingProxyFtpEnabled, 1);
    {
        CProxyDialog dialog;
        EXPECT_EQ(dialog.Rows(), (QStringList{"[ ] HTTP HTTP: listed.example:3128"}));
        EXPECT_FALSE(dialog.Page().IsModified());
        // Any change that makes the page modified would do; the skip list touches no mapping, so
        // Apply runs without the proxies having been edited.
        FindControl<QPlainTextEdit>(&dialog.Page(), 1048)->setPlainText("intranet.example");
        ASSERT_TRUE(dialog.Page().IsModified());
        ASSERT_TRUE(dialog.Apply());
    }
    EXPECT_EQ(store.GetTextValue(kSettingProxySkipList), "intranet.example");
    EXPECT_EQ(store.GetTextValue(kSettingProxyHttp), "http://unlisted.example:8080");
    EXPECT_EQ(store.GetIntValue(kSettingProxyHttpEnabled), 1);
    EXPECT_EQ(store.GetTextValue(kSettingProxyFtp), "socks5://ftp.example");
    EXPECT_EQ(store.GetIntValue(kSettingProxyFtpEnabled), 1);
    // The active proxies are not added to the list either.
    EXPECT_EQ(store.GetTextValue(kSettingProxyAll), "HTTP->http://listed.example:3128;");
}

TEST(ProxyEntryDlg, TheTypeAndProtocolPutInTheUsualPortAndOkNeedsAServer) {
    // Takes the messages that the port check puts up, so that no real box waits for an answer
    // during the test.
    CFakeMessageBoxes boxes;
    CProxyEntryDlg entry;
    CScriptedModalRunner runner([&](QDialog& dialog) {
        auto* port = FindControl<QLineEdit>(&dialog, 1011);
        auto* ok = FindControl<QPushButton>(&dialog, kOk);
        EXPECT_EQ(port->text(), QStringLiteral("8000"));
        Choose(&dialog, 1079, 3);
        EXPECT_EQ(port->text(), QStringLiteral("1080"));
        SetControlText(&dialog, 1011, QStringLiteral("9999"));
        // Choosing the protocol replaces the typed 9999 with the usual port of the chosen type,
        // SOCKS5.
        Choose(&dialog, 1078, 2);
        EXPECT_EQ(port->text(), QStringLiteral("1080")) << "the type's port again";
        EXPECT_FALSE(ok->isEnabled());
        SetControlText(&dialog, 1080, QStringLiteral("   "));
        EXPECT_FALSE(ok->isEnabled()) << "blanks are no server";
        SetControlText(&dialog, 1080, QStringLiteral("  proxy.example "));
        EXPECT_TRUE(ok->isEnabled());
        // Tries both sides of the range 1 to 65535: 0 and 65536 leave the dialog open with result
        // 0, and 65535 is accepted.
        SetControlText(&dialog, 1011, QStringLiteral("0"));
        ClickControl(&dialog, kOk);
        EXPECT_EQ(dialog.result(), 0) << "port 0 cannot be connected to";
        SetControlText(&dialog, 1011, QStringLiteral("65536"));
        ClickControl(&dialog, kOk);
        EXPECT_EQ(dialog.result(), 0);
        SetControlText(&dialog, 1011, QStringLiteral("65535"));
        SetControlText(&dialog, 1002, QStringLiteral(" user "));
        ClickControl(&dialog, kOk);
        return dialog.result();
    });
    ASSERT_EQ(entry.DoModal(), int(QDialog::Accepted));
    // The members are filled from the controls on OK, with the blanks around server and user name
    // removed.
    EXPECT_EQ(entry.m_protocol, 3);
    EXPECT_EQ(entry.m_proxyType, 9);
    EXPECT_EQ(entry.m_server, "proxy.example");
    EXPECT_EQ(entry.m_userName, "user");
    EXPECT_EQ(entry.m_port, 65535);
    // One message for each refused port; the accepted one adds none.
    ASSERT_EQ(boxes.Asked().size(), 2u);
    EXPECT_EQ(boxes.Asked()[0].text, "Please enter an integer between 1 and 65535.");
    // Type 9 is the SOCKS5 of the entry above. A type with no usual port gives -1, which is no
    // valid port.
    EXPECT_EQ(GetProxyDefaultPort(9), 1080);
    EXPECT_EQ(GetProxyDefaultPort(7), 22);
    EXPECT_EQ(GetProxyDefaultPort(12), -1);
}

} // namespace
} // namespace tollaven
