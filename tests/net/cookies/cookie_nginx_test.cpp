// Cookies through the HTTP session and the process's store against nginx on loopback: what a
// server sets comes back on the next request, and what has an expiry survives the file.
#include <gtest/gtest.h>

#include <string>

#include "core/base/result_code.h"
#include "net/cookies/cookie_file.h"
#include "net/cookies/cookie_store.h"
#include "tests/net/support/http_session_fixture.h"
#include "tests/peers/nginx_peer.h"
#include "tests/support/whole_file.h"

namespace tollaven {
namespace {

using testing::CHttpSessionTest;
using testing::CNginxPeer;
using testing::CSessionPtr;
using testing::MakeSession;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

class CCookieNginxTest : public CHttpSessionTest {
protected:
    void SetUp() override {
        CHttpSessionTest::SetUp();
        GetCookieStore()->RemoveAll();
        if (!CNginxPeer::IsInstalled())
            TOLLAVEN_MISSING_PEER("nginx");
        // "/echo" answers with the Cookie field it was sent.
        ASSERT_TRUE(m_nginx.Start(R"(
        location = /set {
            add_header Set-Cookie "plain=1; Path=/";
            add_header Set-Cookie "other=2";
            add_header Set-Cookie "safe=3; Secure; Path=/";
            add_header Set-Cookie "old=4; Expires=Thu, 01-Jan-1970 00:00:01 GMT";
            return 200 "set";
        }
        location = /persist {
            add_header Set-Cookie "kept=5; Expires=Thu, 01-Jan-2099 00:00:00 GMT; Path=/";
            return 200 "persist";
        }
        location = /echo { return 200 "$http_cookie"; }
)")) << m_nginx.GetError();
        m_session = MakeSession();
    }
    void TearDown() override {
        m_session.reset();
        GetCookieStore()->RemoveAll();
        CHttpSessionTest::TearDown();
    }

    // The body of a GET of `path`.
    std::string Fetch(const std::string& path) {
        EXPECT_EQ(Get(*m_session, m_nginx.Url(path)), kResultOk) << m_log.Text();
        return Body();
    }

    CNginxPeer m_nginx;
    CSessionPtr m_session;
};

TEST_F(CCookieNginxTest, TheNextRequestCarriesThePlainCookies) {
    EXPECT_EQ(Fetch("/echo"), "");
    EXPECT_EQ(Fetch("/set"), "set");
    EXPECT_EQ(Fetch("/echo"), "plain=1; other=2");
}

TEST_F(CCookieNginxTest, CookiesWithAnExpirySurviveTheFile) {
    const std::string path = LocalPath("Cookies.txt");
    Fetch("/set");
    Fetch("/persist");
    EXPECT_EQ(Fetch("/echo"), "plain=1; other=2; kept=5");
    ASSERT_EQ(SaveCookiesAndNotify(path), 1);
    GetCookieStore()->RemoveAll();
    EXPECT_EQ(Fetch("/echo"), "");
    ASSERT_EQ(LoadCookiesFrom(path), 1);
    EXPECT_EQ(Fetch("/echo"), "kept=5");
}

TEST_F(CCookieNginxTest, AShutDownAfterAFailedLoadLeavesTheFile) {
    const std::string path = LocalPath("Cookies.txt");
    const std::string foreign = "not a cookie file\r\n";
    WriteWholeFile(path, foreign);
    EXPECT_EQ(LoadCookiesFrom(path), 0);
    // Requests that set nothing leave the store as the load left it.
    EXPECT_EQ(Fetch("/echo"), "");
    EXPECT_EQ(SaveCookiesAndNotify(path), 0);
    EXPECT_EQ(ReadWholeFile(path), foreign);
    // Once a server has set a cookie, the unreadable file moves aside.
    Fetch("/persist");
    ASSERT_EQ(SaveCookiesAndNotify(path), 1);
    EXPECT_EQ(ReadWholeFile(path + ".bad"), foreign);
}

} // namespace
} // namespace tollaven
