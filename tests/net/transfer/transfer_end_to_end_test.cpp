// Whole downloads through the transfer manager, its tasks, the session pool and the HTTP
// session, against nginx and a counting origin on loopback.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "net/auth/password_store.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/transfer/session_pool.h"
#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_task.h"
#include "platform/kernel/clock.h"
#include "tests/net/support/counting_http_server.h"
#include "tests/net/support/test_streams.h"
#include "tests/net/support/transfer_test_support.h"
#include "tests/peers/nginx_peer.h"
#include "tests/peers/proxy_peers.h"
#include "tests/support/wait_until.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CCountingHttpServer;
using testing::CNginxPeer;
using testing::CTaskPtr;
using testing::kTransferWaitMs;
using testing::RandomBytes;
using testing::ReadFile;
using testing::Sha256Of;

// Creates the parent folders first, since ofstream does not, and replaces what the file held. The
// temporary stream closes at the end of its statement, so the data can be read back on return.
void WriteFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

bool WaitUntilTransfer(const std::function<bool()>& condition) {
    return testing::WaitUntil(condition, kTransferWaitMs);
}

// Gives each test an nginx that it starts itself, with the server rules it needs. After Download,
// the tests read m_last for the state, log and request of the task that ran.
class TransferEndToEndTest : public testing::CEngineTest {
protected:
    TransferEndToEndTest() : CEngineTest("tollaven_e2e") {}
    void Configure() override {
        // Retries must stay on: the test with the reset connection completes its file only through
        // a second request.
        SetSetting(kSettingConnectionRetries, 1);
        SetSetting(kSettingTransferRetries, 3);
    }

    // Takes extra configuration text for nginx. False means not installed or not started, and the
    // callers report both as a missing peer.
    bool StartNginx(const std::string& server = "") {
        if (!CNginxPeer::IsInstalled())
            return false;
        return m_nginx.Start(server);
    }

    CNginxPeer m_nginx;
};

TEST_F(TransferEndToEndTest, AHundredMegabyteFileArrivesWhole) {
    if (!StartNginx())
        TOLLAVEN_MISSING_PEER("nginx");
    m_nginx.WriteFile("big.bin", RandomBytes(100 * 1000 * 1000, 1));
    const fs::path local = m_folder / "download" / "big.bin";
    ASSERT_EQ(Download(m_nginx.Url("/big.bin"), local), kResultOk) << LogOf(m_last.get());
    EXPECT_EQ(m_last->GetState(), kTaskFinished);
    const std::string expected = Sha256Of(m_nginx.DocumentRoot() + "/big.bin");
    // A SHA-256 in hex has 64 digits. Without this check, two empty hashes would compare equal and
    // the test would pass on nothing.
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(Sha256Of(local), expected);
    CTaskStatus status;
    m_last->GetStatus(status);
    EXPECT_EQ(status.localBytes, 100 * 1000 * 1000);
    CRemoteResource request;
    m_last->GetRequest(request);
    int64_t received = 0;
    request.GetInt64(kPropBytesReceived, received);
    // Only a lower bound: the count of received bytes may exceed the body, while localBytes above
    // must match it exactly.
    EXPECT_GE(received, 100 * 1000 * 1000);
}

