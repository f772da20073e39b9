// Whole FTP transfers through the transfer manager, its tasks, the session pool and the FTP
// session, against pyftpdlib on loopback: plain, and with handler variants for what no real
// server sends on its own.

#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/url/link_type.h"
#include "net/auth/password_store.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/session/request_broker.h"
#include "net/transfer/session_pool.h"
#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_task.h"
#include "platform/kernel/date_time.h"
#include "platform/net/socket_error.h"
#include "tests/net/support/login_answerer.h"
#include "tests/net/support/transfer_test_support.h"
#include "tests/peers/proxy_peers.h"
#include "tests/peers/pyftpd_peer.h"
#include "tests/support/wait_until.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CLoginAnswerer;
using testing::CPyftpdPeer;
using testing::CTaskPtr;
using testing::kTransferWaitMs;
using testing::RandomBytes;
using testing::ReadFile;
using testing::Sha256Of;
using testing::SLoginAnswer;

constexpr const char* kTimeFormat = "%m/%d/%Y %H:%M:%S";
// RFC 2289 Appendix C: pass phrase "This is a test.", seed "TeSt", sequence 99.
constexpr const char* kPassPhrase = "This is a test.";
constexpr const char* kMd4Answer = "NOTE OUT IBIS SINK NAVE MODE";
constexpr const char* kMd5Answer = "BAIL TUFT BITS GANG CHEF THY";

// Lines of `text` in order, each one found after the one before.
bool HasLinesInOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        at = text.find(line + "\n", at);
        if (at == std::string::npos)
            return false;
        at += line.size();
    }
    return true;
}

// The user who sees a login question and never answers it.
class CSilentUser : public IRequestOwner {
public:
    CSilentUser() { GetRequestBroker()->SetCallback(this); }
    ~CSilentUser() override { GetRequestBroker()->SetCallback(nullptr); }
    bool NotifyRequestsChanged() override { return true; }
};

class TransferFtpTest : public testing::CEngineTest {
protected:
    TransferFtpTest() : CEngineTest("tollaven_ftp") {}
    void Configure() override {
        SetSetting(kSettingConnectionRetries, 0);
        SetSetting(kSettingTransferRetries, 0);
        SetSetting(kSettingConnectionTimeout, 30);
    }
    void TearDown() override {
        CEngineTest::TearDown();
        GetPasswordStore()->RemoveAll();
    }

    // Starts the peer; false (the caller reports the missing peer) when pyftpdlib is missing.
    bool StartPeer(const std::string& mode = "plain", const std::vector<std::string>& args = {}) {
        if (!CPyftpdPeer::IsInstalled())
            return false;
        EXPECT_TRUE(m_peer.Start(mode, args)) << m_peer.Output();
        return true;
    }
    CRemoteResource LastRequest() {
        CRemoteResource request;
        m_last->GetRequest(request);
        return request;
    }
    std::string Served(const std::string& name) { return Sha256Of(m_peer.Root() + "/" + name); }

    CPyftpdPeer m_peer;
};

