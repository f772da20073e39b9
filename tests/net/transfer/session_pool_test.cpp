#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/log/log_registry.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/tasks/clock_source.h"
#include "core/url/url_scheme.h"
#include "net/ftp/ftp_session.h"
#include "net/http/http_session.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/session/protocol_session.h"
#include "net/transfer/proxy_choice.h"
#include "net/transfer/session_pool.h"

namespace tollaven {
namespace {

// Time that moves only when a test adds to it, so idle periods are exact and need no waiting.
class CFakeClock : public IClockSource {
public:
    int64_t GetMillisecondsSinceStart() override { return now.load(); }
    std::atomic<int64_t> now{1000000};
};

// A session with no network: it is connected or not as the test says.
class CIdleSession : public CProtocolSession {
public:
    CIdleSession(int32_t scheme, std::atomic<int>* deleted)
        : CProtocolSession(scheme), m_deleted(deleted) {}

    // Reports success but leaves the connected flag alone; a test that wants the session kept
    // calls SetConnected(true) itself.
    int32_t Connect(CRemoteResource&, ILog*) override { return 0; }
    int32_t Download(CRemoteResource&, IByteStream&, int64_t, int64_t, ILog*,
                     ITransferProgress*) override {
        return 0;
    }
    int32_t Upload(CRemoteResource&, IByteStream&, ILog*, ITransferProgress*) override {
        return 100;
    }
    int32_t QueryRemoteInfo(CRemoteResource&, ILog*) override { return 0; }
    // Independent of the connected flag, so a session can still count as connected while its peer
    // is gone.
    bool CheckAlive() override { return alive.load(); }
    void Close() override {
        closes.fetch_add(1);
        SetConnected(false);
    }

