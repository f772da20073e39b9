// Whole FTP transfers through the transfer manager, its tasks, the session pool and the FTP
// session, against real servers on loopback: each server with each kind of data connection
// (PORT, PASV with the command after the connect, PASV with the command first) retrieving a
// binary file, a text file in text mode, a folder listing, the facts of a file and of a folder,
// and the rest of a file of which 1000 bytes are already here; kept sessions that the server
// timed out; and every kind of proxy.

#include <gtest/gtest.h>
#include <time.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/url/link_type.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/transfer/session_pool.h"
#include "tests/net/support/transfer_test_support.h"
#include "tests/peers/ftp_peer_check.h"
#include "tests/peers/ftp_peers.h"
#include "tests/peers/proxy_peers.h"
#include "tests/peers/pyftpd_peer.h"
#include "tests/support/wait_until.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CFtpServerPeer;
using testing::CProxyPeer;
using testing::EFtpPeer;
using testing::EProxyPeer;
using testing::ReadFile;
using testing::Sha256Of;

constexpr const char* kTextFixture = "first line\nsecond line\n\nlast line\n";
// Every server sends a text in text mode with CRLF line ends, and the session keeps what came.
constexpr const char* kTextOnTheWire = "first line\r\nsecond line\r\n\r\nlast line\r\n";
// The files' modification time: 2004-01-15 10:30:00 UTC.
constexpr time_t kFileTime = 1074162600;

// More than one receive block, not a multiple of any, with every byte value.
std::string BinaryFixture() {
    return testing::RandomBytes(1024 * 1024 + 7, 21);
}