// Every data connection type moves the same bytes: a binary file, a text file in ASCII mode, a
// resumed file, a folder listing, and the facts of a file and of a folder.
TEST_F(TransferFtpTest, RetrievesResumesListsAndReadsFactsInEveryDataConnectionMode) {
    if (!StartPeer())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    const std::string binary = RandomBytes(3 * 1000 * 1000 + 5, 7);
    m_peer.WriteFile("pub/big.bin", binary);
    m_peer.WriteFile("pub/notes.txt", "first line\nsecond line\n");
    // MDTM gives UTC; the request holds local time.
    const std::string big = m_peer.Root() + "/pub/big.bin";
    const timeval stamps[2] = {{1074162600, 0}, {1074162600, 0}}; // 2004-01-15 10:30:00 UTC
    ASSERT_EQ(::utimes(big.c_str(), stamps), 0);
    const std::string modified =
        CDateTime::FromParts(2004, 1, 15, 10, 30, 0).UtcToLocal().Format(kTimeFormat);

    for (int type : {0, 1, 2}) {
        SCOPED_TRACE("data connection type " + std::to_string(type));
        SetSetting(kSettingFtpDataConnectionType, type);
        const fs::path folder = m_folder / std::to_string(type);

        ASSERT_EQ(Download(m_peer.Url("/pub/big.bin"), folder / "big.bin"), kResultOk) << LastLog();
        EXPECT_EQ(Sha256Of(folder / "big.bin"), Served("pub/big.bin"));
        // PORT names our side; PASV sends RETR before or after the data connection opens.
        const std::string log = LastLog();
        const size_t retr = log.find(">:\tRETR /pub/big.bin");
        const size_t opened = log.find("PASV - data connection established.");
        if (type == 0) {
            EXPECT_NE(log.find(">:\tPORT 127,0,0,1,"), std::string::npos) << log;
        } else {
            ASSERT_NE(opened, std::string::npos) << log;
            EXPECT_EQ(retr < opened, type == 1) << log;
        }

        CRemoteResource text = MakeRequest(m_peer.Url("/pub/notes.txt"), folder / "notes.txt");
        text.SetInt(kPropTextMode, 1);
        ASSERT_EQ(Run(text), kResultOk) << LastLog();
        // ASCII mode puts CR LF at the line ends on the way.
        EXPECT_EQ(ReadFile(folder / "notes.txt"), "first line\r\nsecond line\r\n");

        const fs::path resumed = folder / "resumed.bin";
        std::ofstream(resumed, std::ios::binary) << binary.substr(0, 1000);
        ASSERT_EQ(Download(m_peer.Url("/pub/big.bin"), resumed, 1 << kTaskFlagResume), kResultOk)
            << LastLog();
        EXPECT_EQ(Sha256Of(resumed), Served("pub/big.bin"));
        EXPECT_NE(LastLog().find("REST 1000"), std::string::npos) << LastLog();

        ASSERT_EQ(Download(m_peer.Url("/pub/"), folder / "listing.txt"), kResultOk) << LastLog();
        const std::string listing = ReadFile(folder / "listing.txt");
        EXPECT_NE(listing.find(" big.bin\r\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find(" notes.txt\r\n"), std::string::npos) << listing;

        ASSERT_EQ(
            Run(MakeRequest(m_peer.Url("/pub/big.bin"), folder / "facts.bin", kTaskKindFileInfo)),
            kResultOk)
            << LastLog();
        CRemoteResource facts = LastRequest();
        EXPECT_EQ(facts.GetInt64Or(kPropRemoteSize, -2), static_cast<int64_t>(binary.size()));
        EXPECT_EQ(facts.GetIntValue(kPropSizeKnown), 1);
        EXPECT_EQ(facts.GetTextValue(kPropRemoteTime), modified);
        EXPECT_NE(facts.GetIntValue(kPropLinkType), kLinkTypeFtpList);

        ASSERT_EQ(Run(MakeRequest(m_peer.Url("/pub"), folder / "pub", kTaskKindFileInfo)),
                  kResultOk)
            << LastLog();
        facts = LastRequest();
        EXPECT_EQ(facts.GetIntValue(kPropLinkType), kLinkTypeFtpList);
        EXPECT_EQ(facts.GetInt64Or(kPropRemoteSize, -2), -1);
        EXPECT_FALSE(facts.Has(kPropRemoteTime));
    }
}

// Each login ends with its result, and a one-time-password challenge is answered with the
// RFC 2289 answer, whatever the letter case of its words; S/KEY is MD4.
TEST_F(TransferFtpTest, LoginOutcomes) {
    if (!CPyftpdPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    struct SCase {
        const char* name;
        std::vector<std::string> mode;
        const char* login;          // in the address
        const char* storedPassword; // for "alice", or null
        std::vector<SLoginAnswer> answers;
        int32_t result;
        const char* passLine; // the PASS line the server must have received, or null
    };
    const SLoginAnswer alice{false, "alice", "secret"};
    const SCase cases[] = {
        {"anonymous", {"plain"}, "", nullptr, {}, kResultOk, "PASS plomb@"},
        {"given", {"plain"}, "alice:secret", nullptr, {}, kResultOk, "PASS secret"},
        {"stored", {"plain"}, "alice", "secret", {}, kResultOk, "PASS secret"},
        {"asked", {"plain"}, "$", nullptr, {alice}, kResultOk, "PASS secret"},
        {"wrong then asked", {"plain"}, "alice:wrong", nullptr, {alice}, kResultOk, "PASS secret"},
        {"asked and cancelled", {"plain"}, "$", nullptr, {}, kResultStopped, nullptr},
        {"otp-md5",
         {"challenge", "Response to otp-md5 99 TeSt ext required for alice.", kMd5Answer},
         "alice",
         kPassPhrase,
         {},
         kResultOk,
         kMd5Answer},
        {"otp-md4",
         {"challenge", "Response to otp-md4 99 TeSt ext required for alice.", kMd4Answer},
         "alice",
         kPassPhrase,
         {},
         kResultOk,
         kMd4Answer},
        {"s/key is MD4",
         {"challenge", "s/key 99 TeSt", kMd4Answer},
         "alice",
         kPassPhrase,
         {},
         kResultOk,
         kMd4Answer},
        {"capitals",
         {"challenge", "Response to OTP-MD5 99 TeSt ext required for alice.", kMd5Answer},
         "alice",
         kPassPhrase,
         {},
         kResultOk,
         kMd5Answer},
        {"unreadable challenge",
         {"challenge", "Response to otp-md5 TeSt required.", kMd5Answer},
         "alice",
         kPassPhrase,
         {},
         kResultFtpLoginNotSupported,
         nullptr},
        {"421 greeting", {"greeting-421"}, "", nullptr, {}, kResultFtp4xx, nullptr},
        // The first attempt, then ten more after asking: the eleventh 530 ends the login.
        {"530 to every PASS",
         {"refuse-pass"},
         "alice:secret",
         nullptr,
         std::vector<SLoginAnswer>(10, alice),
         kResultFtp5xx,
         nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPyftpdPeer peer;
        ASSERT_TRUE(peer.Start(c.mode[0], {c.mode.begin() + 1, c.mode.end()})) << peer.Output();
        GetPasswordStore()->RemoveAll();
        if (c.storedPassword != nullptr) {
            CRemoteResource account;
            ASSERT_TRUE(account.SetUrl(peer.Url("/", "alice")));
            GetPasswordStore()->SetPassword(account.GetUrlNoPassword(), c.storedPassword);
        }
        peer.WriteFile("file.bin", "0123456789");
        CLoginAnswerer answerer(c.answers);
        const int32_t result = Download(peer.Url("/file.bin", c.login), m_folder / c.name);
        EXPECT_EQ(result, c.result) << LastLog() << peer.Commands();
        if (c.passLine != nullptr) {
            EXPECT_NE(peer.Commands().find(std::string(c.passLine) + "\n"), std::string::npos)
                << peer.Commands();
        }
        if (c.result == kResultFtp5xx) {
            EXPECT_EQ(answerer.GetQuestions().size(), 10u);
        }
        // A pass phrase never goes out in clear after a challenge.
        EXPECT_EQ(peer.Commands().find(std::string("PASS ") + kPassPhrase), std::string::npos);
        EXPECT_EQ(LastLog().find("PASS secret"), std::string::npos) << LastLog();
        CRemoteResource request = LastRequest();
        // The built-in anonymous login is not written into the request.
        if (std::string_view(c.login).empty()) {
            EXPECT_EQ(request.GetUser(), "");
        }
        GetSessionPool()->CloseSessions(0);
    }
}

// "TYPE I" goes once per connection; "REST 0" only after a restart at another offset, never
// before LIST; SIZE always in binary mode.
TEST_F(TransferFtpTest, TypeAndRestartStateFollowTheConnection) {
    if (!StartPeer())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    const std::string data = RandomBytes(5000, 3);
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"})
        m_peer.WriteFile(std::string("pub/") + name, data);
    struct SStep {
        const char* path;
        bool resume;                    // from 1000 bytes
        std::vector<std::string> sent;  // in order, among the commands of the step
        std::vector<std::string> never; // not among them
    };
    const SStep steps[] = {
        {"/pub/a.bin", false, {"TYPE I", "SIZE /pub/a.bin", "PASV", "RETR /pub/a.bin"}, {"REST 0"}},
        {"/pub/b.bin", false, {"PASV", "RETR /pub/b.bin"}, {"TYPE I", "REST 0"}},
        {"/pub/c.bin", true, {"REST 1000", "RETR /pub/c.bin"}, {"TYPE I"}},
        {"/pub/", false, {"TYPE A", "LIST"}, {"REST 0"}},
        {"/pub/d.bin", false, {"TYPE I", "REST 0", "RETR /pub/d.bin"}, {}},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.path);
        const size_t before = m_peer.Commands().size();
        const fs::path local = m_folder / (std::string(step.path).substr(5) + "local");
        if (step.resume)
            std::ofstream(local, std::ios::binary) << data.substr(0, 1000);
        ASSERT_EQ(Download(m_peer.Url(step.path), local, step.resume ? 1 << kTaskFlagResume : 0),
                  kResultOk)
            << LastLog();
        const std::string sent = m_peer.Commands().substr(before);
        EXPECT_TRUE(HasLinesInOrder(sent, step.sent)) << sent;
        for (const std::string& line : step.never)
            EXPECT_EQ(sent.find(line + "\n"), std::string::npos) << sent;
        if (std::string_view(step.path).ends_with(".bin")) {
            EXPECT_EQ(ReadFile(local), data);
        }
    }
    // All on the one kept connection.
    const std::string all = m_peer.Commands();
    EXPECT_EQ(all.find("USER"), all.rfind("USER")) << all;
}

// What a misbehaving server does ends in a result of its own, and the bytes that arrived stay.
TEST_F(TransferFtpTest, ServerFaultsEndWithTheirResults) {
    if (!CPyftpdPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    struct SCase {
        std::vector<std::string> mode;
        int dataConnectionType;
        const char* path;
        int32_t result;
        const char* logged; // a text the task's log must hold, or null
    };
    const SCase cases[] = {
        // The file holds 5 bytes.
        {{"reply", "SIZE", "213 10"},
         1,
         "/file.bin",
         kResultDataConnectionClosed,
         "bytes expected 10, received 5."},
        {{"abort-after-data"}, 1, "/file.bin", kResultFtp4xx, nullptr},
        // The whole file came: only the kept connection is lost.
        {{"no-final-reply"}, 1, "/file.bin", kResultOk, "Timeout on: \"FTP reply read\"."},
        {{"foreign-pasv"}, 1, "/file.bin", kResultOk, "PASV address 10.11.12.13 ignored"},
        {{"foreign-pasv"}, 2, "/file.bin", kResultOk, "PASV address 10.11.12.13 ignored"},
        {{"never-connect"}, 0, "/file.bin", kSocketErrorTimedOut, nullptr},
        // The 550 that came with the refused data connection is the outcome, not the refusal.
        {{"refuse-data"}, 1, "/file.bin", kResultFtp5xx, "550 Not now."},
        {{"plain"}, 1, "/missing.bin", kResultRemoteNotFound, nullptr},
    };
    SetSetting(kSettingConnectionTimeout, 3);
    for (const SCase& c : cases) {
        const std::string name = c.mode[0] + std::to_string(c.dataConnectionType);
        SCOPED_TRACE(name);
        CPyftpdPeer peer;
        ASSERT_TRUE(peer.Start(c.mode[0], {c.mode.begin() + 1, c.mode.end()})) << peer.Output();
        peer.WriteFile("file.bin", "01234");
        SetSetting(kSettingFtpDataConnectionType, c.dataConnectionType);
        const fs::path local = m_folder / name;
        EXPECT_EQ(Download(peer.Url(c.path), local), c.result) << LastLog();
        if (c.logged != nullptr) {
            EXPECT_NE(LastLog().find(c.logged), std::string::npos) << LastLog();
        }
        if (c.result == kResultOk || c.result == kResultDataConnectionClosed ||
            c.result == kResultFtp4xx) {
            EXPECT_EQ(ReadFile(local), "01234");
        }
        GetSessionPool()->CloseSessions(0);
    }
}

// A file that grew after its SIZE reply is read to the end of its data connection and kept
// whole.
TEST_F(TransferFtpTest, AFileLargerThanItsSizeComesWhole) {
    if (!StartPeer("reply", {"SIZE", "213 1000"}))
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    const std::string data = RandomBytes(3 * 1000 * 1000, 11);
    m_peer.WriteFile("grown.bin", data);
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE("data connection type " + std::to_string(type));
        SetSetting(kSettingFtpDataConnectionType, type);
        const fs::path local = m_folder / ("grown" + std::to_string(type));
        ASSERT_EQ(Download(m_peer.Url("/grown.bin"), local), kResultOk) << LastLog();
        EXPECT_EQ(Sha256Of(local), Served("grown.bin"));
    }
}

// A 4xx to PASV or to the retrieval while resuming says "not now", as it does without an
// offset: the task ends with it and keeps the bytes it has, even where it would start a file
// over whose resume the server refused.
TEST_F(TransferFtpTest, ATransientRefusalWhileResumingKeepsThePartialFile) {
    if (!CPyftpdPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    const struct {
        const char* command;
        const char* reply;
        int dataConnectionType;
    } cases[] = {
        {"PASV", "421 Service not available, closing control connection.", 1},
        {"PASV", "421 Service not available, closing control connection.", 2},
        {"RETR", "450 File busy.", 0},
        {"RETR", "450 File busy.", 1},
        {"RETR", "450 File busy.", 2},
    };
    SetSetting(kSettingTransferRetries, 1);
    for (const auto& c : cases) {
        const std::string name = c.command + std::to_string(c.dataConnectionType);
        SCOPED_TRACE(name);
        CPyftpdPeer peer;
        ASSERT_TRUE(peer.Start("reply", {c.command, c.reply})) << peer.Output();
        peer.WriteFile("file.bin", "0123456789");
        SetSetting(kSettingFtpDataConnectionType, c.dataConnectionType);
        const fs::path local = m_folder / name;
        std::ofstream(local, std::ios::binary) << "01234";
        EXPECT_EQ(Download(peer.Url("/file.bin"), local,
                           (1 << kTaskFlagResume) | (1 << kTaskFlagRestart)),
                  kResultFtp4xx)
            << LastLog();
        EXPECT_EQ(ReadFile(local), "01234");
        GetSessionPool()->CloseSessions(0);
    }
}

// Facts from SIZE and MDTM replies that real servers rarely send: MDTM is UTC with or without
// a fraction; anything else leaves the time out and says why.
TEST_F(TransferFtpTest, FactsFromOddReplies) {
    if (!CPyftpdPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    const std::string modified =
        CDateTime::FromParts(2004, 1, 15, 10, 30, 0).UtcToLocal().Format(kTimeFormat);
    const struct {
        const char* command;
        const char* reply;
        int64_t size;
        const char* time; // null: no time
        const char* lastAnswer;
    } cases[] = {
        {"MDTM", "213 20040115103000.123", 5, "", ""},
        {"MDTM", "213 200401151030", 5, nullptr, "Cannot parse: 200401151030"},
        {"MDTM", "550 Not here.", 5, nullptr, "550 Not here."},
        {"SIZE", "213 ", -1, "", ""},
        {"SIZE", "213 12 bytes", -1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        CPyftpdPeer peer;
        ASSERT_TRUE(peer.Start("reply", {c.command, c.reply})) << peer.Output();
        peer.WriteFile("file.bin", "01234");
        const std::string path = peer.Root() + "/file.bin";
        const timeval stamps[2] = {{1074162600, 0}, {1074162600, 0}};
        ASSERT_EQ(::utimes(path.c_str(), stamps), 0);
        ASSERT_EQ(Run(MakeRequest(peer.Url("/file.bin"), m_folder / "facts", kTaskKindFileInfo)),
                  kResultOk)
            << LastLog();
        const CRemoteResource facts = LastRequest();
        EXPECT_EQ(facts.GetInt64Or(kPropRemoteSize, -2), c.size);
        EXPECT_EQ(facts.GetIntValue(kPropSizeKnown), 1);
        if (c.time == nullptr) {
            EXPECT_FALSE(facts.Has(kPropRemoteTime));
            EXPECT_EQ(facts.GetTextValue(kPropLastAnswer), c.lastAnswer);
        } else {
            EXPECT_EQ(facts.GetTextValue(kPropRemoteTime), modified);
        }
        GetSessionPool()->CloseSessions(0);
    }
}

// A stop ends at once whatever the session waits for: the server's data connection, data, or
// the user's answer to a login question.
TEST_F(TransferFtpTest, AStopEndsEveryWaitAtOnce) {
    if (!CPyftpdPeer::IsInstalled())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    struct SCase {
        const char* mode;
        int dataConnectionType;
        const char* login;
        const char* waitingFor; // in the task's log once the wait has begun
    };
    const SCase cases[] = {
        {"never-connect", 0, "", "RETR /file.bin"},
        {"slow-data", 1, "", "PASV - data connection established."},
        {"plain", 1, "$", "Need user/pass - prompting..."},
    };
    SetSetting(kSettingConnectionTimeout, 120);
    CSilentUser user;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CPyftpdPeer peer;
        ASSERT_TRUE(peer.Start(c.mode)) << peer.Output();
        peer.WriteFile("file.bin", RandomBytes(1000 * 1000, 5));
        SetSetting(kSettingFtpDataConnectionType, c.dataConnectionType);
        CTaskPtr task = Queue(MakeRequest(peer.Url("/file.bin", c.login), m_folder / c.mode));
        ASSERT_TRUE(testing::WaitUntil(
            [&] { return LogOf(task.get()).find(c.waitingFor) != std::string::npos; },
            kTransferWaitMs))
            << LogOf(task.get());
        // Long enough for the wait to have started; far below the time-out.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto stopped = std::chrono::steady_clock::now();
        task->Stop();
        m_manager->Wake();
        EXPECT_EQ(Finish(task.get()), kResultStopped);
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(20));
        GetSessionPool()->CloseSessions(0);
    }
}

// The server closes an idle kept connection with a 421: the next transfer finds it dead and
// logs in anew.
TEST_F(TransferFtpTest, AnIdleSessionClosedByTheServerLogsInAnew) {
    if (!StartPeer("idle", {"1"}))
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    m_peer.WriteFile("a.bin", "first");
    m_peer.WriteFile("b.bin", "second");
    ASSERT_EQ(Download(m_peer.Url("/a.bin"), m_folder / "a.bin"), kResultOk) << LastLog();
    ASSERT_TRUE(testing::WaitUntil(
        [&] { return m_peer.Output().find("Control connection timed out") != std::string::npos; },
        kTransferWaitMs));
    ASSERT_EQ(Download(m_peer.Url("/b.bin"), m_folder / "b.bin"), kResultOk) << LastLog();
    EXPECT_EQ(ReadFile(m_folder / "b.bin"), "second");
    const std::string commands = m_peer.Commands();
    EXPECT_TRUE(HasLinesInOrder(commands,
                                {"USER anonymous", "RETR /a.bin", "USER anonymous", "RETR /b.bin"}))
        << commands;
}

// Control and passive data connections both go through SOCKS4, SOCKS5 (with a login) and CONNECT
// proxies; an ftp:// proxy is refused, since nothing says how to name the server to it.
TEST_F(TransferFtpTest, ControlAndDataGoThroughTunnellingProxies) {
    if (!StartPeer())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    m_peer.WriteFile("proxied.bin", RandomBytes(1000 * 1000 + 3, 9));
    using testing::CProxyPeer;
    using testing::EProxyPeer;
    const testing::SProxyCase cases[] = {
        {EProxyPeer::kDante, "socks4", ""},
        {EProxyPeer::kDante, "socks5", ""},
        {EProxyPeer::kMicrosocks, "socks5", "alice:secret"},
        // The proxy address names its user alone: the password comes from the store.
        {EProxyPeer::kMicrosocks, "socks5", "alice"},
        {EProxyPeer::kTinyproxy, "https", ""},
    };
    SetSetting(kSettingProxyFtpEnabled, 1);
    for (const testing::SProxyCase& c : cases) {
        CProxyPeer proxy(c.peer);
        SCOPED_TRACE(std::string(proxy.Name()) + " " + c.scheme);
        if (!proxy.IsInstalled())
            TOLLAVEN_MISSING_PEER(proxy.Name());
        ASSERT_TRUE(proxy.Start("alice", "secret")) << proxy.GetError();
        const std::string proxyUrl = proxy.Url(c.scheme, c.login);
        if (std::string_view(c.login) == "alice")
            GetPasswordStore()->SetPassword(proxyUrl, "secret");
        GetSettingsStore()->SetText(kSettingProxyFtp, proxyUrl);
        const std::string proxyPort = std::to_string(proxy.Port());
        for (int type : {1, 2}) {
            SetSetting(kSettingFtpDataConnectionType, type);
            const fs::path local =
                m_folder / proxy.Name() / (c.scheme + std::string(c.login)) / std::to_string(type);
            ASSERT_EQ(Download(m_peer.Url("/proxied.bin"), local), kResultOk) << LastLog();
            EXPECT_EQ(Sha256Of(local), Served("proxied.bin"));
            // The data connection goes to the proxy, as the control connection did.
            const std::string log = LastLog();
            const std::string data = log.substr(log.rfind("Entering passive mode"));
            EXPECT_NE(data.find("Connecting to 127.0.0.1:" + proxyPort + "..."), std::string::npos)
                << log;
        }
        GetSessionPool()->CloseSessions(0);
    }

    GetSettingsStore()->SetText(kSettingProxyFtp, "ftp://127.0.0.1:1");
    EXPECT_EQ(Download(m_peer.Url("/proxied.bin"), m_folder / "ftp-proxy.bin"),
              kResultNotSupported);
    EXPECT_NE(LastLog().find("Protocol or operation is not supported or implemented: \"ftp:// "
                             "proxy\"."),
              std::string::npos)
        << LastLog();
}

// Replies no server of the matrix sends: each ends the transfer with a result of its own, never
// with a hang or a wait for more.
TEST_F(TransferFtpTest, ScriptedRepliesEndWithTheirResults) {
    using testing::CloseConnection;
    using testing::CScriptedServer;
    using testing::Greet;
    using testing::Hold;
    std::string endless;
    while (endless.size() <= 70000)
        endless += "220-Welcome, and more welcome.\r\n";
    const std::string login = "220 ready\r\n";
    const struct {
        const char* name;
        std::vector<testing::SPeerStep> script;
        int32_t result;
        const char* logged;
    } cases[] = {
        {"endless greeting", {Greet(endless), Hold()}, kResultProtocolError, "reply too long"},
        {"greeting of class 1",
         {Greet("120 Ready in 5 minutes.\r\n"), Hold()},
         kResultFtpError,
         nullptr},
        {"closed at once",
         {CloseConnection()},
         kResultControlConnectionClosed,
         "Connection closed by server."},
        {"no code",
         {Greet("hello\r\n530 no\r\n"), Hold()},
         kResultFtp5xx,
         "3 digit number expected at the beginning of the server reply."},
        {"USER refused",
         {Greet(login), testing::Expect(16), Greet("421 Too many users.\r\n"), Hold()},
         kResultFtp4xx,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedServer server(c.script);
        const std::string url = "ftp://127.0.0.1:" + std::to_string(server.GetPort()) + "/a.bin";
        EXPECT_EQ(Download(url, m_folder / c.name), c.result) << LastLog();
        if (c.logged != nullptr) {
            EXPECT_NE(LastLog().find(c.logged), std::string::npos) << LastLog();
        }
        GetSessionPool()->CloseSessions(0);
    }
}

// A reply dripped a byte at a time, each byte well within the time-out, must still arrive whole
// within it: the drip lasts half a minute, and the transfer ends at the one-second time-out long
// before, for the greeting as for the reply to a command.
TEST_F(TransferFtpTest, ADrippedReplyEndsAtTheTimeout) {
    using testing::CloseConnection;
    using testing::CScriptedServer;
    using testing::Greet;
    using testing::Trickle;
    SetSetting(kSettingConnectionTimeout, 1);
    const std::string drip(300, 'a');
    const struct {
        const char* name;
        std::vector<testing::SPeerStep> script;
    } cases[] = {
        {"greeting", {Trickle("220-" + drip, 100), CloseConnection()}},
        {"reply to USER",
         {Greet("220 ready\r\n"), testing::Expect(16), Trickle("331 " + drip, 100),
          CloseConnection()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedServer server(c.script);
        const std::string url = "ftp://127.0.0.1:" + std::to_string(server.GetPort()) + "/a.bin";
        EXPECT_EQ(Download(url, m_folder / c.name), kResultTimeout) << LastLog();
        EXPECT_NE(LastLog().find("Timeout on: \"FTP reply read\"."), std::string::npos)
            << LastLog();
        GetSessionPool()->CloseSessions(0);
    }
}

// A line break in a path would end the command there and send the rest as a command of its own.
TEST_F(TransferFtpTest, APathWithALineBreakIsNeverSent) {
    if (!StartPeer())
        TOLLAVEN_MISSING_PEER("pyftpdlib");
    m_peer.WriteFile("file.bin", "keep me");
    CRemoteResource request = MakeRequest(m_peer.Url("/x"), m_folder / "x");
    ASSERT_TRUE(request.SetUrl(m_peer.Url("/x\r\nDELE /file.bin", "alice:secret")));
    EXPECT_EQ(Run(request), kResultInvalidParameter) << LastLog();
    EXPECT_NE(LastLog().find("Incorrect parameter \"FTP command\"."), std::string::npos);
    EXPECT_EQ(m_peer.Commands().find("DELE"), std::string::npos) << m_peer.Commands();
    EXPECT_EQ(ReadFile(m_peer.Root() + "/file.bin"), "keep me");
}

} // namespace
} // namespace tollaven