    std::atomic<bool> alive{true};
    std::atomic<int> closes{0};

protected:
    // Being protected, it keeps tests from deleting a session or putting one on the stack; the
    // counter shows when the pool's side has let go of it.
    ~CIdleSession() override { m_deleted->fetch_add(1); }

private:
    // Belongs to the fixture and must outlive the session, because the destructor writes to it.
    std::atomic<int>* m_deleted;
};

// Uses EXPECT because ASSERT cannot return from a function with a result; a refused address is
// recorded as a failure and the request is returned all the same.
CRemoteResource MakeRequest(const std::string& url) {
    CRemoteResource request;
    EXPECT_TRUE(request.SetUrl(url));
    return request;
}

class ProxyChoiceTest : public ::testing::Test {
protected:
    // Gives each scheme a different proxy, so the address that comes back tells which entry was
    // used.
    void SetUp() override {
        CSettingsStore* store = GetSettingsStore();
        store->SetText(kSettingProxyHttp, "http://proxy.example:3128");
        store->SetInt(kSettingProxyHttpEnabled, 1);
        store->SetText(kSettingProxyHttps, "http://secure.example:8080");
        store->SetInt(kSettingProxyHttpsEnabled, 1);
        store->SetText(kSettingProxyFtp, "socks5://user:pw@socks.example:1080");
        store->SetInt(kSettingProxyFtpEnabled, 1);
        store->SetInt(kSettingProxySkipListEnabled, 1);
        // The blank after the semicolon matters: the "skip list name with blanks" row passes only
        // if mirror.example matches in spite of it.
        store->SetText(kSettingProxySkipList, "*.internal.example; mirror.example");
        store->SetInt(kSettingProxySkipLocalEnabled, 1);
    }
    // The store is shared by the whole process, so entries left here would send the requests of
    // later tests through a proxy. It writes empty texts and zeros and does not bring back earlier
    // values.
    void TearDown() override {
        for (uint16_t id :
             {kSettingProxyHttp, kSettingProxyHttps, kSettingProxyFtp, kSettingProxySkipList})
            GetSettingsStore()->SetText(id, "");
        for (uint16_t id :
             {kSettingProxyHttpEnabled, kSettingProxyHttpsEnabled, kSettingProxyFtpEnabled,
              kSettingProxySkipListEnabled, kSettingProxySkipLocalEnabled})
            GetSettingsStore()->SetInt(id, 0);
    }
};

TEST_F(ProxyChoiceTest, TheProxyFollowsSchemeSkipRulesAndTheRequestsOwn) {
    struct SCase {
        const char* name;
        const char* url;
        const char* ownProxy; // null: none
        const char* expected;
    };
    const SCase cases[] = {
        {"http", "http://www.example.com/a", nullptr, "http://proxy.example:3128"},
        {"https", "https://www.example.com/a", nullptr, "http://secure.example:8080"},
        {"ftp keeps the login", "ftp://ftp.example.com/a", nullptr,
         "socks5://user:pw@socks.example"},
        {"host without a dot", "http://intranet/a", nullptr, ""},
        {"host with only a final dot", "http://intranet./a", nullptr, ""},
        {"skip list mask", "http://files.internal.example/a", nullptr, ""},
        {"skip list name with blanks", "http://mirror.example/a", nullptr, ""},
        {"request's own proxy wins over skip local", "http://intranet/a", "http://own.example:9000",
         "http://own.example:9000"},
        {"request's own empty proxy goes direct", "http://www.example.com/a", "", ""},
        {"NO goes direct", "http://www.example.com/a", "NO", ""},
        {"no in any letter case goes direct", "http://www.example.com/a", "no", ""},
        {"No goes direct", "http://www.example.com/a", "No", ""},
        {"a host named nothing else", "http://www.example.com/a", "now", "http://now"},
        {"other schemes go direct", "mailto:someone@example.com", nullptr, ""},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        CRemoteResource request = MakeRequest(test.url);
        if (test.ownProxy != nullptr)
            request.SetText(kPropRequestProxy, test.ownProxy);
        std::string proxy = ChooseProxy(request);
        // The key is a composed address; a trailing '/' says nothing.
        if (!proxy.empty() && proxy.back() == '/')
            proxy.pop_back();
        EXPECT_EQ(proxy, test.expected);
    }
}

TEST_F(ProxyChoiceTest, SwitchedOffEntriesAndRulesHaveNoEffect) {
    // Only the switch changes; the address stays in the store and must still be ignored.
    GetSettingsStore()->SetInt(kSettingProxyHttpEnabled, 0);
    EXPECT_EQ(ChooseProxy(MakeRequest("http://www.example.com/")), "");
    GetSettingsStore()->SetInt(kSettingProxyHttpEnabled, 1);
    GetSettingsStore()->SetInt(kSettingProxySkipLocalEnabled, 0);
    GetSettingsStore()->SetInt(kSettingProxySkipListEnabled, 0);
    // Each host was caught by a different rule, intranet by skip local and mirror.example by the
    // list, so the two lines check the two switches separately.
    EXPECT_NE(ChooseProxy(MakeRequest("http://intranet/")), "");
    EXPECT_NE(ChooseProxy(MakeRequest("http://mirror.example/")), "");
    EXPECT_TRUE(IsLocalHostName("localhost"));
    EXPECT_FALSE(IsLocalHostName("127.0.0.1"));
}

class SessionPoolTest : public ::testing::Test {
protected:
    SessionPoolTest() {
        m_pool.SetSessionFactory([this](int32_t scheme, const std::string& proxy) {
            // Notes each creation as scheme times 1000 plus the proxy's length: http (1) with an
            // empty proxy gives 1000, ftp (3) gives 3000. A reused session adds no entry.
            made.push_back(scheme * 1000 + static_cast<int32_t>(proxy.size()));
            auto* session = new CIdleSession(scheme, &m_deleted);
            // Without this the session would not follow the fake clock, and moving it would not
            // age the session.
            session->SetClockSource(&m_clock);
            return session;
        });
    }

    // The cast holds because the fixture's factory makes nothing but CIdleSession.
    CIdleSession* Acquire(const std::string& url) {
        return static_cast<CIdleSession*>(m_pool.AcquireSession(MakeRequest(url)));
    }

