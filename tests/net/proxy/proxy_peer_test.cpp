// The handshakes against real proxies on loopback: squid and tinyproxy (CONNECT), dante (SOCKS4
// and SOCKS5) and microsocks (SOCKS5 with a login), each reaching a scripted target that speaks
// first, so that its greeting shows the handshake took nothing of it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "net/socket/connection.h"
#include "tests/net/support/log_capture.h"
#include "tests/net/support/receive_text.h"
#include "tests/peers/proxy_peers.h"
#include "tests/peers/scripted_proxy.h"
#include "tests/peers/scripted_server.h"

namespace tollaven {
namespace {

using testing::CLogCapture;
using testing::CProxyPeer;
using testing::CScriptedServer;
using testing::EProxyPeer;
using testing::kTargetGreeting;
using testing::ReceiveText;

struct SPeerCase {
    const char* name;
    EProxyPeer peer;
    std::string scheme;
    std::string login;  // in the proxy address
    bool blockedTarget; // dante's block rule, or (microsocks) a target on which nothing listens
    int32_t error;      // 0: the target's greeting arrives whole
};

// Names the case in test listings (and so in CTest's names) instead of its bytes.
void PrintTo(const SPeerCase& c, std::ostream* out) {
    *out << c.name;
}

class ProxyPeerTest : public ::testing::TestWithParam<SPeerCase> {};

TEST_P(ProxyPeerTest, ReachesTheTargetOrSaysWhyNot) {
    const SPeerCase& c = GetParam();
    CScriptedServer target({testing::Greet(kTargetGreeting), testing::Hold()});
    const uint16_t closedPort = testing::FindClosedPort();
    const uint16_t targetPort = c.blockedTarget ? closedPort : target.GetPort();
    CProxyPeer proxy(c.peer);
    if (!proxy.IsInstalled())
        TOLLAVEN_MISSING_PEER(proxy.Name());
    ASSERT_TRUE(proxy.Start("alice", "secret", c.peer == EProxyPeer::kDante ? closedPort : 0))
        << proxy.GetError();

    CLogCapture log;
    CConnection connection;
    connection.SetConnectTimeout(30000);
    const bool connected =
        connection.ConnectThroughProxy("127.0.0.1", targetPort, proxy.Url(c.scheme, c.login), log);
    EXPECT_EQ(connected, c.error == 0) << log.Text();
    EXPECT_EQ(connection.GetLastError(), c.error) << log.Text();
    const std::string where = "127.0.0.1:" + std::to_string(targetPort);
    if (connected) {
        EXPECT_EQ(ReceiveText(connection, kTargetGreeting.size()), kTargetGreeting);
    } else {
        EXPECT_TRUE(log.Contains("E:\tCannot connect to " + where + " via proxy.\r\n"))
            << log.Text();
    }
    EXPECT_FALSE(log.Contains("secret")) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, ProxyPeerTest,
    ::testing::Values(
        SPeerCase{"SquidConnect", EProxyPeer::kSquid, "https", "", false, 0},
        SPeerCase{"TinyproxyConnect", EProxyPeer::kTinyproxy, "https", "", false, 0},
        SPeerCase{"DanteSocks4", EProxyPeer::kDante, "socks4", "", false, 0},
        // Refused by the block rule: reply 91.
        SPeerCase{"DanteSocks4Blocked", EProxyPeer::kDante, "socks4", "", true, 102},
        SPeerCase{"DanteSocks5", EProxyPeer::kDante, "socks5", "", false, 0},
        SPeerCase{"MicrosocksLogin", EProxyPeer::kMicrosocks, "socks5", "alice:secret", false, 0},
        // Login status 1.
        SPeerCase{"MicrosocksWrongPassword", EProxyPeer::kMicrosocks, "socks5", "alice:guess",
                  false, 102},
        // Method 0xFF: no acceptable method.
        SPeerCase{"MicrosocksNoLoginOffered", EProxyPeer::kMicrosocks, "socks5", "", false, 102},
        // Reply 5: the target refused the connection.
        SPeerCase{"MicrosocksTargetRefused", EProxyPeer::kMicrosocks, "socks5", "alice:secret",
                  true, 5}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tollaven
