/*
 * Keeps protocol sessions in one list per server key and lends an idle one whose proxy and login
 * fit, or makes a new one. A task reads its query from the request, acquires a session and later
 * releases it; a released session stays listed while connected and is dropped otherwise. Map,
 * lists and in-use marks change under m_lock, but sessions are taken off their list there and
 * closed only after the lock is released.
 */
#include "net/transfer/session_pool.h"

#include <algorithm>

#include "core/log/log_registry.h"
#include "core/tasks/singleton.h"
#include "core/url/url_scheme.h"
#include "net/ftp/ftp_session.h"
#include "net/http/http_session.h"
#include "net/resource/remote_resource.h"
#include "net/session/protocol_session.h"
#include "net/transfer/proxy_choice.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CSessionPool> g_sessionPool;

// http gets an HTTP session; ftp through an http:// proxy too, since the proxy fetches the ftp
// address; any other ftp an FTP session, which tunnels through SOCKS and CONNECT proxies and
// refuses ftp:// ones.
CProtocolSession* MakeDefaultSession(int32_t scheme, const std::string& proxyKey) {
    if (scheme == kSchemeHttp)
        return new CHttpSession(kSchemeHttp);
    // Has to come before the plain ftp case, which would take this request as well.
    if (scheme == kSchemeFtp && !proxyKey.empty() && GetUrlScheme(proxyKey, true) == kSchemeHttp)
        return new CHttpSession(kSchemeFtp);
    if (scheme == kSchemeFtp)
        return new CFtpSession(kSchemeFtp);
    return nullptr;
}

} // namespace

CSessionPool::CSessionPool() = default;

CSessionPool::~CSessionPool() {
    // At exit the log registry may already be gone, and it drops every log itself anyway.
    CloseSessions(0, !GetAtExitList().IsDestroying());
}

void CSessionPool::SetSessionFactory(SessionFactory factory) {
    // AcquireSession calls the factory under this same lock, so it cannot be replaced in the
    // middle of a call. Sessions already listed stay as they are.
    CScopedLock lock(m_lock);
    m_factory = std::move(factory);
}

CProtocolSession* CSessionPool::MakeSession(int32_t scheme, const std::string& proxyKey) {
    return m_factory ? m_factory(scheme, proxyKey) : MakeDefaultSession(scheme, proxyKey);
}

CProtocolSession* CSessionPool::FindIdleLocked(SServerList& list, const std::string& proxyKey,
                                               const std::string& userName) {
    for (CProtocolSession* session : list.sessions) {
        // All three must fit: a session set up for one proxy is not lent to a request that goes
        // through another, even on the same server.
        if (!session->IsInUse() && session->GetProxyUrl() == proxyKey &&
            session->MatchesLogin(userName)) {
            return session;
        }
    }
    return nullptr;
}

CSessionPool::SSessionQuery CSessionPool::ReadSessionQuery(const CRemoteResource& request) {
    SSessionQuery query;
    query.proxy = ReadProxyQuery(request);
    // Other schemes leave with empty keys; AcquireSession tests the scheme again before it uses
    // them.
    if (query.proxy.scheme != kSchemeHttp && query.proxy.scheme != kSchemeFtp)
        return query;
    query.serverKey = request.GetServerUrl();
    query.userName = request.GetUser();
    return query;
}

CProtocolSession* CSessionPool::AcquireSession(const CRemoteResource& request) {
    return AcquireSession(ReadSessionQuery(request));
}