// The proxy is the one the "Proxy/..." settings choose for http; each kind carries the file
// whole: an HTTP proxy's GET, a CONNECT tunnel (an https:// proxy address), SOCKS4 and SOCKS5.
TEST_F(TransferEndToEndTest, AFileArrivesWholeThroughEveryKindOfProxy) {
    if (!StartNginx())
        TOLLAVEN_MISSING_PEER("nginx");
    // 3000007 is odd, so the body never ends on the edge of a power-of-two block and the last read
    // is a short one.
    m_nginx.WriteFile("proxied.bin", RandomBytes(3 * 1000 * 1000 + 7, 4));
    const std::string expected = Sha256Of(m_nginx.DocumentRoot() + "/proxied.bin");
    ASSERT_EQ(expected.size(), 64u);
    using testing::CProxyPeer;
    using testing::EProxyPeer;
    const testing::SProxyCase cases[] = {
        {EProxyPeer::kSquid, "http", ""},
        {EProxyPeer::kSquid, "https", ""},
        {EProxyPeer::kTinyproxy, "http", ""},
        {EProxyPeer::kTinyproxy, "https", ""},
        {EProxyPeer::kDante, "socks4", ""},
        {EProxyPeer::kDante, "socks5", ""},
        {EProxyPeer::kMicrosocks, "socks5", "alice:secret"},
        // The proxy address names its user alone: the password comes from the store.
        {EProxyPeer::kMicrosocks, "socks5", "alice"},
    };
    SetSetting(kSettingProxyHttpEnabled, 1);
    for (const testing::SProxyCase& c : cases) {
        CProxyPeer proxy(c.peer);
        SCOPED_TRACE(std::string(proxy.Name()) + " " + c.scheme);
        if (!proxy.IsInstalled())
            TOLLAVEN_MISSING_PEER(proxy.Name());
        ASSERT_TRUE(proxy.Start("alice", "secret")) << proxy.GetError();
        const std::string proxyUrl = proxy.Url(c.scheme, c.login);
        // Only the bare user name needs the store; "alice:secret" carries its password in the
        // address.
        const bool storedLogin = std::string_view(c.login) == "alice";
        // The password is stored under the same address that goes into the setting, and before the
        // download that has to look it up.
        if (storedLogin)
            GetPasswordStore()->SetPassword(proxyUrl, "secret");
        GetSettingsStore()->SetText(kSettingProxyHttp, proxyUrl);
        // Both Microsocks cases use the scheme "socks5"; the "-stored" suffix keeps the second
        // from finding the first one's finished file at its path.
        const fs::path local = m_folder / proxy.Name() /
                               (std::string(c.scheme) + (storedLogin ? "-stored" : "")) /
                               "proxied.bin";
        ASSERT_EQ(Download(m_nginx.Url("/proxied.bin"), local), kResultOk) << LogOf(m_last.get());
        EXPECT_EQ(Sha256Of(local), expected);
        EXPECT_EQ(LogOf(m_last.get()).find("secret"), std::string::npos);
        // Kept connections lead to this proxy only.
        GetSessionPool()->CloseSessions(0);
        GetPasswordStore()->RemoveAll();
    }
}

// Stops a download part way, checks that the file on disk is a true prefix of the body, then
// queues the same task again and expects it to fetch only the rest.
TEST_F(TransferEndToEndTest, AStoppedTransferResumesFromItsPartialFile) {
    // Slow enough that the stop comes long before the end even on a loaded machine; the resumed
    // request (the one with a range) goes at full speed.
    if (!StartNginx("location /slow/ { set $rate 1m; if ($http_range) { set $rate 0; } "
                    "limit_rate $rate; }"))
        TOLLAVEN_MISSING_PEER("nginx");
    // 8 MiB at 1 MiB per second takes about eight seconds. The stop comes after the first MiB,
    // which leaves some seven seconds of margin.
    const std::string body = RandomBytes(8 * 1024 * 1024, 2);
    m_nginx.WriteFile("slow/file.bin", body);
    const fs::path local = m_folder / "file.bin";
    CTaskPtr task = Queue(m_nginx.Url("/slow/file.bin"), local);
    ASSERT_TRUE(WaitUntilTransfer([&] {
        CTaskStatus status;
        task->GetStatus(status);
        return status.localBytes >= 1024 * 1024;
    }));
    task->Stop();
    m_manager->Wake();
    EXPECT_EQ(Finish(task.get()), kResultStopped);
    EXPECT_EQ(task->GetState(), kTaskStopped);
    // Measured only after Finish has returned, since a running task could still be adding to the
    // file.
    const auto partial = static_cast<size_t>(fs::file_size(local));
    // With nothing or everything on disk there would be nothing to resume, and the second half of
    // the test would prove nothing.
    ASSERT_GT(partial, 0u);
    ASSERT_LT(partial, body.size());
    EXPECT_EQ(ReadFile(local), body.substr(0, partial));

    // The first run marked the request for resuming; a new run continues the file.
    task->Queue();
    m_manager->Wake();
    EXPECT_EQ(Finish(task.get()), kResultOk) << LogOf(task.get());
    // The hash alone would also match after a fresh download from byte 0; the log line shows that
    // the partial file was really continued.
    EXPECT_NE(LogOf(task.get()).find("Transfer resumed: local size is smaller, option: resume."),
              std::string::npos);
    EXPECT_EQ(Sha256Of(local), Sha256Of(m_nginx.DocumentRoot() + "/slow/file.bin"));
}

