// The FTP servers of the integration tests proven with Python's own FTP client, so that a failure
// of our session against them is the session's: each login each server offers, passive and
// active, a whole file, the same file from byte 1000, a text transfer and a listing; then the
// proxies carrying control and data connections, and squid fetching ftp:// addresses for an HTTP
// client, anonymously and with a login sent as Basic.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/peers/ftp_peer_check.h"
#include "tests/peers/ftp_peers.h"
#include "tests/peers/proxy_peers.h"

namespace tollaven {
namespace {

using testing::CFtpPeerCheck;
using testing::CFtpServerPeer;
using testing::CProxyPeer;
using testing::EFtpPeer;
using testing::EProxyPeer;

// 3000 bytes that no transfer mode changes, and a text whose LFs become CRLF in text mode.
std::string BinaryFixture() {
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}
constexpr const char* kTextFixture = "first line\nsecond line\n";
constexpr const char* kTextOnTheWire = "first line\r\nsecond line\r\n";

struct SLoginCase {
    EFtpPeer server;
    bool named; // the named user, else anonymous
    bool active;
};

// Names a server in test names, which take letters, digits and '_' only.
const char* LabelOf(EFtpPeer server) {
    switch (server) {
    case EFtpPeer::kVsftpd:
        return "Vsftpd";
    case EFtpPeer::kPureFtpd:
        return "PureFtpd";
    case EFtpPeer::kProftpd:
        return "Proftpd";
    }
    return "";
}

void PrintTo(const SLoginCase& c, std::ostream* out) {
    *out << LabelOf(c.server) << (c.named ? "_named" : "_anonymous")
         << (c.active ? "_active" : "_passive");
}

std::string LoginArguments(bool named, const std::string& password = CFtpServerPeer::kPassword) {
    return named ? std::string(" --user ") + CFtpServerPeer::kUser + " --password " + password : "";
}

void ServeFixtures(const CFtpServerPeer& server) {
    server.WriteFile("pub/data.bin", BinaryFixture());
    server.WriteFile("pub/notes.txt", kTextFixture);
}

// Retrieves pub/data.bin whole and from byte 1000 and pub/notes.txt in text mode, and lists pub/.
void ExpectFixtures(const CFtpServerPeer& server, const std::string& arguments) {
    CFtpPeerCheck run;
    ASSERT_TRUE(
        run.Run(std::to_string(server.Port()) + " /pub/data.bin /pub/notes.txt /pub" + arguments))
        << run.Read("error") << server.Output();
    EXPECT_EQ(run.Read("whole"), BinaryFixture());
    EXPECT_EQ(run.Read("rest"), BinaryFixture().substr(1000));
    EXPECT_EQ(run.Read("text"), kTextOnTheWire);
    EXPECT_EQ(run.Read("listing"), "data.bin\nnotes.txt\n");
}

class FtpPeerLoginTest : public ::testing::TestWithParam<SLoginCase> {};

TEST_P(FtpPeerLoginTest, ServesFilesRestartsTextAndListings) {
    const SLoginCase& c = GetParam();
    CFtpServerPeer server(c.server);
    if (!server.IsInstalled())
        TOLLAVEN_MISSING_PEER(server.Name());
    ASSERT_TRUE(server.Start()) << server.GetError();
    ServeFixtures(server);
    ExpectFixtures(server, LoginArguments(c.named) + (c.active ? " --active" : ""));
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpPeerLoginTest,
                         ::testing::Values(SLoginCase{EFtpPeer::kVsftpd, false, false},
                                           SLoginCase{EFtpPeer::kVsftpd, false, true},
                                           SLoginCase{EFtpPeer::kPureFtpd, true, false},
                                           SLoginCase{EFtpPeer::kPureFtpd, true, true},
                                           SLoginCase{EFtpPeer::kProftpd, false, false},
                                           SLoginCase{EFtpPeer::kProftpd, true, true}),
                         ::testing::PrintToStringParamName());

struct SPeerProxyCase {
    const char* name;
    testing::SProxyCase proxy;
};

void PrintTo(const SPeerProxyCase& c, std::ostream* out) {
    *out << c.name;
}

class FtpPeerProxyTest : public ::testing::TestWithParam<SPeerProxyCase> {};

// Control and passive data connections both through the proxy, to ProFTPD as the named user.
TEST_P(FtpPeerProxyTest, CarriesControlAndDataConnections) {
    const testing::SProxyCase& c = GetParam().proxy;
    CFtpServerPeer server(EFtpPeer::kProftpd);
    CProxyPeer proxy(c.peer);
    if (!server.IsInstalled())
        TOLLAVEN_MISSING_PEER(server.Name());
    if (!proxy.IsInstalled())
        TOLLAVEN_MISSING_PEER(proxy.Name());
    ASSERT_TRUE(server.Start()) << server.GetError();
    ASSERT_TRUE(proxy.Start("alice", "secret")) << proxy.GetError();
    ServeFixtures(server);
    ExpectFixtures(server, LoginArguments(true) + " --proxy " + proxy.Url(c.scheme, c.login));
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, FtpPeerProxyTest,
    ::testing::Values(SPeerProxyCase{"DanteSocks4", {EProxyPeer::kDante, "socks4", ""}},
                      SPeerProxyCase{"DanteSocks5", {EProxyPeer::kDante, "socks5", ""}},
                      SPeerProxyCase{"MicrosocksLogin",
                                     {EProxyPeer::kMicrosocks, "socks5", "alice:secret"}},
                      SPeerProxyCase{"TinyproxyConnect", {EProxyPeer::kTinyproxy, "http", ""}},
                      SPeerProxyCase{"SquidConnect", {EProxyPeer::kSquid, "http", ""}}),
    ::testing::PrintToStringParamName());

// squid as an HTTP proxy that fetches ftp:// addresses itself: anonymously from vsftpd, and as
// the named user of ProFTPD with the password only in the Basic authorization, never in the
// address; a wrong password comes back as squid's 401.
TEST(FtpPeerGatewayTest, SquidFetchesFtpAddressesForHttpClients) {
    CProxyPeer squid(EProxyPeer::kSquid);
    if (!squid.IsInstalled())
        TOLLAVEN_MISSING_PEER(squid.Name());
    ASSERT_TRUE(squid.Start()) << squid.GetError();
    struct SCase {
        EFtpPeer server;
        bool named;
        std::string password;
        std::string status;
    };
    const SCase cases[] = {
        {EFtpPeer::kVsftpd, false, "", "200"},
        {EFtpPeer::kProftpd, true, CFtpServerPeer::kPassword, "200"},
        {EFtpPeer::kProftpd, true, "wrong", "401"},
    };
    for (const SCase& c : cases) {
        CFtpServerPeer server(c.server);
        SCOPED_TRACE(std::string(server.Name()) + " " + c.password);
        if (!server.IsInstalled())
            TOLLAVEN_MISSING_PEER(server.Name());
        ASSERT_TRUE(server.Start()) << server.GetError();
        ServeFixtures(server);
        const std::string url = server.Url("/pub/data.bin", c.named ? CFtpServerPeer::kUser : "");
        CFtpPeerCheck gateway;
        ASSERT_TRUE(gateway.Run("--gateway " + std::to_string(squid.Port()) +
                                LoginArguments(c.named, c.password) + " " + url))
            << gateway.Read("error");
        EXPECT_EQ(gateway.Read("status"), c.status);
        if (c.status == "200") {
            EXPECT_EQ(gateway.Read("body"), BinaryFixture());
        }
    }
}

} // namespace
} // namespace tollaven