CProtocolSession* CSessionPool::AcquireSession(const SSessionQuery& query) {
    const int32_t scheme = query.proxy.scheme;
    if (scheme != kSchemeHttp && scheme != kSchemeFtp)
        return nullptr;
    // Chosen before the lock is taken, since it reads settings and parses addresses, which would
    // hold up the other tasks.
    const std::string proxyKey = ChooseProxy(query.proxy);
    const std::string& serverKey = query.serverKey;
    const std::string& userName = query.userName;

    CScopedLock lock(m_lock);
    // This adds an empty list for a server seen for the first time, so the failure path below has
    // to take it out again.
    SServerList& list = m_servers[serverKey];
    CProtocolSession* session = FindIdleLocked(list, proxyKey, userName);
    if (session == nullptr) {
        session = MakeSession(scheme, proxyKey);
        if (session == nullptr) {
            if (list.sessions.empty())
                m_servers.erase(serverKey);
            return nullptr;
        }
        session->SetProxyUrl(proxyKey);
        session->SetServerKey(serverKey);
        // The user name is recorded for later login matching; the session's present password is
        // handed back as it was.
        session->SetCredentials(userName, session->GetPassword());
        session->SetLogId(GetLogRegistry()->CreateLog());
        list.sessions.push_back(session);
        m_sessionCount.fetch_add(1);
    }
    // Marked under the same lock as the search, so two tasks cannot be lent the same session.
    session->SetInUse(true);
    session->Touch();
    ++list.inUse;
    m_busyCount.fetch_add(1);
    return session;
}

void CSessionPool::ReleaseSession(CProtocolSession* session) {
    if (session == nullptr)
        return;
    {
        CScopedLock lock(m_lock);
        // The server key set in AcquireSession leads back to the list, so it must not change while
        // the session is lent out.
        auto found = m_servers.find(session->GetServerKey());
        if (found == m_servers.end())
            return;
        SServerList& list = found->second;
        auto entry = std::find(list.sessions.begin(), list.sessions.end(), session);
        // Releasing a listed session a second time changes nothing, which keeps inUse and
        // m_busyCount from being lowered twice.
        if (entry == list.sessions.end() || !session->IsInUse())
            return;
        session->SetInUse(false);
        --list.inUse;
        m_busyCount.fetch_sub(1);
        if (session->IsConnected()) {
            session->SetStopped(false);
            return;
        }
        // Off the list before the lock goes, so no other task can find the session while Discard
        // closes it.
        list.sessions.erase(entry);
        m_sessionCount.fetch_sub(1);
        if (list.sessions.empty())
            m_servers.erase(found);
    }
    Discard(session, true);
}

int CSessionPool::CloseSessions(int32_t minIdleSeconds) {
    return CloseSessions(minIdleSeconds, true);
}

int CSessionPool::CloseSessions(int32_t minIdleSeconds, bool removeLogs) {
    std::vector<CProtocolSession*> dropped;
    {
        CScopedLock lock(m_lock);
        for (auto server = m_servers.begin(); server != m_servers.end();) {
            std::vector<CProtocolSession*>& sessions = server->second.sessions;
            for (auto it = sessions.begin(); it != sessions.end();) {
                CProtocolSession* session = *it;
                if (session->IsInUse()) {
                    ++it;
                    continue;
                }
                const bool alive = session->CheckAlive();
                // With minIdleSeconds 30, a live session idle for 29 seconds stays and one idle
                // for 30 goes. A dead or disconnected one goes whatever its idle time.
                if (alive && session->IsConnected() && session->GetIdleSeconds() < minIdleSeconds) {
                    ++it;
                    continue;
                }
                dropped.push_back(session);
                it = sessions.erase(it);
                // m_busyCount and inUse stay as they are, because only sessions not lent out get
                // this far.
                m_sessionCount.fetch_sub(1);
            }
            server = sessions.empty() ? m_servers.erase(server) : std::next(server);
        }
    }
    for (CProtocolSession* session : dropped)
        Discard(session, removeLogs);
    return static_cast<int>(dropped.size());
}

void CSessionPool::Discard(CProtocolSession* session, bool removeLog) {
    session->Close();
    if (removeLog)
        session->RemoveSessionLog();
    // Comes last: this may be the final reference, and the session must not be used after it.
    session->Release();
}

CSessionPool* GetSessionPool() {
    return g_sessionPool.Get();
}

CSessionPool* PeekSessionPool() {
    return g_sessionPool.Peek();
}

} // namespace tollaven
