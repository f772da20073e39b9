// Connecting through proxies against the scripted proxy: each handshake's request bytes, its
// answers whole and in 1-byte pieces, refusals, answers out of protocol, closes, silence and
// stops, and that the first byte after a handshake is the target's.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "net/socket/connection.h"
#include "net/socket/traffic_observer.h"
#include "platform/kernel/clock.h"
#include "tests/net/support/log_capture.h"
#include "tests/net/support/receive_text.h"
#include "tests/peers/scripted_proxy.h"
#include "tests/peers/scripted_server.h"

namespace tollaven {
namespace {

using testing::CLogCapture;
using testing::CScriptedServer;
using testing::kTargetGreeting;
using testing::ProxyScript;
using testing::ReceiveText;
using testing::Socks4Reply;
using testing::Socks5Choice;
using testing::Socks5LoginStatus;
using testing::Socks5Reply;
using testing::SProxyExchange;

// The port is repeated as text in the expected log lines and the CONNECT request, and as two bytes
// in network order in kPortBytes: 0x10 * 256 + 0xE1 = 4096 + 225 = 4321. Change them together.
constexpr int kTargetPort = 4321;
const std::string kTarget = "127.0.0.1:4321";
// The target 127.0.0.1:4321 as SOCKS requests carry it.
const std::string kPortBytes("\x10\xE1", 2);
// The explicit length matters: without it the string would end at the first zero byte and hold
// 0x7F alone.
const std::string kAddressBytes("\x7F\x00\x00\x01", 4);
// Version 5, command 1 (connect), a reserved zero and address type 1 (IPv4), then address and
// port. That makes 4 + 4 + 2 = 10 bytes, the 10 in the SOCKS5 exchanges below.
const std::string kSocks5Connect = std::string("\x05\x01\x00\x01", 4) + kAddressBytes + kPortBytes;
const std::string kConnectRequest = "CONNECT 127.0.0.1:4321 HTTP/1.0\r\n\r\n";
// Must be defined after kConnectRequest, since globals of one source file are initialized in the
// order they are written.
const size_t kConnectRequestSize = kConnectRequest.size();
// The full stop right after "proxy" keeps this line distinct from the ones Failed builds, which go
// on with " (error: ". Neither text contains the other, so a log search tells a refusal from a
// failed connection.
const std::string kRefused = "E:\tCannot connect to 127.0.0.1:4321 via proxy.\r\n";
const std::string kEstablished = "HTTP/1.1 200 Connection established\r\n\r\n";

std::string Failed(int error) {
    return "E:\tCannot connect to 127.0.0.1:4321 via proxy (error: " + std::to_string(error) +
           ").\r\n";
}

std::string ProxyUrl(const std::string& scheme, const std::string& login, uint16_t port) {
    return scheme + "://" + login + "127.0.0.1:" + std::to_string(port);
}

struct SHandshakeCase {
    const char* name;
    std::string scheme;
    std::string login; // "user:password@" or ""
    // The number in an exchange matches the length of the request it answers, so a change to a
    // request's bytes needs a change here too.
    std::vector<SProxyExchange> exchanges;
    int32_t error;       // 0: the handshake succeeds
    // Left empty, the log is not searched for a message.
    std::string message; // a line the log must hold
    // Holds the bytes of all the client's requests joined together. Written as {} in a case, it is
    // empty and the received bytes are not compared, which differs from expecting "".
    std::optional<std::string> request;
    // What the script sends once the exchanges are over. A case whose last answer already carries
    // the greeting sets this to "", or the greeting would be sent twice.
    std::string afterwards = kTargetGreeting;
};

std::vector<SHandshakeCase> HandshakeCases() {
    // An address without a user name is sent as "noname". The closing zero is added as a char,
    // because a zero inside a literal would be lost. The size is 2 + 2 + 4 + 6 + 1 = 15, and 14
    // with "alice".
    const std::string socks4Anonymous = "\x04\x01" + kPortBytes + kAddressBytes + "noname" + '\0';
    const std::string socks4Alice = "\x04\x01" + kPortBytes + kAddressBytes + "alice" + '\0';
    // Version 5, one method offered, method 0 (no login). With a user name in the address the
    // client offers method 2 instead, even when the password is missing.
    const std::string greetNone("\x05\x01\x00", 3);
    const std::string greetLogin("\x05\x01\x02", 3);
    // The literal is split after \x05 because "a" is a hex digit: "\x05alice" would be read as the
    // byte 0x5A followed by "lice". Version, two length bytes, 5 and 6 characters give 14 bytes.
    const std::string login = "\x01\x05"
                              "alice\x06"
                              "secret";
    const std::string head407 = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                "Proxy-Authenticate: Basic realm=\"proxy\"\r\n\r\n";
    // A valid status line followed by 70000 characters with no blank line, so the head never ends.
    // The client must give up by itself, as the proxy does not close in this case.
    const std::string endless = "HTTP/1.1 200 OK\r\n" + std::string(70000, 'x');
    // Error 10053 also tells the test that the proxy closes after its last answer, so use it just
    // for such cases. The others expect 102 for a refusal, except that a SOCKS5 connect reply's
    // own code is passed on: reply 5 gives error 5.
    return {
        {"Socks4Granted", "socks4", "", {{15, Socks4Reply(90)}}, 0, "", socks4Anonymous},
        {"Socks4SendsTheUserName", "socks4", "alice@", {{14, Socks4Reply(90)}}, 0, "", socks4Alice},
        {"Socks4Rejected", "socks4", "", {{15, Socks4Reply(91)}}, 102, kRefused, socks4Anonymous},
        {"Socks4ClosedEarly", "socks4", "", {{15, std::string(1, '\0')}}, 10053, Failed(10053), {}},
        {"Socks5WithoutLogin",
         "socks5",
         "",
         {{3, Socks5Choice(0)}, {10, Socks5Reply(0)}},
         0,
         "",
         greetNone + kSocks5Connect},
        {"Socks5WithLoginAndANameBound",
         "socks5",
         "alice:secret@",
         {{3, Socks5Choice(2)}, {14, Socks5LoginStatus(0)}, {10, Socks5Reply(0, 3)}},
         0,
         "",
         greetLogin + login + kSocks5Connect},
        {"Socks5IPv6Bound",
         "socks5",
         "",
         {{3, Socks5Choice(0)}, {10, Socks5Reply(0, 4)}},
         0,
         "",
         {}},
        {"Socks5WrongPassword",
         "socks5",
         "alice:secret@",
         {{3, Socks5Choice(2)}, {14, Socks5LoginStatus(1)}},
         102,
         kRefused,
         greetLogin + login},
        {"Socks5NoAcceptableMethod", "socks5", "", {{3, Socks5Choice(0xFF)}}, 102, kRefused, {}},
        // The proxy asks for a login the address does not complete: nothing more is sent.
        {"Socks5LoginWithoutPassword",
         "socks5",
         "alice@",
         {{3, Socks5Choice(2)}},
         102,
         kRefused,
         greetLogin},
        {"Socks5TargetRefused",
         "socks5",
         "",
         {{3, Socks5Choice(0)}, {10, Socks5Reply(5)}},
         5,
         kRefused,
         {}},
        {"Socks5UnknownAddressType",
         "socks5",
         "",
         {{3, Socks5Choice(0)}, {10, Socks5Reply(0, 7)}},
         102,
         kRefused,
         {}},
        {"Socks5NotSocks", "socks5", "", {{3, "HTTP/1.0 400 Bad\r\n\r\n"}}, 102, kRefused, {}},
        {"Socks5ClosedInTheChoice", "socks5", "", {{3, "\x05"}}, 10053, Failed(10053), {}},
        // A connect reply that never comes reads as a refusal.
        {"Socks5ClosedBeforeTheReply",
         "socks5",
         "",
         {{3, Socks5Choice(0)}, {10, ""}},
         10053,
         kRefused,
         {}},
        {"ConnectEstablished",
         "https",
         "",
         {{kConnectRequestSize, kEstablished}},
         0,
         "",
         kConnectRequest},
        {"ConnectWithTheGreetingInTheSameSegment",
         "https",
         "",
         {{kConnectRequestSize, kEstablished + kTargetGreeting}},
         0,
         "",
         kConnectRequest,
         ""},
        {"ConnectNeedsALogin", "https", "", {{kConnectRequestSize, head407}}, 102, kRefused, {}},
        {"ConnectHeadWithoutEnd", "https", "", {{kConnectRequestSize, endless}}, 102, kRefused, {}},
        {"ConnectNotHttp",
         "https",
         "",
         {{kConnectRequestSize, "SSH-2.0-x\r\n\r\n"}},
         102,
         kRefused,
         {}},
        {"ConnectClosedInTheHead",
         "https",
         "",
         {{kConnectRequestSize, "HTTP/1.1 200 Con"}},
         10053,
         Failed(10053),
         {}},
    };
}

// Holds a copy of the case, so the parameters stay valid after the list they were built from is
// gone.
struct SHandshakeVariant {
    SHandshakeCase handshake;
    bool inPieces;
};

// Every case with its answers whole and in 1-byte pieces, but for answers too long to trickle.
std::vector<SHandshakeVariant> HandshakeVariants() {
    std::vector<SHandshakeVariant> variants;
    for (const SHandshakeCase& c : HandshakeCases()) {
        variants.push_back({c, false});
        // Looks at the last answer alone, so a case needs at least one exchange, and a long answer
        // earlier in the list would still be trickled. The endless head, 17 + 70000 = 70017 bytes,
        // is the one case left out.
        if (c.exchanges.back().answer.size() < 1000)
            variants.push_back({c, true});
    }
    return variants;
}

// Names the case in test listings (and so in CTest's names) instead of its bytes.
void PrintTo(const SHandshakeVariant& variant, std::ostream* out) {
    *out << variant.handshake.name << (variant.inPieces ? " in pieces" : " whole");
}

class ProxyHandshakeTest : public ::testing::TestWithParam<SHandshakeVariant> {};

// Runs one variant from start to end: play the script, connect through it, check result, error and
// log, read the greeting through the connection, then compare what the proxy received.
TEST_P(ProxyHandshakeTest, EndsWithItsResultAndTakesNoBytePastTheReply) {
    const SHandshakeCase& c = GetParam().handshake;
    // A proxy that ends the exchange closes right after its last answer.
    const bool closes = c.error == 10053;
    std::vector<testing::SPeerStep> script =
        ProxyScript(c.exchanges, GetParam().inPieces, closes ? "" : c.afterwards);
    // Drops the step that ProxyScript puts after the answers, so this depends on how that function
    // ends its list.
    if (closes)
        script.pop_back();
    CScriptedServer proxy(script);
    CLogCapture log;
    CConnection connection;
    // The time-out also covers the wait for the proxy's answers, so it is long enough for those
    // that arrive byte by byte.
    connection.SetConnectTimeout(20000);
    const bool connected = connection.ConnectThroughProxy(
        "127.0.0.1", kTargetPort, ProxyUrl(c.scheme, c.login, proxy.GetPort()), log);
    EXPECT_EQ(connected, c.error == 0) << log.Text();
    EXPECT_EQ(connection.GetLastError(), c.error);
    if (!c.message.empty()) {
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    }
    // A handshake that read too far would leave the greeting short, and one that stopped too early
    // would put the rest of the reply in front of it. Either way this comparison fails.
    if (connected) {
        EXPECT_EQ(ReceiveText(connection, kTargetGreeting.size()), kTargetGreeting);
    }
    connection.Close();
    // The wait comes before the comparison so that the proxy has finished recording. A SOCKS5
    // handshake with login, for example, must add up to exactly 3 + 14 + 10 = 27 bytes.
    if (c.request) {
        proxy.WaitForScriptEnd(10000);
        EXPECT_EQ(proxy.GetReceived(), *c.request);
    }
    // No login reaches the log.
    EXPECT_FALSE(log.Contains("secret"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProxyHandshakeTest, ::testing::ValuesIn(HandshakeVariants()),
                         [](const auto& info) {
                             // GoogleTest needs unique names made of letters and digits here,
                             // hence suffixes without the spaces that PrintTo uses.
                             return std::string(info.param.handshake.name) +
                                    (info.param.inPieces ? "InPieces" : "Whole");
                         });

TEST(ProxyConnectTest, NoProxyInAnyLetterCaseConnectsDirectly) {
    for (const char* proxy : {"", "no", "NO", "nO"}) {
        // Here the scripted server is the target itself, so its own port is passed instead of
        // kTargetPort.
        CScriptedServer target({testing::Greet(kTargetGreeting), testing::Hold()});
        CConnection connection;
        ASSERT_TRUE(connection.ConnectThroughProxy("127.0.0.1", target.GetPort(), proxy, nullptr))
            << proxy;
        EXPECT_EQ(ReceiveText(connection, kTargetGreeting.size()), kTargetGreeting) << proxy;
    }
}

// An http:// or ftp:// proxy is only connected to: the session speaks to it.
TEST(ProxyConnectTest, PlainProxiesAreOnlyConnectedTo) {
    for (const char* scheme : {"http", "ftp"}) {
        CScriptedServer proxy({testing::Hold()});
        CConnection connection;
        ASSERT_TRUE(connection.ConnectThroughProxy("127.0.0.1", kTargetPort,
                                                   ProxyUrl(scheme, "", proxy.GetPort()), nullptr));
        connection.Close();
        proxy.WaitForScriptEnd(10000);
        EXPECT_EQ(proxy.GetReceived(), "") << scheme;
    }
}

TEST(ProxyConnectTest, AddressesThatCannotServeConnectNowhere) {
    struct SCase {
        std::string host;
        std::string proxy;
        int32_t error;
        std::string message;
    };
    // The first four addresses fail on the proxy URL, with 102. The last two have a usable proxy
    // URL but a target name that cannot be resolved, which gives 1008 before the proxy is
    // contacted.
    const SCase cases[] = {
        {"127.0.0.1", "http://", 102, "E:\tIncorrect parameter \"proxy url\".\r\n"},
        {"127.0.0.1", "socks5://user:secret@", 102, "E:\tIncorrect parameter \"proxy url\".\r\n"},
        {"127.0.0.1", "mailto:user@127.0.0.1", 102, "E:\tIncorrect parameter \"proxy type\".\r\n"},
        {"127.0.0.1", "ftps://127.0.0.1", 102, "E:\tIncorrect parameter \"proxy type\".\r\n"},
        {"bad host!", "socks4://127.0.0.1:1", 1008,
         "E:\tCannot find server or DNS Error, host name: \"bad host!\".\r\n"},
        {"bad host!", "socks5://127.0.0.1:1", 1008,
         "E:\tCannot find server or DNS Error, host name: \"bad host!\".\r\n"},
    };
    for (const SCase& c : cases) {
        CLogCapture log;
        CConnection connection;
        EXPECT_FALSE(connection.ConnectThroughProxy(c.host, kTargetPort, c.proxy, log));
        EXPECT_EQ(connection.GetLastError(), c.error) << c.proxy;
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        // The log names the address when a connection is begun, so the missing line shows that the
        // failure came earlier.
        EXPECT_FALSE(log.Contains("Connecting")) << log.Text();
        EXPECT_FALSE(log.Contains("secret")) << log.Text();
        EXPECT_FALSE(connection.IsOpen());
    }
}

TEST(ProxyConnectTest, AnHttpsProxyWithoutPortIsSoughtOn443) {
    CLogCapture log;
    CConnection connection;
    // The result is ignored on purpose: whether something listens on port 443 depends on the
    // machine. The logged address is enough to show the default port.
    connection.ConnectThroughProxy("127.0.0.1", kTargetPort, "https://127.0.0.1", log);
    EXPECT_TRUE(log.Contains("S:\tConnecting to 127.0.0.1:443...\r\n")) << log.Text();
}

TEST(ProxyConnectTest, ASocks5LoginThatDoesNotFitIsRefusedBeforeAnythingIsSent) {
    // SOCKS5 gives the length of the name and of the password in one byte each, so 255 is the
    // limit and 256 is the first length that does not fit. The loop tries a long name, then a long
    // password.
    const std::string longText(256, 'a');
    for (const std::string& login : {longText + ":secret@", "alice:" + longText + "@"}) {
        CScriptedServer proxy({testing::Hold()});
        CLogCapture log;
        CConnection connection;
        EXPECT_FALSE(connection.ConnectThroughProxy(
            "127.0.0.1", kTargetPort, ProxyUrl("socks5", login, proxy.GetPort()), log));
        EXPECT_EQ(connection.GetLastError(), 102);
        EXPECT_TRUE(log.Contains(kRefused)) << log.Text();
        connection.Close();
        proxy.WaitForScriptEnd(10000);
        // Not even the 3-byte greeting may go out, so the lengths have to be checked before the
        // first request.
        EXPECT_EQ(proxy.GetReceived(), "");
    }
}

TEST(ProxyConnectTest, AProxyThatNeverAnswersTimesOut) {
    for (const char* scheme : {"socks4", "socks5", "https"}) {
        CScriptedServer proxy({testing::Hold()});
        CLogCapture log;
        CConnection connection;
        connection.SetConnectTimeout(300);
        const int64_t start = GetMillisecondsSinceStart();
        EXPECT_FALSE(connection.ConnectThroughProxy("127.0.0.1", kTargetPort,
                                                    ProxyUrl(scheme, "", proxy.GetPort()), log));
        // The bound is a little under the 300 ms time-out to allow for clock and timer rounding.
        // There is no upper bound, so a slow machine does not fail the test.
        EXPECT_GE(GetMillisecondsSinceStart() - start, 250) << scheme;
        EXPECT_EQ(connection.GetLastError(), 110) << scheme;
        EXPECT_TRUE(log.Contains(Failed(110))) << log.Text();
    }
}

TEST(ProxyConnectTest, AStopEndsAWaitingHandshakeAtOnce) {
    CScriptedServer proxy({testing::Hold()});
    CConnection connection;
    // Twice the 30000 ms allowed below, so a handshake that ended by time-out instead of by the
    // stop would fail the test.
    connection.SetConnectTimeout(60000);
    // Uses the connection by reference and must be joined before the test returns. The check
    // before the join is an EXPECT for that reason: a failed ASSERT would leave the function with
    // the thread still joinable, which ends the program.
    std::thread stopper([&] {
        // Gives the main thread time to connect and start waiting for the proxy's answer, so that
        // the close meets a handshake in progress.
        SleepMilliseconds(200);
        connection.Close();
    });
    const int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(connection.ConnectThroughProxy("127.0.0.1", kTargetPort,
                                                ProxyUrl("https", "", proxy.GetPort()), nullptr));
    stopper.join();
    EXPECT_LT(GetMillisecondsSinceStart() - start, 30000);
    EXPECT_NE(connection.GetLastError(), 0);
}

// Adds up the raw byte counts and ignores the other two notifications, which the test does not
// need.
class CCountingObserver : public ITrafficObserver {
public:
    void OnRawReceived(int32_t count, int64_t) override { received += count; }
    void OnRawSent(int32_t count, int64_t) override { sent += count; }
    void OnReceived(int32_t, int64_t) override {}
    void OnSent(int32_t, int64_t) override {}
    int64_t received = 0;
    int64_t sent = 0;
};

// Handshake bytes are not the transfer's traffic; the observer and the time-out are the
// caller's again once the handshake is done.
TEST(ProxyConnectTest, AHandshakeCountsNoTrafficAndKeepsTheCallersSettings) {
    CScriptedServer proxy(ProxyScript({{3, Socks5Choice(0)}, {10, Socks5Reply(0)}}, false));
    // Declared before the connection, so it is destroyed after it and the pointer handed over
    // stays valid for the connection's whole life.
    CCountingObserver observer;
    CConnection connection;
    connection.SetTrafficObserver(&observer);
    connection.SetTimeout(12345);
    ASSERT_TRUE(connection.ConnectThroughProxy("127.0.0.1", kTargetPort,
                                               ProxyUrl("socks5", "", proxy.GetPort()), nullptr));
    EXPECT_EQ(observer.received + observer.sent, 0);
    EXPECT_EQ(connection.GetTrafficObserver(), &observer);
    EXPECT_EQ(connection.GetTimeout(), 12345);
    EXPECT_EQ(ReceiveText(connection, kTargetGreeting.size()), kTargetGreeting);
    // The count starts with the first byte after the handshake: the 2-byte choice and the connect
    // reply must not be in it, while the greeting must be counted in full.
    EXPECT_EQ(observer.received, static_cast<int64_t>(kTargetGreeting.size()));
}

TEST(ProxyConnectTest, ConnectToAddressNamesTheDottedAddress) {
    CScriptedServer proxy(ProxyScript({{kConnectRequestSize, kEstablished}}, false));
    CConnection connection;
    ASSERT_TRUE(connection.ConnectToAddress(testing::LoopbackAddress(), kTargetPort,
                                            ProxyUrl("https", "", proxy.GetPort()), nullptr));
    connection.Close();
    proxy.WaitForScriptEnd(10000);
    EXPECT_EQ(proxy.GetReceived(), kConnectRequest);
}

} // namespace
} // namespace tollaven
