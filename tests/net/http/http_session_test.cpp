#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/byte_buffer.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "core/url/file_kind.h"
#include "net/http/http_body.h"
#include "net/http/http_request_head.h"
#include "net/http/http_session.h"
#include "net/http/http_session_services.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/date_time.h"
#include "tests/net/support/http_session_fixture.h"
#include "tests/peers/nginx_peer.h"
#include "tests/peers/scripted_proxy.h"
#include "tests/peers/scripted_server.h"

namespace tollaven {
namespace {

using testing::AnswerAndClose;
using testing::CHttpSessionTest;
using testing::CloseConnection;
using testing::CNginxPeer;
using testing::CountOf;
using testing::CScriptedServer;
using testing::CSessionPtr;
using testing::Expect;
using testing::Greet;
using testing::Hold;
using testing::MakeSession;
using testing::Stall;
using testing::TextOf;
using testing::TextProperty;
using testing::Url;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string RandomBytes(size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Against nginx.

class CHttpSessionNginxTest : public CHttpSessionTest {
protected:
    void SetUp() override {
        CHttpSessionTest::SetUp();
        if (!CNginxPeer::IsInstalled())
            TOLLAVEN_MISSING_PEER("nginx");
    }

    // Starts nginx with the locations every test here uses.
    void StartNginx() {
        std::string locations = R"(
        location = /r301 { return 301 /files/target.txt; }
        location = /r302 { absolute_redirect off; return 302 /files/target.txt; }
        location = /r307 { return 307 /files/target.txt; }
        location = /relative/start { absolute_redirect off; return 302 /deep/dir/next; }
        location = /deep/dir/next { absolute_redirect off; return 302 target.txt; }
        location = /deep/dir/target.txt { return 200 "deep"; }
        location = /away { return 302 http://elsewhere.example/x?y=1; }
        location = /otherport { return 302 http://127.0.0.1:1/files/target.txt; }
        location = /gone { return 404; }
        location = /forbidden { return 403; }
        location = /private { return 401; }
        location = /broken { return 503; }
        location /norange/ { max_ranges 0; }
        location /once/ { keepalive_requests 1; }
        location /gz/ { gzip on; gzip_types text/plain; gzip_min_length 1; }
)";
        if (CNginxPeer::HasEchoModule()) {
            locations += R"(
        location = /echo { echo_read_request_body; echo_request_body; }
        location = /chunked { echo_duplicate 3000 "0123456789"; }
)";
        }
        ASSERT_TRUE(m_nginx.Start(locations)) << m_nginx.GetError();
        m_nginx.WriteFile("files/target.txt", "the target\n");
    }

    CNginxPeer m_nginx;
};

TEST_F(CHttpSessionNginxTest, KeepAliveReusesTheConnection) {
    StartNginx();
    m_nginx.WriteFile("a.txt", "first");
    m_nginx.WriteFile("b.txt", "second");
    m_nginx.WriteFile("once/a.txt", "first");
    m_nginx.WriteFile("once/b.txt", "second");
    CSessionPtr session = MakeSession();
    ASSERT_EQ(Get(*session, m_nginx.Url("/a.txt")), kResultOk);
    EXPECT_EQ(Body(), "first");
    ASSERT_EQ(Get(*session, m_nginx.Url("/b.txt")), kResultOk);
    EXPECT_EQ(Body(), "second");
    EXPECT_EQ(CountOf(m_log.Text(), "Connecting to"), 1u) << m_log.Text();
    EXPECT_TRUE(session->CheckAlive());

    // "Connection: close" after each answer: every request connects again.
    CSessionPtr closing = MakeSession();
    m_log.Get()->Clear();
    ASSERT_EQ(Get(*closing, m_nginx.Url("/once/a.txt")), kResultOk);
    ASSERT_EQ(Get(*closing, m_nginx.Url("/once/b.txt")), kResultOk);
    EXPECT_EQ(Body(), "second");
    EXPECT_EQ(CountOf(m_log.Text(), "Connecting to"), 2u) << m_log.Text();
}

TEST_F(CHttpSessionNginxTest, RedirectsWithinTheHost) {
    StartNginx();
    for (const char* path : {"/r301", "/r302", "/r307"}) {
        SCOPED_TRACE(path);
        CSessionPtr session = MakeSession();
        ASSERT_EQ(Get(*session, m_nginx.Url(path)), kResultOk) << m_log.Text();
        EXPECT_EQ(Body(), "the target\n");
        EXPECT_EQ(TextProperty(m_request, kPropRequestPath), "/files/target.txt");
        EXPECT_EQ(TextProperty(m_request, kPropLastAnswer), "HTTP/1.1 200 OK");
    }
    // A relative location resolves against the path last asked for.
    CSessionPtr session = MakeSession();
    m_log.Get()->Clear();
    ASSERT_EQ(Get(*session, m_nginx.Url("/relative/start")), kResultOk) << m_log.Text();
    EXPECT_EQ(Body(), "deep");
    EXPECT_TRUE(m_log.Contains("Location: target.txt")) << m_log.Text();
    EXPECT_EQ(TextProperty(m_request, kPropRequestPath), "/deep/dir/target.txt");
    EXPECT_EQ(CountOf(m_log.Text(), "Connecting to"), 1u);
}

TEST_F(CHttpSessionNginxTest, RedirectOutsideTheServer) {
    StartNginx();
    CSessionPtr session = MakeSession();
    EXPECT_EQ(Get(*session, m_nginx.Url("/away")), kResultHttpRedirectOutside);
    EXPECT_EQ(TextProperty(m_request, kPropResourceName), "http://elsewhere.example/x?y=1");
    // Same host, other port: the kept connection cannot reach it.
    EXPECT_EQ(Get(*session, m_nginx.Url("/otherport")), kResultHttpRedirectOutside);
    EXPECT_EQ(TextProperty(m_request, kPropResourceName), "http://127.0.0.1:1/files/target.txt");
    EXPECT_FALSE(session->IsConnected());
}

TEST_F(CHttpSessionNginxTest, ErrorStatuses) {
    StartNginx();
    struct {
        const char* path;
        int32_t result;
        const char* line;
    } cases[] = {
        {"/gone", kResultRemoteNotFound, "404 not found."},
        {"/missing.txt", kResultRemoteNotFound, "404 not found."},
        {"/private", kResultRemoteAccessDenied, "401 access denied."},
        {"/forbidden", kResultHttp4xx, "Server return error: 403."},
        {"/broken", kResultHttp5xx, "Server return error: 503."},
    };
    CSessionPtr session = MakeSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Get(*session, m_nginx.Url(c.path)), c.result);
        EXPECT_TRUE(m_log.Contains(c.line)) << m_log.Text();
    }
    // Each error page was read to its end, so one connection served them all.
    EXPECT_EQ(CountOf(m_log.Text(), "Connecting to"), 1u) << m_log.Text();
}

TEST_F(CHttpSessionNginxTest, LogDetailsShowTheErrorPage) {
    StartNginx();
    GetSettingsStore()->SetInt(kSettingLogDetails, 1);
    CSessionPtr session = MakeSession();
    EXPECT_EQ(Get(*session, m_nginx.Url("/gone")), kResultRemoteNotFound);
    const std::string text = m_log.Text();
    const size_t first = text.find("-------------------------------------------");
    ASSERT_NE(first, std::string::npos) << text;
    const size_t page = text.find("<title>404 Not Found</title>", first);
    ASSERT_NE(page, std::string::npos) << text;
    EXPECT_NE(text.find("-------------------------------------------", page), std::string::npos);
}

TEST_F(CHttpSessionNginxTest, RangeResumeAnswered206) {
    StartNginx();
    const std::string content = RandomBytes(100000, 1);
    m_nginx.WriteFile("big.bin", content);
    m_nginx.WriteFile("norange/big.bin", content);
    CSessionPtr session = MakeSession();

    CRemoteResource request;
    ASSERT_TRUE(request.SetUrl(m_nginx.Url("/big.bin")));
    request.SetLocalPath(LocalPath("big.bin"));
    WriteFile(LocalPath("big.bin"), content.substr(0, 30000));
    ASSERT_EQ(session->DownloadToFile(request, m_log, nullptr), kResultOk) << m_log.Text();
    EXPECT_TRUE(ReadFile(LocalPath("big.bin")) == content);
    EXPECT_TRUE(m_log.Contains("Range: bytes=30000-"));
    EXPECT_TRUE(m_log.Contains("206 Partial Content"));

    // With ranges switched off the server sends the whole file from its start: nothing of it
    // may land behind the part already there.
    CRemoteResource refused;
    ASSERT_TRUE(refused.SetUrl(m_nginx.Url("/norange/big.bin")));
    refused.SetLocalPath(LocalPath("refused.bin"));
    WriteFile(LocalPath("refused.bin"), content.substr(0, 30000));
    EXPECT_EQ(session->DownloadToFile(refused, m_log, nullptr), kResultResumeNotHonoured);
    EXPECT_TRUE(ReadFile(LocalPath("refused.bin")) == content.substr(0, 30000));
    EXPECT_TRUE(m_log.Contains("Incorrect offset returned: 0, expected: 30000"));

    // A range with an end.
    ASSERT_EQ(Get(*session, m_nginx.Url("/big.bin"), 500, 1000), kResultOk);
    EXPECT_TRUE(Body() == content.substr(500, 1000));
}

TEST_F(CHttpSessionNginxTest, ChunkedBody) {
    if (!CNginxPeer::HasEchoModule())
        TOLLAVEN_MISSING_PEER("the nginx echo module");
    StartNginx();
    m_nginx.WriteFile("after.txt", "after");
    CSessionPtr session = MakeSession();
    ASSERT_EQ(Get(*session, m_nginx.Url("/chunked")), kResultOk) << m_log.Text();
    EXPECT_TRUE(m_log.Contains("Transfer-Encoding: chunked"));
    std::string expected;
    for (int i = 0; i < 3000; ++i)
        expected += "0123456789";
    EXPECT_TRUE(Body() == expected);
    // The chunked body was read to its last chunk: the connection carries the next request.
    ASSERT_EQ(Get(*session, m_nginx.Url("/after.txt")), kResultOk);
    EXPECT_EQ(Body(), "after");
    EXPECT_EQ(CountOf(m_log.Text(), "Connecting to"), 1u);
}

TEST_F(CHttpSessionNginxTest, GzipBodyIsDecoded) {
    StartNginx();
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + " of a text that packs well\n";
    m_nginx.WriteFile("gz/text.txt", text);
    CSessionPtr session = MakeSession();
    CRemoteResource request;
    ASSERT_TRUE(request.SetUrl(m_nginx.Url("/gz/text.txt")));
    request.SetLocalPath(LocalPath("text.txt"));
    ASSERT_EQ(session->DownloadToFile(request, m_log, nullptr), kResultOk) << m_log.Text();
    EXPECT_TRUE(m_log.Contains("Content-Encoding: gzip"));
    EXPECT_TRUE(ReadFile(LocalPath("text.txt")) == text);
    EXPECT_EQ(TextProperty(request, kPropContentEncoding), "gzip");
    // nginx weakens the tag of a body it packs; the tag is kept without the mark.
    const std::string tag = TextProperty(request, kPropEntityTag);
    EXPECT_FALSE(tag.empty());
    EXPECT_FALSE(tag.starts_with("W/")) << tag;
}

TEST_F(CHttpSessionNginxTest, HeadGivesFileInformation) {
    StartNginx();
    m_nginx.WriteFile("info.txt", std::string(4321, 'i'));
    // 2021-07-01 12:00:00 UTC.
    const int64_t modified = 1625140800;
    utimbuf times{modified, modified};
    ASSERT_EQ(::utime((m_nginx.DocumentRoot() + "/info.txt").c_str(), &times), 0);
    CSessionPtr session = MakeSession();
    CRemoteResource request;
    ASSERT_TRUE(request.SetUrl(m_nginx.Url("/info.txt")));
    request.SetText(kPropHeadFile, LocalPath("head.txt"));
    ASSERT_EQ(session->QueryRemoteInfo(request, m_log), kResultOk) << m_log.Text();
    EXPECT_TRUE(m_log.Contains("HTTP HEAD"));
    int64_t size = 0;
    request.GetInt64(kPropRemoteSize, size);
    EXPECT_EQ(size, 4321);
    int32_t known = 0;
    request.GetInt(kPropSizeKnown, known);
    EXPECT_EQ(known, 1);
    EXPECT_EQ(TextProperty(request, kPropContentType), "text/plain");
    EXPECT_EQ(TextProperty(request, kPropRemoteTime),
              CDateTime::FromUnixSeconds(modified).UtcToLocal().Format("%m/%d/%Y %H:%M:%S"));
    EXPECT_TRUE(TextProperty(request, kPropEntityTag).starts_with("\""));
    int32_t kind = -1;
    request.GetInt(kPropLinkType, kind);
    EXPECT_EQ(kind, static_cast<int32_t>(GetFileKind("text/plain", "/info.txt")));
    EXPECT_TRUE(ReadFile(LocalPath("head.txt")).starts_with("HTTP/1.1 200 OK\r\n"));
    // HEAD reads no body, so the connection is ready for the next request.
    m_nginx.WriteFile("next.txt", "next");
    ASSERT_EQ(Get(*session, m_nginx.Url("/next.txt")), kResultOk);
    EXPECT_EQ(CountOf(m_log.Text(), "Connecting to"), 1u);
}

TEST_F(CHttpSessionNginxTest, PostSendsTheBody) {
    if (!CNginxPeer::HasEchoModule())
        TOLLAVEN_MISSING_PEER("the nginx echo module");
    StartNginx();
    CSessionPtr session = MakeSession();
    const std::string form = "data:?name=value&x=1";
    CRemoteResource request;
    ASSERT_TRUE(request.SetUrl(m_nginx.Url("/echo")));
    request.SetBlob(kPropPostData, form.data(), static_cast<int32_t>(form.size()));
    CByteBuffer body;
    CMemoryStream stream(&body);
    ASSERT_EQ(session->Download(request, stream, 0, -1, m_log, nullptr), kResultOk) << m_log.Text();
    EXPECT_EQ(TextOf(body), "name=value&x=1");
    EXPECT_TRUE(m_log.Contains("HTTP POST"));
    EXPECT_TRUE(m_log.Contains("Content-Length: 14"));
    EXPECT_TRUE(m_log.Contains("Sending data: 14 bytes."));

    // A file body goes out in blocks, never whole.
    const std::string content = RandomBytes(100000, 2);
    WriteFile(LocalPath("upload.bin"), content);
    const std::string file = "file:" + LocalPath("upload.bin");
    request.SetBlob(kPropPostData, file.data(), static_cast<int32_t>(file.size()));
    body.Free();
    ASSERT_EQ(session->Download(request, stream, 0, -1, m_log, nullptr), kResultOk) << m_log.Text();
    EXPECT_TRUE(TextOf(body) == content);
    EXPECT_TRUE(m_log.Contains("Sending data: 32768 bytes."));
    EXPECT_TRUE(m_log.Contains("Sending data: 1696 bytes."));

    const std::string missing = "file:" + LocalPath("missing.bin");
    request.SetBlob(kPropPostData, missing.data(), static_cast<int32_t>(missing.size()));
    EXPECT_NE(session->Download(request, stream, 0, -1, m_log, nullptr), kResultOk);
    EXPECT_TRUE(m_log.Contains("Cannot open file"));
}

// ---------------------------------------------------------------------------------------------
// Against the scripted server, for what nginx never sends.

struct SScriptCase {
    const char* name;
    std::string answer;
    int32_t result;
    const char* logged; // a text the log must hold, or null
};

TEST_F(CHttpSessionTest, MalformedAnswers) {
    std::string endlessHead = "HTTP/1.1 200 OK\r\n";
    while (endlessHead.size() < 70000)
        endlessHead += "X-Filler: 0123456789012345678901234567890123456789\r\n";
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const SScriptCase cases[] = {
        {"bad status line", "HTPT/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", kResultProtocolError,
         nullptr},
        {"status without digits", "HTTP/1.1 2x0 OK\r\n\r\n", kResultProtocolError, nullptr},
        {"endless head", endlessHead, kResultProtocolError, "reply head too long"},
        {"chunk size without digits", chunkedHead + "zz\r\nhello\r\n0\r\n\r\n",
         kResultProtocolError, "incorrect chunked encoding"},
        {"chunk size of 17 digits", chunkedHead + "10000000000000005\r\nhello\r\n0\r\n\r\n",
         kResultProtocolError, nullptr},
        {"chunk size above the range", chunkedHead + "FFFFFFFFFFFFFFFF\r\nhello\r\n",
         kResultProtocolError, nullptr},
        {"chunk without its line end", chunkedHead + "5\r\nhelloX\r\n0\r\n\r\n",
         kResultProtocolError, nullptr},
        {"closed before any answer", "", kResultControlConnectionClosed,
         "Control connection closed."},
        {"closed inside the head", "HTTP/1.1 200 OK\r\nContent-", kResultControlConnectionClosed,
         nullptr},
        {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123",
         kResultControlConnectionClosed,
         "Transfer aborted: closed by server, bytes expected 100, received 4."},
        {"chunked body closed early", chunkedHead + "5\r\nhello\r\n",
         kResultControlConnectionClosed, "bytes expected ?, received 5"},
        {"folded location", "HTTP/1.1 302 Found\r\nLocation: /a\r\n\tHost: evil\r\n\r\n",
         kResultProtocolError, "invalid redirect location"},
        {"101 is final", "HTTP/1.1 101 Switching Protocols\r\n\r\n", kResultHttpError,
         "Server return error: 101."},
    };
    // Loopback ports have five digits, so any stands for the server's in the request's size.
    const size_t requestSize = RequestSize("http://127.0.0.1:40000/file");
    for (const SScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedServer server(AnswerAndClose(requestSize, c.answer));
        CSessionPtr session = MakeSession();
        m_log.Get()->Clear();
        EXPECT_EQ(Get(*session, Url(server, "/file")), c.result) << m_log.Text();
        if (c.logged != nullptr) {
            EXPECT_TRUE(m_log.Contains(c.logged)) << m_log.Text();
        }
        EXPECT_FALSE(session->IsConnected());
    }
}

TEST_F(CHttpSessionTest, WellFormedOddAnswers) {
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const SScriptCase cases[] = {
        {"extension, 0x and leading zeros",
         chunkedHead + "5;name=value\r\nhello\r\n0x1\r\n \r\n0005\r\nworld\r\n0\r\n\r\n", kResultOk,
         nullptr},
        {"trailer fields", chunkedHead + "B\r\nhello world\r\n0\r\nX-Sum: 5\r\n\r\n", kResultOk,
         nullptr},
        {"interim answers first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world",
         kResultOk, nullptr},
        {"body until close", "HTTP/1.0 200 OK\r\n\r\nhello world", kResultOk, nullptr},
    };
    const size_t requestSize = RequestSize("http://127.0.0.1:40000/file");
    for (const SScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedServer server(AnswerAndClose(requestSize, c.answer));
        CSessionPtr session = MakeSession();
        ASSERT_EQ(Get(*session, Url(server, "/file")), c.result) << m_log.Text();
        EXPECT_EQ(Body().substr(0, 5), "hello");
        EXPECT_EQ(Body().substr(Body().size() - 5), "world");
    }
}

// A head dripped a byte at a time, each byte well within the time-out, must still arrive whole
// within it: the drip lasts half a minute, and the request ends at the one-second time-out long
// before, whether the head began at once or not.
TEST_F(CHttpSessionTest, ADrippedHeadEndsAtTheTimeout) {
    GetSettingsStore()->SetInt(kSettingConnectionTimeout, 1);
    const std::string drip = "X-Slow: " + std::string(300, 'a');
    const struct {
        const char* name;
        std::string prompt;
        std::string dripped;
    } cases[] = {
        {"from its first byte", "", "HTTP/1.1 200 OK\r\n" + drip},
        {"after its status line", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", drip},
    };
    const size_t requestSize = RequestSize("http://127.0.0.1:40000/file");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedServer server({Expect(requestSize), Greet(c.prompt),
                                testing::Trickle(c.dripped, 100), CloseConnection()});
        CSessionPtr session = MakeSession();
        m_log.Get()->Clear();
        EXPECT_EQ(Get(*session, Url(server, "/file")), kResultTimeout) << m_log.Text();
        EXPECT_TRUE(m_log.Contains("Timeout on: \"HTTP reply read\".")) << m_log.Text();
        EXPECT_FALSE(session->IsConnected());
    }
}

// Each answer redirects again: nine are followed, the tenth ends the request.
TEST_F(CHttpSessionTest, RedirectLoopEnds) {
    const std::string answer = "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 5\r\n"
                               "Connection: close\r\n\r\nmoved";
    CScriptedServer server({Greet(answer), Hold()}, 10);
    CSessionPtr session = MakeSession();
    EXPECT_EQ(Get(*session, Url(server, "/start")), kResultTooManyRedirects);
    ASSERT_TRUE(server.WaitForScriptEnd(5000));
    EXPECT_EQ(CountOf(server.GetReceived(), "GET "), 10u);
    EXPECT_EQ(CountOf(server.GetReceived(), "GET /loop "), 9u);
}

// More body than announced: exactly the announced bytes are kept and the connection, out of
// step with the answers, is not used again.
TEST_F(CHttpSessionTest, BodyLongerThanItsLength) {
    CScriptedServer server(
        {Greet("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA"), Hold()}, 2);
    CSessionPtr session = MakeSession();
    ASSERT_EQ(Get(*session, Url(server, "/a")), kResultOk);
    EXPECT_EQ(Body(), "hello");
    EXPECT_FALSE(session->IsConnected());
    ASSERT_EQ(Get(*session, Url(server, "/b")), kResultOk);
    EXPECT_EQ(Body(), "hello");
    EXPECT_EQ(CountOf(m_log.Text(), "Connecting to"), 2u);
}

// An idle kept connection on which the server said something unasked is given up.
TEST_F(CHttpSessionTest, UnaskedBytesOnAnIdleConnection) {
    const size_t requestSize = RequestSize("http://127.0.0.1:40000/same");
    CScriptedServer server({Expect(requestSize),
                            Greet("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Stall(100),
                            Greet("surprise"), Hold()},
                           2);
    CSessionPtr session = MakeSession();
    ASSERT_EQ(Get(*session, Url(server, "/same")), kResultOk);
    EXPECT_TRUE(session->IsConnected());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(Get(*session, Url(server, "/same")), kResultOk) << m_log.Text();
    EXPECT_EQ(Body(), "ok");
    EXPECT_TRUE(m_log.Contains("surprise"));
    EXPECT_TRUE(m_log.Contains("Trashed response received."));
    EXPECT_EQ(CountOf(m_log.Text(), "Connecting to"), 2u);
}

TEST_F(CHttpSessionTest, EarlyAnswerToAPost) {
    CScriptedServer server({Greet("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n"),
                            Hold()});
    CSessionPtr session = MakeSession();
    const std::string body = "data:" + std::string(1000, 'x');
    CRemoteResource request;
    ASSERT_TRUE(request.SetUrl(Url(server, "/form")));
    request.SetBlob(kPropPostData, body.data(), static_cast<int32_t>(body.size()));
    CMemoryStream stream(&m_body);
    EXPECT_EQ(session->Download(request, stream, 0, -1, m_log, nullptr), kResultHttp4xx)
        << m_log.Text();
}

class CRecordingCookieStore : public ICookieStore {
public:
    std::string GetCookiesForUrl(const std::string& host, const std::string& path,
                                 bool secure) override {
        lookups.push_back(host + path + (secure ? " secure" : ""));
        return "kept=1";
    }
    void ParseSetCookie(const std::string& value, const std::string& host,
                        const CDateTime&) override {
        stored.push_back(host + " " + value);
    }
    std::vector<std::string> lookups;
    std::vector<std::string> stored;
};

// Every cookie of an answer reaches the store; a dotless host is looked up as "host.local".
TEST_F(CHttpSessionTest, CookiesGoThroughTheStore) {
    CRecordingCookieStore store;
    SetSessionCookieStore(&store);
    CScriptedServer server({Greet("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\n"
                                  "Set-Cookie: b=2\r\nContent-Length: 0\r\n\r\n"),
                            Hold()});
    CSessionPtr session = MakeSession();
    const int32_t result =
        Get(*session, "http://localhost:" + std::to_string(server.GetPort()) + "/p/q");
    SetSessionCookieStore(nullptr);
    ASSERT_EQ(result, kResultOk) << m_log.Text();
    EXPECT_EQ(store.stored, (std::vector<std::string>{"localhost a=1; Path=/", "localhost b=2"}));
    EXPECT_EQ(store.lookups, std::vector<std::string>{"localhost.local/p/q"});
    ASSERT_TRUE(server.WaitForReceived(1, 5000));
    EXPECT_TRUE(m_log.Contains("Cookie: kept=1"));

    // Back on the process's store, which holds nothing for this server, nothing is sent.
    CScriptedServer plain({Greet("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), Hold()});
    CSessionPtr other = MakeSession();
    m_log.Get()->Clear();
    ASSERT_EQ(Get(*other, Url(plain, "/")), kResultOk);
    EXPECT_FALSE(m_log.Contains("Cookie:"));
}

// What the loop hands the authentication and asks of it; every state it makes reports here.
class CRecordingAuthentication : public IHttpAuthentication, public IPasswordStore {
public:
    class CState : public IHttpAuthState {
    public:
        CState(CRecordingAuthentication& owner, bool prompt) : m_owner(owner), m_prompt(prompt) {}
        bool NeedsPrompt() const override { return m_prompt; }
        int32_t PromptStep(ILog*) override {
            m_prompt = false;
            ++m_owner.prompts;
            return kResultOk;
        }
        void PreemptiveBasicStep() override {}
        bool ChallengeStep(const CByteBuffer&) override {
            // The first challenge is answered with Basic credentials, a second one is final.
            m_method = 1;
            return ++m_owner.challenges == 1;
        }
        void OnRedirect() override {}
        void RememberStep() override {
            if (m_method != 0)
                ++m_owner.remembered;
        }
        std::string GetAuthorization() const override {
            return m_method == 1 ? "Basic Ym9iOnN0b3JlZA==" : "";
        }
        int32_t GetMethod() const override { return m_method; }

    private:
        CRecordingAuthentication& m_owner;
        bool m_prompt;
        int32_t m_method = 0;
    };

    std::unique_ptr<IHttpAuthState> BeginRequestLoop(CHttpSession&, CRemoteResource&,
                                                     const std::string& userName,
                                                     const std::string& password,
                                                     bool prompt) override {
        logins.push_back(userName + ":" + password + (prompt ? " prompt" : ""));
        return std::make_unique<CState>(*this, prompt);
    }
    std::string Lookup(const std::string& key) override {
        lookups.push_back(key);
        return "stored";
    }
    void SetPassword(const std::string&, const std::string&) override {}

    std::vector<std::string> logins;
    std::vector<std::string> lookups;
    int prompts = 0;
    int challenges = 0;
    int remembered = 0;
};

// With an authentication installed, a 401 goes to its challenge step and the request is sent
// again with its credentials, which the log masks; the stored password is looked up first.
TEST_F(CHttpSessionTest, AuthenticationAnswersAChallenge) {
    CRecordingAuthentication authentication;
    SetHttpAuthentication(&authentication);
    SetSessionPasswordStore(&authentication);
    const std::string url = "http://bob@127.0.0.1:40000/secret";
    CRemoteResource sized;
    sized.SetUrl(url);
    std::string second;
    BuildHttpRequest(sized, GetSettingsStore(), "GET", false, 0, -1,
                     "Basic Ym9iOnN0b3JlZA==", second);
    CScriptedServer server({Expect(RequestSize(url)),
                            Greet("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n"
                                  "Content-Length: 6\r\n\r\ndenied"),
                            Expect(second.size()),
                            Greet("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret"), Hold()});
    CSessionPtr session = MakeSession();
    const std::string port = std::to_string(server.GetPort());
    const int32_t result = Get(*session, "http://bob@127.0.0.1:" + port + "/secret");

    // The user name "$" asks before anything is sent.
    CScriptedServer plain({Greet("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), Hold()});
    CSessionPtr other = MakeSession();
    const int32_t prompted = Get(*other, "http://$@127.0.0.1:" + std::to_string(plain.GetPort()));
    SetHttpAuthentication(nullptr);
    SetSessionPasswordStore(nullptr);

    ASSERT_EQ(result, kResultOk) << m_log.Text();
    EXPECT_EQ(Body(), "");
    EXPECT_EQ(authentication.lookups, std::vector<std::string>{"http://bob@127.0.0.1:" + port});
    EXPECT_EQ(authentication.challenges, 1);
    EXPECT_EQ(authentication.remembered, 1);
    EXPECT_NE(server.GetReceived().find("Authorization: Basic Ym9iOnN0b3JlZA==\r\n"),
              std::string::npos);
    EXPECT_TRUE(m_log.Contains("Authorization: *****"));
    EXPECT_FALSE(m_log.Contains("Ym9iOnN0b3JlZA=="));
    EXPECT_EQ(prompted, kResultOk);
    EXPECT_EQ(authentication.logins, (std::vector<std::string>{"bob:stored", ": prompt"}));
    EXPECT_EQ(authentication.prompts, 1);
}

// With Basic switched off nothing answers a Basic challenge: the 401 is final and no
// credentials go out.
TEST_F(CHttpSessionTest, UnauthorizedWhenNoMethodAnswers) {
    GetSettingsStore()->SetInt(kSettingHttpEnableBasicAuthentication, 0);
    CScriptedServer server({Greet("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n"
                                  "Content-Length: 6\r\n\r\ndenied"),
                            Hold()});
    CSessionPtr session = MakeSession();
    EXPECT_EQ(Get(*session, "http://bob:pw@127.0.0.1:" + std::to_string(server.GetPort()) + "/"),
              kResultRemoteAccessDenied);
    EXPECT_TRUE(m_log.Contains("401 access denied."));
    EXPECT_FALSE(m_log.Contains("Authorization:"));
    EXPECT_TRUE(session->IsConnected());
}

// Through an http:// proxy the request names the whole address; through SOCKS (and a tunnel) it
// goes as on a direct connection, once the handshake is done; an ftp:// proxy is never spoken to.
TEST_F(CHttpSessionTest, ThroughAnHttpProxy) {
    CScriptedServer proxy({Greet("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Hold()});
    CSessionPtr session = MakeSession();
    session->SetProxyUrl("http://127.0.0.1:" + std::to_string(proxy.GetPort()));
    ASSERT_EQ(Get(*session, "http://user:secret@far.example/page?q=1"), kResultOk) << m_log.Text();
    EXPECT_EQ(Body(), "ok");
    ASSERT_TRUE(proxy.WaitForReceived(20, 5000));
    EXPECT_TRUE(proxy.GetReceived().starts_with("GET http://far.example/page?q=1 HTTP/1.1\r\n"))
        << proxy.GetReceived();
    EXPECT_EQ(proxy.GetReceived().find("secret"), std::string::npos);

    CScriptedServer socksProxy(
        testing::ProxyScript({{3, testing::Socks5Choice(0)}, {10, testing::Socks5Reply(0)}}, false,
                             "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    CSessionPtr socks = MakeSession();
    socks->SetProxyUrl("socks5://127.0.0.1:" + std::to_string(socksProxy.GetPort()));
    ASSERT_EQ(Get(*socks, "http://127.0.0.1:4321/page"), kResultOk) << m_log.Text();
    EXPECT_EQ(Body(), "ok");
    const std::string request = "GET /page HTTP/1.1\r\n";
    ASSERT_TRUE(socksProxy.WaitForReceived(13 + request.size(), 5000));
    EXPECT_EQ(socksProxy.GetReceived().substr(13, request.size()), request);

    CScriptedServer ftpProxy({Greet("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Hold()});
    CSessionPtr refused = MakeSession();
    refused->SetProxyUrl("ftp://127.0.0.1:" + std::to_string(ftpProxy.GetPort()));
    EXPECT_EQ(Get(*refused, "http://far.example/page"), kResultNotSupported);
    EXPECT_EQ(ftpProxy.GetReceived(), "");

    // The HTTP proxy fetches an ftp:// address: its user name stays in the address, the password
    // goes as Basic credentials only.
    CScriptedServer ftpGateway({Greet("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Hold()});
    CSessionPtr ftp(new CHttpSession(kSchemeFtp));
    ftp->SetProxyUrl("http://127.0.0.1:" + std::to_string(ftpGateway.GetPort()));
    ASSERT_EQ(Get(*ftp, "ftp://alice:secret@far.example/file.bin"), kResultOk) << m_log.Text();
    EXPECT_EQ(Body(), "ok");
    ASSERT_TRUE(ftpGateway.WaitForReceived(20, 5000));
    const std::string sent = ftpGateway.GetReceived();
    EXPECT_TRUE(sent.starts_with("GET ftp://alice@far.example/file.bin HTTP/1.1\r\n")) << sent;
    EXPECT_NE(sent.find("Authorization: Basic YWxpY2U6c2VjcmV0\r\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("secret"), std::string::npos);
}

// A proxy address that names its user alone logs in with the password stored for that address.
TEST_F(CHttpSessionTest, AProxyLoginTakesItsStoredPassword) {
    CRecordingAuthentication passwords;
    SetSessionPasswordStore(&passwords);
    CScriptedServer socksProxy(
        testing::ProxyScript({{3, testing::Socks5Choice(2)},
                              {14, testing::Socks5LoginStatus(0)},
                              {10, testing::Socks5Reply(0)}},
                             false, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    CSessionPtr session = MakeSession();
    const std::string proxy = "socks5://alice@127.0.0.1:" + std::to_string(socksProxy.GetPort());
    session->SetProxyUrl(proxy);
    const int32_t result = Get(*session, "http://127.0.0.1:4321/page");
    SetSessionPasswordStore(nullptr);

    ASSERT_EQ(result, kResultOk) << m_log.Text();
    EXPECT_EQ(Body(), "ok");
    EXPECT_EQ(socksProxy.GetReceived().substr(3, 14), std::string("\x01\x05"
                                                                  "alice\x06"
                                                                  "stored"));
    EXPECT_EQ(passwords.lookups, std::vector<std::string>{proxy});
    EXPECT_EQ(m_log.Text().find("stored"), std::string::npos);
}

// A stop from another thread ends a download that waits for a stalled server at once.
TEST_F(CHttpSessionTest, AbortFromAnotherThread) {
    const size_t requestSize = RequestSize("http://127.0.0.1:40000/slow");
    CScriptedServer server({Expect(requestSize),
                            Greet("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nstart"),
                            Stall(30000)});
    CSessionPtr session = MakeSession();
    std::atomic<int32_t> result{-1};
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] { result = Get(*session, Url(server, "/slow")); });
    EXPECT_TRUE(server.WaitForReceived(requestSize, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    session->Abort();
    worker.join();
    EXPECT_EQ(result.load(), kResultStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Get(*session, Url(server, "/again")), kResultStopped);
}

TEST_F(CHttpSessionTest, UploadIsNotOffered) {
    CSessionPtr session = MakeSession();
    CMemoryStream stream(nullptr);
    EXPECT_EQ(session->Upload(m_request, stream, m_log, nullptr), kResultNotSupported);
}

} // namespace
} // namespace tollaven