// Runs one download per rule over a local file that already exists, and checks the result code,
// the reason in the log and the content left on disk.
TEST_F(TransferEndToEndTest, SkipOverwriteAndResumeRulesOnRealFiles) {
    // With max_ranges 0 nginx ignores the range and answers with the whole file, so a resume under
    // /whole/ cannot be honoured.
    if (!StartNginx("location /whole/ { max_ranges 0; }"))
        TOLLAVEN_MISSING_PEER("nginx");
    const std::string body = RandomBytes(5000, 3);
    m_nginx.WriteFile("file.bin", body);
    m_nginx.WriteFile("whole/file.bin", body);
    // Here local is the content before the run and expected the content after it; logged must
    // appear in the task's log.
    struct SCase {
        const char* name;
        const char* path;
        int32_t flags;
        std::string local;
        int32_t result;
        const char* logged;
        std::string expected;
    };
    // Bit 12 skips an existing file, bit 11 resumes it, and bit 14 lets a refused resume start
    // over; no bits means overwrite. With 5000 bytes on the server, a local 4000 is resumed, 5000
    // is left alone and 5004 is overwritten. Without bit 14 a refused resume fails and keeps its
    // 4000 bytes.
    const SCase cases[] = {
        {"skip", "/file.bin", 1 << 12, "mine", kResultOk,
         "Transfer skipped: file exists, option: skip.", "mine"},
        {"resume", "/file.bin", 1 << 11, body.substr(0, 4000), kResultOk,
         "Transfer resumed: local size is smaller, option: resume.", body},
        {"resume at the same size", "/file.bin", 1 << 11, body, kResultOk,
         "Transfer skipped: size is same, option: resume.", body},
        {"resume over a larger file", "/file.bin", 1 << 11, body + "tail", kResultOk,
         "Overwrite reason: remote size 5000 < local size 5004.", body},
        {"overwrite", "/file.bin", 0, "older text", kResultOk, "Overwrite condition: by task.",
         body},
        {"resume refused", "/whole/file.bin", 1 << 11, body.substr(0, 4000),
         kResultResumeNotHonoured, "Transfer failed.", body.substr(0, 4000)},
        {"resume refused, start again", "/whole/file.bin", (1 << 11) | (1 << 14),
         body.substr(0, 4000), kResultOk, "Transfer finished.", body},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path local = m_folder / "rules" / "file.bin";
        // The cases share one local path, so each must first put back its own starting content.
        WriteFile(local, test.local);
        EXPECT_EQ(Download(m_nginx.Url(test.path), local, test.flags), test.result);
        const std::string log = LogOf(m_last.get());
        EXPECT_NE(log.find(test.logged), std::string::npos) << log;
        EXPECT_EQ(ReadFile(local), test.expected);
    }
}

