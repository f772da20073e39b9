// A proxy set in the Options dialog carries the next download: squid as an HTTP proxy and dante
// as a SOCKS5 proxy on loopback, in front of nginx.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <string>

#include "core/base/result_code.h"
#include "platform/window/control_id.h"
#include "platform/window/control_text.h"
#include "tests/net/support/transfer_test_support.h"
#include "tests/peers/nginx_peer.h"
#include "tests/peers/proxy_peers.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/options/options_dlg.h"
#include "ui/options/proxy_entry_dlg.h"
#include "ui/options/settings_page.h"
#include "ui/options/show_options_dialog.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CProxyPeer;
using testing::EProxyPeer;

constexpr int kOk = 1;

class ProxyDownloadTest : public testing::CEngineTest {
protected:
    ProxyDownloadTest() : CEngineTest("tollaven_options_proxy") {}
    void Configure() override {
        SetSetting(kSettingConnectionRetries, 0);
        SetSetting(kSettingTransferRetries, 0);
    }

    // Runs "Settings...", adds an HTTP mapping of the proxy type (index in "P&roxy type:") to
    // the proxy on loopback, and presses OK.
    static void SetProxyInTheDialog(int typeIndex, uint16_t port) {
        CScriptedModalRunner runner([&](QDialog& dialog) {
            if (auto* entry = dynamic_cast<CProxyEntryDlg*>(&dialog)) {
                auto* type = FindControl<QComboBox>(entry, 1079);
                type->setCurrentIndex(typeIndex);
                emit type->activated(typeIndex);
                SetControlText(entry, 1080, QStringLiteral("127.0.0.1"));
                SetControlText(entry, 1011, QString::number(port));
                ClickControl(entry, kOk);
                return entry->result();
            }
            auto& options = static_cast<COptionsDlg&>(dialog);
            options.SelectPagePath("connections\\proxy");
            ClickControl(options.GetCurrentPage(), 1001);
            ClickControl(&dialog, kOk);
            return dialog.result();
        });
        ShowOptionsDialog();
    }
};

TEST_F(ProxyDownloadTest, TheNextDownloadGoesThroughTheProxySetInTheDialog) {
    testing::CNginxPeer nginx;
    if (!testing::CNginxPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("nginx");
    ASSERT_TRUE(nginx.Start(""));
    nginx.WriteFile("through.bin", testing::RandomBytes(200 * 1000 + 3, 7));
    const std::string expected = testing::Sha256Of(nginx.DocumentRoot() + "/through.bin");
    struct SCase {
        EProxyPeer peer;
        int typeIndex; // HTTP, HTTPS, SOCKS4, SOCKS5
    };
    for (const SCase& c : {SCase{EProxyPeer::kSquid, 0}, SCase{EProxyPeer::kDante, 3}}) {
        CProxyPeer proxy(c.peer);
        SCOPED_TRACE(proxy.Name());
        if (!proxy.IsInstalled())
            TOLLAVEN_MISSING_PEER(proxy.Name());
        ASSERT_TRUE(proxy.Start()) << proxy.GetError();
        SetProxyInTheDialog(c.typeIndex, proxy.Port());
        EXPECT_EQ(GetSettingsStore()->GetIntValue(kSettingProxyHttpEnabled), 1);
        const fs::path local = m_folder / proxy.Name() / "through.bin";
        ASSERT_EQ(Download(nginx.Url("/through.bin"), local), kResultOk) << LastLog();
        EXPECT_EQ(testing::Sha256Of(local), expected);
        // With the proxy gone the same download fails: it was the proxy that carried it.
        proxy.Stop();
        GetSessionPool()->CloseSessions(0);
        EXPECT_NE(Download(nginx.Url("/through.bin"), m_folder / proxy.Name() / "again.bin"),
                  kResultOk);
    }
}

} // namespace
} // namespace tollaven