// kFileTime as the request holds remote times: local time, "%m/%d/%Y %H:%M:%S".
std::string LocalFileTimeText() {
    tm local{};
    ::localtime_r(&kFileTime, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    return text;
}

// The servers of the matrix: the real ones, and pyftpdlib.
enum class EServer { kVsftpd, kPureFtpd, kProftpd, kPyftpdlib };

// One server of the matrix, with the login its addresses carry.
struct SServer {
    EServer server;
    bool named; // the named user's login in the address, else anonymous
};

// Either kind of peer behind the little that the matrix asks of a server.
class CMatrixServer {
public:
    explicit CMatrixServer(EServer server) {
        if (server != EServer::kPyftpdlib)
            m_real = std::make_unique<CFtpServerPeer>(server == EServer::kVsftpd ? EFtpPeer::kVsftpd
                                                      : server == EServer::kPureFtpd
                                                          ? EFtpPeer::kPureFtpd
                                                          : EFtpPeer::kProftpd);
    }
    bool IsInstalled() const {
        return m_real ? m_real->IsInstalled() : testing::CPyftpdPeer::IsInstalled();
    }
    std::string Name() const { return m_real ? m_real->Name() : "pyftpdlib"; }
    bool Start() { return m_real ? m_real->Start() : m_python.Start(); }
    std::string Root() const { return m_real ? m_real->Root() : m_python.Root(); }
    void WriteFile(const std::string& relative, const std::string& data) const {
        if (m_real)
            m_real->WriteFile(relative, data);
        else
            m_python.WriteFile(relative, data);
    }
    std::string Url(const std::string& path, bool named) const {
        if (m_real)
            return m_real->Url(path, named ? CFtpServerPeer::NamedLogin() : "");
        return m_python.Url(path, named ? "alice:secret" : "");
    }
    uint16_t Port() const { return m_real ? m_real->Port() : m_python.Port(); }
    // The login arguments of tests/peers/ftp_peer_check.py.
    std::string CheckLogin(bool named) const {
        if (!named)
            return "";
        return m_real ? std::string(" --user ") + CFtpServerPeer::kUser + " --password " +
                            CFtpServerPeer::kPassword
                      : " --user alice --password secret";
    }
    // What the server wrote of the exchange.
    std::string Output() const { return m_real ? m_real->Output() : m_python.Commands(); }

private:
    std::unique_ptr<CFtpServerPeer> m_real;
    testing::CPyftpdPeer m_python;
};

class FtpTransferTest : public testing::CEngineTest {
protected:
    FtpTransferTest() : CEngineTest("tollaven_ftp") {}
    void Configure() override {
        SetSetting(kSettingConnectionRetries, 1);
        SetSetting(kSettingTransferRetries, 1);
    }
    // The request of the last task as the task left it.
    CRemoteResource LastRequest() {
        CRemoteResource request;
        m_last->GetRequest(request);
        return request;
    }

    // Writes the fixtures into the server's pub/: data.bin, notes.txt.
    template <class Server>
    static void ServeFixtures(const Server& server) {
        server.WriteFile("pub/data.bin", BinaryFixture());
        server.WriteFile("pub/notes.txt", kTextFixture);
        for (const char* name : {"pub/data.bin", "pub/notes.txt"}) {
            const utimbuf times{kFileTime, kFileTime};
            ::utime((server.Root() + "/" + name).c_str(), &times);
        }
    }
    static bool StartServer(CFtpServerPeer& server, int idleSeconds = 0) {
        if (!server.Start(idleSeconds))
            return false;
        ServeFixtures(server);
        return true;
    }
};

class FtpMatrixTest : public FtpTransferTest, public ::testing::WithParamInterface<SServer> {};

// Names a server column in test names.
void PrintTo(const SServer& s, std::ostream* out) {
    static constexpr const char* kNames[] = {"Vsftpd", "PureFtpd", "Proftpd", "Pyftpdlib"};
    *out << kNames[static_cast<int>(s.server)];
    *out << (s.named ? "Named" : "Anonymous");
}

TEST_P(FtpMatrixTest, EveryDataConnectionKindCarriesFilesTextListingsFactsAndResumes) {
    const SServer& s = GetParam();
    CMatrixServer server(s.server);
    if (!server.IsInstalled())
        TOLLAVEN_MISSING_PEER(server.Name());
    ASSERT_TRUE(server.Start()) << server.Name() << " did not start: " << server.Output();
    ServeFixtures(server);
    auto url = [&](const std::string& path) { return server.Url(path, s.named); };
    const std::string binarySha = Sha256Of(server.Root() + "/pub/data.bin");
    ASSERT_EQ(binarySha.size(), 64u);
    const std::string binary = BinaryFixture();
    // The listing as the server sends it to Python's client.
    testing::CFtpPeerCheck reference;
    ASSERT_TRUE(reference.Run(std::to_string(server.Port()) + " /pub/data.bin /pub/notes.txt /pub" +
                              server.CheckLogin(s.named)))
        << reference.Read("error");
    const std::string listingBytes = reference.Read("listing_bytes");
    ASSERT_NE(listingBytes.find(" data.bin\r\n"), std::string::npos) << listingBytes;

    for (int mode : {0, 1, 2}) {
        static constexpr const char* kModeNames[] = {"PORT", "PASV", "PASV RFC"};
        SCOPED_TRACE(kModeNames[mode]);
        SetSetting(kSettingFtpDataConnectionType, mode);
        const fs::path here = m_folder / kModeNames[mode];

        // A binary file, byte for byte.
        EXPECT_EQ(Download(url("/pub/data.bin"), here / "data.bin"), kResultOk)
            << LastLog() << server.Output();
        EXPECT_EQ(Sha256Of(here / "data.bin"), binarySha);
        EXPECT_NE(LastLog().find(mode == 0 ? "PORT 127,0,0,1," : "PASV"), std::string::npos)
            << LastLog();

        // A text file in text mode: the server's CRLF lines.
        CRemoteResource text = MakeRequest(url("/pub/notes.txt"), here / "notes.txt");
        text.SetInt(kPropTextMode, 1);
        EXPECT_EQ(Run(text), kResultOk) << LastLog() << server.Output();
        EXPECT_EQ(ReadFile(here / "notes.txt"), kTextOnTheWire) << LastLog();
        EXPECT_NE(LastLog().find("TYPE A"), std::string::npos) << LastLog();

        // The folder's listing, byte for byte what the server sends.
        EXPECT_EQ(Download(url("/pub/"), here / "listing.txt"), kResultOk)
            << LastLog() << server.Output();
        EXPECT_EQ(ReadFile(here / "listing.txt"), listingBytes);

        // The facts of a file and of a folder.
        EXPECT_EQ(Run(MakeRequest(url("/pub/data.bin"), here / "facts.bin", kTaskKindFileInfo)),
                  kResultOk)
            << LastLog() << server.Output();
        CRemoteResource file = LastRequest();
        EXPECT_EQ(file.GetInt64Or(kPropRemoteSize, -2), static_cast<int64_t>(binary.size()));
        EXPECT_EQ(file.GetIntValue(kPropSizeKnown), 1);
        std::string time;
        EXPECT_TRUE(file.GetText(kPropRemoteTime, time));
        EXPECT_EQ(time, LocalFileTimeText());
        EXPECT_EQ(Run(MakeRequest(url("/pub"), here / "facts", kTaskKindFileInfo)), kResultOk)
            << LastLog() << server.Output();
        CRemoteResource folder = LastRequest();
        EXPECT_EQ(folder.GetIntValue(kPropLinkType), kLinkTypeFtpList);
        EXPECT_EQ(folder.GetInt64Or(kPropRemoteSize, -2), -1);
        EXPECT_EQ(folder.GetIntValue(kPropSizeKnown), 0);

        // The rest of a file of which the first 1000 bytes are here.
        const fs::path partial = here / "resumed.bin";
        std::ofstream(partial, std::ios::binary) << binary.substr(0, 1000);
        EXPECT_EQ(Download(url("/pub/data.bin"), partial, 1 << 11), kResultOk)
            << LastLog() << server.Output();
        EXPECT_NE(LastLog().find("REST 1000"), std::string::npos) << LastLog();
        EXPECT_EQ(Sha256Of(partial), binarySha);
    }
}

// Resuming a text file: ProFTPD and pyftpdlib refuse "REST 1000" in text mode, so the task may
// start the file over (with the task's flag for it); vsftpd ("550 No support for resume of ASCII
// transfer.") and pure-ftpd ("503 ASCII resume is unsafe, please delete the file first") accept
// the REST and refuse the RETR. Whatever the server does, the file ends whole or as it was.
TEST_P(FtpMatrixTest, AnUnresumableTextFileStartsOverOrStaysAsItWas) {
    const SServer& s = GetParam();
    CMatrixServer server(s.server);
    if (!server.IsInstalled())
        TOLLAVEN_MISSING_PEER(server.Name());
    ASSERT_TRUE(server.Start()) << server.Name() << " did not start: " << server.Output();
    std::string text;
    std::string wire;
    for (int i = 0; i < 300; ++i) {
        text += "line " + std::to_string(i) + "\n";
        wire += "line " + std::to_string(i) + "\r\n";
    }
    server.WriteFile("pub/long.txt", text);
    for (const bool startOver : {false, true}) {
        SCOPED_TRACE(startOver ? "may start over" : "resume only");
        const fs::path partial = m_folder / (startOver ? "over.txt" : "resume.txt");
        std::ofstream(partial, std::ios::binary) << wire.substr(0, 1000);
        CRemoteResource request = MakeRequest(server.Url("/pub/long.txt", s.named), partial,
                                              kTaskKindDownload, (1 << 11) | (startOver << 14));
        request.SetInt(kPropTextMode, 1);
        const int32_t result = Run(request);
        EXPECT_EQ(ReadFile(partial), result == kResultOk ? wire : wire.substr(0, 1000))
            << LastLog();
        // ProFTPD and pyftpdlib refuse the REST, vsftpd and pure-ftpd the RETR after it: either
        // way the resume cannot be done, and the file starts over where the task allows it.
        EXPECT_EQ(result, startOver ? kResultOk : kResultResumeNotHonoured) << LastLog();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpMatrixTest,
                         ::testing::Values(SServer{EServer::kVsftpd, false},
                                           SServer{EServer::kPureFtpd, true},
                                           SServer{EServer::kProftpd, false},
                                           SServer{EServer::kProftpd, true},
                                           SServer{EServer::kPyftpdlib, true}),
                         ::testing::PrintToStringParamName());

// vsftpd ends a control connection idle for longer than its time-out with "421 Timeout.": the
// kept session must be found dead and the next transfer log in anew.
TEST_F(FtpTransferTest, AKeptSessionThatTheServerTimedOutIsReplacedByANewLogin) {
    CFtpServerPeer server(EFtpPeer::kVsftpd);
    if (!server.IsInstalled())
        TOLLAVEN_MISSING_PEER(server.Name());
    ASSERT_TRUE(StartServer(server, 1)) << server.GetError();
    const std::string binarySha = Sha256Of(server.Root() + "/pub/data.bin");
    ASSERT_EQ(Download(server.Url("/pub/data.bin"), m_folder / "first.bin"), kResultOk)
        << LastLog();
    ASSERT_TRUE(testing::WaitUntil([&] {
        return server.Output().find("\"421 Timeout.\"") != std::string::npos;
    })) << server.Output();
    EXPECT_EQ(Download(server.Url("/pub/data.bin"), m_folder / "second.bin"), kResultOk)
        << LastLog() << server.Output();
    EXPECT_NE(LastLog().find("USER anonymous"), std::string::npos) << LastLog();
    EXPECT_EQ(Sha256Of(m_folder / "second.bin"), binarySha);
}

struct SFtpProxyCase {
    testing::SProxyCase proxy;
    bool named; // the server's named user in the file's address, else anonymous
};

class FtpProxyTest : public FtpTransferTest {
protected:
    // Retrieves pub/data.bin from ProFTPD through each proxy over PASV data connections.
    void RetrieveThrough(const std::vector<SFtpProxyCase>& cases) {
        CFtpServerPeer server(EFtpPeer::kProftpd);
        if (!server.IsInstalled())
            TOLLAVEN_MISSING_PEER(server.Name());
        ASSERT_TRUE(StartServer(server)) << server.GetError();
        const std::string binarySha = Sha256Of(server.Root() + "/pub/data.bin");
        SetSetting(kSettingProxyFtpEnabled, 1);
        SetSetting(kSettingFtpDataConnectionType, 1);
        for (const SFtpProxyCase& row : cases) {
            const testing::SProxyCase& c = row.proxy;
            CProxyPeer proxy(c.peer);
            SCOPED_TRACE(std::string(proxy.Name()) + " " + c.scheme + (row.named ? " named" : ""));
            if (!proxy.IsInstalled())
                TOLLAVEN_MISSING_PEER(proxy.Name());
            ASSERT_TRUE(proxy.Start("alice", "secret")) << proxy.GetError();
            GetSettingsStore()->SetText(kSettingProxyFtp, proxy.Url(c.scheme, c.login));
            const fs::path local =
                m_folder / proxy.Name() / c.scheme / (row.named ? "named" : "anonymous");
            EXPECT_EQ(
                Download(server.Url("/pub/data.bin", row.named ? CFtpServerPeer::NamedLogin() : ""),
                         local / "data.bin"),
                kResultOk)
                << LastLog() << server.Output();
            EXPECT_EQ(Sha256Of(local / "data.bin"), binarySha);
            EXPECT_EQ(LastLog().find(CFtpServerPeer::kPassword), std::string::npos) << LastLog();
            // Kept sessions lead to this proxy only.
            GetSessionPool()->CloseSessions(0);
        }
    }
};

// Control and passive data connections both through SOCKS4, SOCKS5 (with and without a login)
// and CONNECT tunnels.
TEST_F(FtpProxyTest, FilesArriveWholeThroughTunnellingProxies) {
    RetrieveThrough({
        {{EProxyPeer::kDante, "socks4", ""}, true},
        {{EProxyPeer::kDante, "socks5", ""}, false},
        {{EProxyPeer::kMicrosocks, "socks5", "alice:secret"}, true},
        {{EProxyPeer::kTinyproxy, "https", ""}, true},
        {{EProxyPeer::kSquid, "https", ""}, false},
    });
}

// squid as an http:// proxy fetches the ftp:// address itself; the named user's password goes
// to it only as Basic.
TEST_F(FtpProxyTest, SquidFetchesTheFtpAddressItselfAsAnHttpProxy) {
    RetrieveThrough({
        {{EProxyPeer::kSquid, "http", ""}, false},
        {{EProxyPeer::kSquid, "http", ""}, true},
    });
}

} // namespace
} // namespace tollaven