    CFakeClock m_clock;
    std::atomic<int> m_deleted{0};
    std::vector<int32_t> made;
    // Declared last and so destroyed first: sessions deleted along with the pool still find the
    // clock and the counter alive.
    CSessionPool m_pool;
};

TEST_F(SessionPoolTest, OnlyHttpAndFtpGetSessions) {
    EXPECT_EQ(m_pool.AcquireSession(MakeRequest("https://www.example.com/")), nullptr);
    EXPECT_EQ(m_pool.AcquireSession(MakeRequest("ftps://www.example.com/")), nullptr);
    EXPECT_EQ(m_pool.AcquireSession(MakeRequest("mailto:a@example.com")), nullptr);
    // The refusals come before the factory is asked, so no session is made and thrown away.
    EXPECT_TRUE(made.empty());
    CIdleSession* http = Acquire("http://www.example.com/");
    CIdleSession* ftp = Acquire("ftp://ftp.example.com/");
    ASSERT_NE(http, nullptr);
    ASSERT_NE(ftp, nullptr);
    EXPECT_EQ(http->GetScheme(), 1);
    EXPECT_EQ(ftp->GetScheme(), 3);
    EXPECT_NE(http->GetLogId(), 0u);
    m_pool.ReleaseSession(http);
    m_pool.ReleaseSession(ftp);
}

TEST_F(SessionPoolTest, BusySessionsAreNotSharedAndIdleOnesAreReusedInOrder) {
    CIdleSession* first = Acquire("http://www.example.com/a");
    CIdleSession* second = Acquire("http://www.example.com/b");
    ASSERT_NE(first, second);
    EXPECT_EQ(m_pool.GetSessionCount(), 2);
    EXPECT_EQ(m_pool.GetBusyCount(), 2);
    // Without the connected flag both sessions would be deleted on release and the pointers below
    // would dangle.
    first->SetConnected(true);
    second->SetConnected(true);
    // A stop meant for one transfer must not reach the next user of the session, so the release
    // has to clear it.
    second->SetStopped(true);
    m_pool.ReleaseSession(second);
    EXPECT_FALSE(second->IsStopped());
    m_pool.ReleaseSession(first);
    EXPECT_EQ(m_pool.GetBusyCount(), 0);
    // The second session was released earlier, so handing out the longest idle one would return it
    // here; the first is expected instead.
    EXPECT_EQ(Acquire("http://www.example.com/c"), first);
    EXPECT_TRUE(first->IsInUse());
    EXPECT_EQ(Acquire("http://www.example.com/d"), second);
    CIdleSession* other = Acquire("http://other.example.com/");
    EXPECT_NE(other, first);
    // Three creations for five acquisitions: /c and /d were served from the pool, and only the
    // other host needed a new session.
    EXPECT_EQ(made.size(), 3u);
    for (CIdleSession* session : {first, second, other})
        m_pool.ReleaseSession(session);
}

TEST_F(SessionPoolTest, ReuseNeedsTheSameProxyAndAFittingLogin) {
    CIdleSession* anonymous = Acquire("ftp://ftp.example.com/");
    anonymous->SetConnected(true);
    m_pool.ReleaseSession(anonymous);
    CIdleSession* named = Acquire("ftp://alice@ftp.example.com/");
    EXPECT_NE(named, anonymous);
    EXPECT_EQ(named->GetUserName(), "alice");
    named->SetConnected(true);
    m_pool.ReleaseSession(named);
    // User names are compared without regard to letter case, so ALICE gets the session logged in
    // as alice.
    EXPECT_EQ(Acquire("ftp://ALICE@ftp.example.com/x"), named);
    m_pool.ReleaseSession(named);

    CRemoteResource proxied = MakeRequest("ftp://ftp.example.com/");
    proxied.SetText(kPropRequestProxy, "http://proxy.example:3128");
    // The anonymous session to this host is idle now, so only the differing proxy can keep it from
    // being handed out.
    auto* viaProxy = static_cast<CIdleSession*>(m_pool.AcquireSession(proxied));
    EXPECT_NE(viaProxy, anonymous);
    // Searching backwards from position 0 tests for a prefix, which allows for a trailing slash in
    // the composed address.
    EXPECT_EQ(viaProxy->GetProxyUrl().rfind("http://proxy.example:3128", 0), 0u);
    // Alice's session is idle as well, yet a request without a user name must get the anonymous
    // one.
    EXPECT_EQ(Acquire("ftp://ftp.example.com/y"), anonymous);
    m_pool.ReleaseSession(viaProxy);
    m_pool.ReleaseSession(anonymous);
}

TEST_F(SessionPoolTest, AnUnconnectedSessionIsDroppedWithItsLogOnRelease) {
    CIdleSession* session = Acquire("http://www.example.com/");
    // Read before the release, which deletes the session.
    const uint32_t logId = session->GetLogId();
    m_pool.ReleaseSession(session);
    EXPECT_EQ(m_deleted.load(), 1);
    EXPECT_EQ(m_pool.GetSessionCount(), 0);
    // False means that the registry no longer had a log under this id, so the release had already
    // removed it.
    EXPECT_FALSE(GetLogRegistry()->RemoveLog(logId));
}

TEST_F(SessionPoolTest, CloseSessionsDropsDeadAndLongIdleOnesButNeverBusyOnes) {
    CIdleSession* busy = Acquire("http://a.example/");
    CIdleSession* old = Acquire("http://c.example/");
    CIdleSession* dead = Acquire("http://d.example/");
    for (CIdleSession* session : {busy, old, dead})
        session->SetConnected(true);
    m_pool.ReleaseSession(old);
    m_pool.ReleaseSession(dead);
    // The pointer is still valid because a connected session is kept on release; it enters the
    // pool alive and dies there.
    dead->alive.store(false);
    m_clock.now.fetch_add(30000);
    CIdleSession* fresh = Acquire("http://b.example/");
    fresh->SetConnected(true);
    m_pool.ReleaseSession(fresh);
    m_clock.now.fetch_add(30000);

    // The clock has moved 60000 ms since old and dead were released and 30000 ms since fresh was.
    // A limit of 60 seconds therefore takes the first two, an idle time equal to the limit being
    // enough, and leaves fresh and busy.
    EXPECT_EQ(m_pool.CloseSessions(60), 2);
    EXPECT_EQ(m_deleted.load(), 2);
    EXPECT_EQ(m_pool.GetSessionCount(), 2);
    // With a limit of 0 any idle session goes, here fresh after its 30 seconds; busy stays because
    // it is in use.
    EXPECT_EQ(m_pool.CloseSessions(0), 1);
    EXPECT_EQ(m_pool.GetSessionCount(), 1);
    EXPECT_TRUE(busy->IsInUse());
    m_pool.ReleaseSession(busy);
}

// Without a factory of its own the pool makes the protocol's session: ftp gets the FTP session
// whatever tunnel it goes through, and an HTTP session only through an http:// proxy, which
// fetches the ftp:// address itself.
TEST(SessionPoolDefaults, FtpSessionsByProxy) {
    const struct {
        const char* proxy;
        bool http;
    } cases[] = {
        {"", false},
        {"http://127.0.0.1:3128", true},
        {"https://127.0.0.1:3128", false},
        {"socks4://127.0.0.1:1080", false},
        {"socks5://127.0.0.1:1080", false},
        // Refused when it connects.
        {"ftp://127.0.0.1:2121", false},
    };
    CSessionPool pool;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proxy);
        CRemoteResource request = MakeRequest("ftp://ftp.example.com/a");
        // The empty row sets no proxy of its own, so it relies on the FTP proxy setting being off.
        if (*c.proxy != '\0')
            request.SetText(kPropRequestProxy, c.proxy);
        CProtocolSession* session = pool.AcquireSession(request);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(dynamic_cast<CHttpSession*>(session) != nullptr, c.http);
        EXPECT_EQ(dynamic_cast<CFtpSession*>(session) != nullptr, !c.http);
        // The scheme is that of the address, even where an HTTP session does the fetching.
        EXPECT_EQ(session->GetScheme(), kSchemeFtp);
        pool.ReleaseSession(session);
    }
}

} // namespace
} // namespace tollaven