TEST_F(TransferEndToEndTest, FiftyFilesNeverOpenMoreConnectionsThanTheSiteAllows) {
    CCountingHttpServer server(10);
    // Each file has its own seed, so a body saved under another task's name fails the comparison
    // at the end.
    for (int i = 0; i < 50; ++i)
        server.AddFile("/f" + std::to_string(i), RandomBytes(20000, 100 + i));
    std::vector<CTaskPtr> tasks;
    for (int i = 0; i < 50; ++i)
        tasks.push_back(Queue(server.Url("/f" + std::to_string(i)),
                              m_folder / "many" / ("f" + std::to_string(i))));
    // Stopping tasks while they run must not let their successors open more connections
    // than the limit while the stopped ones close.
    for (int i = 0; i < 6; ++i) {
        tasks[static_cast<size_t>(i)]->Stop();
        m_manager->Wake();
        // The short pause spreads the stops out, so that connections close while waiting tasks are
        // being started.
        SleepMilliseconds(5);
    }
    for (int i = 0; i < 6; ++i) {
        // Waits for the stopped run to end before the task is queued again. The result is not
        // checked, since a task may have finished before its stop arrived.
        Finish(tasks[static_cast<size_t>(i)].get());
        tasks[static_cast<size_t>(i)]->Queue();
        m_manager->Wake();
    }
    // For the first six tasks this waits for their second run, which must succeed like the others.
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Finish(tasks[static_cast<size_t>(i)].get()), kResultOk);
        EXPECT_EQ(ReadFile(m_folder / "many" / ("f" + std::to_string(i))),
                  RandomBytes(20000, 100 + static_cast<uint64_t>(i)));
    }
    EXPECT_LE(server.PeakConnections(), 4);
    // At least two at once shows that the tasks ran in parallel; one connection at a time would
    // meet the upper limit without testing it.
    EXPECT_GE(server.PeakConnections(), 2);
}

// A gzip-coded body that does not decode ends the transfer with "decompression failed" and
// says so in the log; the coded body stays as it came and is not resumed, which would ask for a
// range behind the end of the coded body.
TEST_F(TransferEndToEndTest, ABodyThatDoesNotDecodeEndsTheTransfer) {
    // With "gzip_static always" nginx answers a request for a name with the file name.gz beside
    // it, marked as gzip-coded, whether or not the client accepts gzip. That is why
    // "bad_crc.gz.txt" is requested but "bad_crc.gz.txt.gz" is written.
    if (!StartNginx("location /coded/ { gzip_static always; }"))
        TOLLAVEN_MISSING_PEER("nginx");
    for (const char* fixture : {"bad_crc.gz", "truncated.gz"}) {
        SCOPED_TRACE(fixture);
        const std::string coded =
            testing::ReadTestFile(std::string("tests/net/encoding/data/gzip/") + fixture);
        ASSERT_FALSE(coded.empty());
        m_nginx.WriteFile(std::string("coded/") + fixture + ".txt.gz", coded);
        const fs::path local = m_folder / (std::string(fixture) + ".txt");
        EXPECT_EQ(Download(m_nginx.Url(std::string("/coded/") + fixture + ".txt"), local),
                  kResultDecompressionFailed)
            << LastLog();
        EXPECT_NE(LastLog().find("Cannot decompress file " + local.string() + "."),
                  std::string::npos)
            << LastLog();
        // Retries are on in this fixture, so a missing Range header shows that the failure was not
        // taken for a broken transfer to be continued.
        EXPECT_EQ(LastLog().find("Range: "), std::string::npos) << LastLog();
        EXPECT_EQ(ReadFile(local), coded);
    }
}

// The origin cuts the first response after 100000 of 300000 bytes; the task must recover by itself
// and ask only for the missing part.
TEST_F(TransferEndToEndTest, AConnectionResetMidBodyIsRetriedAndTheFileCompleted) {
    CCountingHttpServer server;
    const std::string body = RandomBytes(300000, 4);
    server.AddFile("/reset.bin", body);
    server.ResetFirstRequest("/reset.bin", 100000);
    const fs::path local = m_folder / "reset.bin";
    ASSERT_EQ(Download(server.Url("/reset.bin"), local), kResultOk) << LogOf(m_last.get());
    EXPECT_EQ(ReadFile(local), body);
    const std::vector<std::string> requests = server.Requests();
    // Exactly two requests: the broken one and one continuation. The assertion also guards the
    // indexing below.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "GET /reset.bin");
    // Bytes 0 to 99999 are already on disk, so the open-ended range starts at 100000 and brings
    // the remaining 200000.
    EXPECT_EQ(requests[1], "GET /reset.bin bytes=100000-");
}

} // namespace
} // namespace tollaven
