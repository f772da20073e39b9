#pragma once
// Lends protocol sessions to transfer tasks and takes them back, so that the next task for the
// same server, login and proxy reuses a kept connection. The proxy is chosen per request
// (net/proxy_choice.h) before a session is looked for.
//
// Only "http://" and "ftp://" requests can get a session; every other scheme gets none.
//
// Lock order: the task state lock (held by tasks around Release), then the pool's lock, then a
// session's own lock. Tasks acquire with no task lock held. Sessions are closed and released
// outside the pool's lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/transfer/proxy_choice.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {

class CProtocolSession;
class CRemoteResource;

class CSessionPool {
public:
    // Makes a new session for a request of `scheme` (1 http, 3 ftp) that goes through the proxy
    // `proxyKey` ("" direct); null when there is no session for it. The session comes with the
    // one reference that the pool keeps.
    using SessionFactory =
        std::function<CProtocolSession*(int32_t scheme, const std::string& proxyKey)>;

    CSessionPool();
    // Closes and drops every session not in use.
    ~CSessionPool();
    CSessionPool(const CSessionPool&) = delete;
    CSessionPool& operator=(const CSessionPool&) = delete;

    // A session marked in use and touched, or null when the request's scheme has no session
    // type. The pool keeps its own reference; the caller adds one of its own and gives the
    // session back with ReleaseSession.
    CProtocolSession* AcquireSession(const CRemoteResource& request);

    // What of a request the pool looks at, read in one go: a task reads it under its request
    // lock, shared by all tasks, and asks the pool after it let go of that lock.
    struct SSessionQuery {
        SProxyQuery proxy;
        std::string serverKey;
        std::string userName;
    };
    static SSessionQuery ReadSessionQuery(const CRemoteResource& request);
    CProtocolSession* AcquireSession(const SSessionQuery& query);
    // A session that is still connected stays for reuse, with its stop flag cleared; one that
    // is not is closed, its log removed and dropped.
    void ReleaseSession(CProtocolSession* session);
    // Drops every idle session whose connection is gone or that has been idle for at least
    // `minIdleSeconds` (0: every idle session). Returns how many were dropped.
    int CloseSessions(int32_t minIdleSeconds);

    // Sessions held in all lists, and those lent out.
    int32_t GetSessionCount() const { return m_sessionCount.load(); }
    int32_t GetBusyCount() const { return m_busyCount.load(); }

    // Replaces the maker of new sessions (tests give scripted ones); null restores the default.
    void SetSessionFactory(SessionFactory factory);

private:
    struct SServerList {
        std::vector<CProtocolSession*> sessions;
        int32_t inUse = 0;
    };

    // With m_lock held: the first idle session of the list that serves the proxy and login.
    CProtocolSession* FindIdleLocked(SServerList& list, const std::string& proxyKey,
                                     const std::string& userName);
    CProtocolSession* MakeSession(int32_t scheme, const std::string& proxyKey);
    int CloseSessions(int32_t minIdleSeconds, bool removeLogs);
    // Closes the session, removes its log (when asked) and drops the pool's reference.
    static void Discard(CProtocolSession* session, bool removeLog);

    // Guards the map and the lists.
    CCriticalSection m_lock;
    std::unordered_map<std::string, SServerList> m_servers;
    SessionFactory m_factory;
    std::atomic<int32_t> m_sessionCount{0};
    std::atomic<int32_t> m_busyCount{0};
};

// The process-wide pool, made on first use and deleted at exit.
CSessionPool* GetSessionPool();
// The pool when it exists, without making it.
CSessionPool* PeekSessionPool();

} // namespace tollaven
