// Where one answer ends and the next begins on a kept connection: answers without a body,
// lengths and ranges that frame nothing sound, a connection the server dropped while idle, and
// the socket left as the kernel tunes it.

#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/base/result_code.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "net/http/http_session.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "platform/net/socket_error.h"
#include "tests/net/support/http_session_fixture.h"
#include "tests/peers/scripted_server.h"

namespace tollaven {
namespace {

using testing::CloseConnection;
using testing::CountOf;
using testing::CScriptedServer;
using testing::CSessionPtr;
using testing::Expect;
using testing::Greet;
using testing::Hold;
using testing::MakeSession;
using testing::Reset;
using testing::SPeerStep;
using testing::Stall;
using testing::Url;

using Script = std::vector<SPeerStep>;

std::string Answer(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A port like the scripted server's, for the sizes of the requests it waits for.
const std::string kSomeUrl = "http://127.0.0.1:40000";

class CHttpSessionFramingTest : public testing::CHttpSessionTest {
protected:
    // HEAD `url` with the session: the result.
    int32_t Head(CHttpSession& session, const std::string& url) {
        m_request = CRemoteResource();
        EXPECT_TRUE(m_request.SetUrl(url));
        return session.QueryRemoteInfo(m_request, m_log);
    }
    size_t Connects() const { return CountOf(m_log.Text(), "Connecting to"); }
};

// The server closes a kept connection without a word, and the request meets the closed
// connection before any answer: it goes again at once on a new connection. A request that got
// part of an answer, or that is not safe to send twice, fails as it did.
TEST_F(CHttpSessionFramingTest, ARequestOnAConnectionTheServerDroppedGoesAgainOnce) {
    const size_t getA = RequestSize(kSomeUrl + "/a");
    const size_t getB = RequestSize(kSomeUrl + "/b");
    struct SCase {
        const char* name;
        Script end; // what the first connection does with the second request
        int32_t result;
        size_t connects;
    } cases[] = {
        {"closed unanswered", {Expect(getB), CloseConnection()}, kResultOk, 2},
        {"reset unanswered", {Expect(getB), Reset()}, kResultOk, 2},
        {"closed inside the answer",
         {Expect(getB), Greet("HTTP/1.1 200 OK\r\nContent-"), CloseConnection()},
         kResultControlConnectionClosed,
         1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Script first = {Expect(getA), Greet(Answer("first"))};
        first.insert(first.end(), c.end.begin(), c.end.end());
        CScriptedServer server({first, {Expect(getB), Greet(Answer("second")), Hold()}});
        CSessionPtr session = MakeSession();
        m_log.Get()->Clear();
        ASSERT_EQ(Get(*session, Url(server, "/a")), kResultOk) << m_log.Text();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Get(*session, Url(server, "/b")), c.result) << m_log.Text();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (c.result == kResultOk) {
            EXPECT_EQ(Body(), "second");
        }
        EXPECT_EQ(Connects(), c.connects) << m_log.Text();
    }

    // The server drops the kept connection just after the connect before the request found it
    // good: the request still gets its answer, on a new connection.
    for (const char* end : {"closed", "reset"}) {
        SCOPED_TRACE(std::string("dropped after the connect, ") + end);
        Script first = {Expect(getA), Greet(Answer("first")), Stall(100)};
        first.push_back(std::string(end) == "closed" ? CloseConnection() : Reset());
        CScriptedServer server({first, {Expect(getB), Greet(Answer("second")), Hold()}});
        CSessionPtr session = MakeSession();
        m_log.Get()->Clear();
        ASSERT_EQ(Get(*session, Url(server, "/a")), kResultOk) << m_log.Text();
        CRemoteResource next;
        ASSERT_TRUE(next.SetUrl(Url(server, "/b")));
        ASSERT_EQ(session->Connect(next, m_log), kResultOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(Get(*session, Url(server, "/b")), kResultOk) << m_log.Text();
        EXPECT_EQ(Body(), "second");
        EXPECT_EQ(Connects(), 2u) << m_log.Text();
    }

    // A POST may have been carried out before the connection broke: it is not sent twice.
    CScriptedServer server({{Expect(getA), Greet(Answer("first")), Expect(1), Reset()}, {Hold()}});
    CSessionPtr session = MakeSession();
    m_log.Get()->Clear();
    ASSERT_EQ(Get(*session, Url(server, "/a")), kResultOk);
    const std::string form = "data:x=1";
    CRemoteResource post;
    ASSERT_TRUE(post.SetUrl(Url(server, "/form")));
    post.SetBlob(kPropPostData, form.data(), static_cast<int32_t>(form.size()));
    CMemoryStream stream(&m_body);
    EXPECT_NE(session->Download(post, stream, 0, -1, m_log, nullptr), kResultOk);
    EXPECT_EQ(Connects(), 1u) << m_log.Text();
}

// Bytes behind an answer that has no body belong to no request: the connection that carries
// them is not used again, and the next request goes on a new one.
TEST_F(CHttpSessionFramingTest, BytesBehindAnAnswerWithoutBodyEndTheConnectionsReuse) {
    const size_t get = RequestSize(kSomeUrl + "/next");
    struct SCase {
        const char* name;
        bool head; // the first request is a HEAD, else a GET
        std::string answer;
        int32_t result;
    } cases[] = {
        {"HEAD", true, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstray", kResultOk},
        {"204", false, "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\nstray",
         kResultHttpError},
        {"304", false, "HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\nstray",
         kResultHttpError},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t first = RequestSize(kSomeUrl + "/first", c.head ? "HEAD" : "GET");
        CScriptedServer server({{Expect(first), Greet(c.answer), Hold()},
                                {Expect(get), Greet(Answer("next")), Hold()}});
        CSessionPtr session = MakeSession();
        m_log.Get()->Clear();
        const std::string url = Url(server, "/first");
        EXPECT_EQ(c.head ? Head(*session, url) : Get(*session, url), c.result) << m_log.Text();
        ASSERT_EQ(Get(*session, Url(server, "/next")), kResultOk) << m_log.Text();
        EXPECT_EQ(Body(), "next");
        EXPECT_EQ(Connects(), 2u) << m_log.Text();
    }
}

// 204 and 304 never have a body, whatever their head announces, and a 206 without its range
// and without a body is over at its blank line: none waits for the time-out.
TEST_F(CHttpSessionFramingTest, AnswersWithoutBodyEndAtTheirHead) {
    GetSettingsStore()->SetInt(kSettingConnectionTimeout, 30);
    const size_t get = RequestSize(kSomeUrl + "/a");
    struct SCase {
        const char* name;
        std::string answer;
        int32_t result;
        bool kept; // the connection carries the next request
    } cases[] = {
        {"204 with a length", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n",
         kResultHttpError, true},
        {"304 with a length", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n",
         kResultHttpError, true},
        {"206 without range", "HTTP/1.1 206 Partial Content\r\nContent-Length: 0\r\n\r\n",
         kResultProtocolError, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedServer server(
            {{Expect(get), Greet(c.answer), Expect(get), Greet(Answer("b")), Hold()},
             {Expect(get), Greet(Answer("b")), Hold()}});
        CSessionPtr session = MakeSession();
        m_log.Get()->Clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Get(*session, Url(server, "/a")), c.result) << m_log.Text();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        ASSERT_EQ(Get(*session, Url(server, "/a")), kResultOk) << m_log.Text();
        EXPECT_EQ(Body(), "b");
        EXPECT_EQ(Connects(), c.kept ? 1u : 2u) << m_log.Text();
    }
}

// A 206 must cover what was asked: the rest of the file up to its total, or the end asked for.
TEST_F(CHttpSessionFramingTest, APartialAnswerThatStopsShortIsNoWholeFile) {
    struct SCase {
        const char* name;
        int64_t offset;
        int64_t length;
        const char* range;
        std::string body;
        int32_t result;
    } cases[] = {
        {"not resuming, short", 0, -1, "bytes 0-4/10", "01234", kResultResumeNotHonoured},
        {"resuming, short", 1000, -1, "bytes 1000-1004/1010", "abcde", kResultResumeNotHonoured},
        {"asked end, short", 0, 8, "bytes 0-4/10", "01234", kResultResumeNotHonoured},
        {"resuming to the end", 1000, -1, "bytes 1000-1009/1010", "abcdefghij", kResultOk},
        {"asked end reached", 2, 5, "bytes 2-6/10", "23456", kResultOk},
        {"unknown total", 1000, -1, "bytes 1000-1004/*", "abcde", kResultOk},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t end = c.length < 0 ? -1 : c.offset + c.length - 1;
        CRemoteResource sized;
        sized.SetUrl(kSomeUrl + "/file");
        std::string request;
        BuildHttpRequest(sized, GetSettingsStore(), "GET", false, c.offset, end, "", request);
        CScriptedServer server(testing::AnswerAndClose(
            request.size(),
            "HTTP/1.1 206 Partial Content\r\nContent-Range: " + std::string(c.range) +
                "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body));
        CSessionPtr session = MakeSession();
        m_log.Get()->Clear();
        EXPECT_EQ(Get(*session, Url(server, "/file"), c.offset, c.length), c.result)
            << m_log.Text();
        if (c.result == kResultOk) {
            EXPECT_EQ(Body(), c.body);
        } else {
            EXPECT_EQ(Body(), "");
            EXPECT_TRUE(m_log.Contains("Incorrect range end returned")) << m_log.Text();
        }
    }
}

// A length that is no length frames no body: reading to the close would pass off whatever
// came as the whole file.
TEST_F(CHttpSessionFramingTest, ALengthThatIsNoLengthIsAProtocolError) {
    const size_t get = RequestSize(kSomeUrl + "/file");
    struct SCase {
        const char* length;
        int32_t result;
    } cases[] = {
        {"-5", kResultProtocolError},   {"99999999999999999999", kResultProtocolError},
        {"+5", kResultProtocolError},   {"5, 6", kResultProtocolError},
        {"5abc", kResultProtocolError}, {"5, 5", kResultOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CScriptedServer server(testing::AnswerAndClose(
            get, "HTTP/1.1 200 OK\r\nContent-Length: " + std::string(c.length) + "\r\n\r\nhello"));
        CSessionPtr session = MakeSession();
        EXPECT_EQ(Get(*session, Url(server, "/file")), c.result) << m_log.Text();
        if (c.result == kResultOk) {
            EXPECT_EQ(Body(), "hello");
        } else {
            EXPECT_EQ(Body(), "");
        }
    }
}

// The client's socket connected to `port` on loopback, found among the process's descriptors;
// -1 when there is none.
int FindClientSocket(uint16_t port) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
        return -1;
    int found = -1;
    while (dirent* entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        struct stat facts {};
        sockaddr_in peer{};
        socklen_t size = sizeof(peer);
        if (fd > 2 && ::fstat(fd, &facts) == 0 && S_ISSOCK(facts.st_mode) &&
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == port) {
            found = fd;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// Setting SO_RCVBUF ends the kernel's tuning of the receive buffer for the rest of the
// connection, and Linux then reports twice the size set: a body must leave the buffer alone.
TEST_F(CHttpSessionFramingTest, BodiesLeaveTheReceiveBufferToTheKernel) {
    const size_t get = RequestSize(kSomeUrl + "/file");
    const std::string body(100003, 'b');
    CScriptedServer server(
        Script{Expect(get), Greet(Answer("")), Expect(get), Greet(Answer(body)), Hold()});
    CSessionPtr session = MakeSession();
    ASSERT_EQ(Get(*session, Url(server, "/file")), kResultOk);
    const int fd = FindClientSocket(server.GetPort());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(Get(*session, Url(server, "/file")), kResultOk);
    ASSERT_EQ(FindClientSocket(server.GetPort()), fd);
    int size = 0;
    socklen_t length = sizeof(size);
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length), 0);
    EXPECT_NE(size, 2 * static_cast<int>(body.size()));
}

} // namespace
} // namespace tollaven
