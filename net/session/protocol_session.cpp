/*
 * Holds the state that a session shares between its worker, the pool and a stopping thread, and
 * runs the connect loop with its pauses. Flags, times and the pending question's number are
 * atomics, while the four texts are copied in and out under m_lock, so no caller keeps a reference
 * into them. A login question blocks in the request broker, and Close from another thread ends it
 * through the number in m_pendingQuestion. ConnectWithRetries calls the derived Connect and looks
 * at the stop flag after each try and during the pauses.
 */
#include "net/session/protocol_session.h"

#include <algorithm>
#include <climits>

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/log/log_registry.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/tasks/clock_source.h"
#include "net/session/request_broker.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/clock.h"
#include "platform/net/socket_error.h"

namespace tollaven {
namespace {
constexpr uint32_t kRetryDelayStepMs = 100;

std::atomic<uint32_t> g_sessionSerialNumbers{0};

} // namespace

bool IsRetriedNetworkResult(int32_t result) {
    switch (result) {
    case kResultControlConnectionClosed:
    case kResultDataConnectionClosed:
    case kResultTimeout:
    case kSocketErrorTimedOut:
    case kSocketErrorNetworkDown:
    case kSocketErrorHostDown:
    case kSocketErrorConnectionRefused:
    case kSocketErrorConnectionAborted:
    case kSocketErrorConnectionReset:
        return true;
    default:
        return false;
    }
}

bool IsNoProxyText(std::string_view proxy) {
    return proxy.empty() || EqualsNoCase(proxy, "no");
}

// m_clock must be set before m_created, because Now() reads it; the declaration order in the class
// ensures this.
CProtocolSession::CProtocolSession(int32_t scheme)
    : m_serialNumber(g_sessionSerialNumbers.fetch_add(1) + 1), m_clock(&GetSystemClockSource()),
      m_created(Now()), m_lastUsed(m_created.load()), m_scheme(scheme) {
    m_file.SetKeepsBuffer(true);
}

CProtocolSession::~CProtocolSession() {
    DropUnusedLocalFile();
}

int32_t CProtocolSession::AddRef() {
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CProtocolSession::Release() {
    // The decrement is acquire-release so that the deleting thread sees what other holders wrote;
    // count is a local because the object may be gone at the return.
    int32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

void CProtocolSession::Close() {
    // The question may end between this load and the cancel; the broker then finds no such number
    // and cancels nothing.
    uint32_t question = m_pendingQuestion.load();
    if (question != 0)
        GetRequestBroker()->CancelRequest(question);
}

void CProtocolSession::Abort() {
    Close();
}

int64_t CProtocolSession::Now() const {
    return m_clock.load()->GetMillisecondsSinceStart();
}

void CProtocolSession::SetClockSource(IClockSource* clock) {
    // Times from two clocks cannot be compared, so both restart on the new one; null goes back to
    // the system clock.
    m_clock.store(clock != nullptr ? clock : &GetSystemClockSource());
    m_created.store(Now());
    m_lastUsed.store(m_created.load());
}

void CProtocolSession::Touch() {
    m_lastUsed.store(Now());
}

int32_t CProtocolSession::GetIdleSeconds() const {
    int64_t idle = (Now() - m_lastUsed.load()) / 1000;
    // 2999 ms give 2 seconds. A clock that reads earlier than the last Touch gives 0, and a huge
    // span stops at INT32_MAX.
    return idle < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(idle, INT32_MAX));
}

CLog* CProtocolSession::GetSessionLog() const {
    uint32_t id = m_logId.load();
    if (id == kNoLogId || id == kLogIdNone)
        return nullptr;
    return GetLogRegistry()->GetLog(id);
}

void CProtocolSession::RemoveSessionLog() {
    uint32_t id = m_logId.load();
    if (id != kNoLogId)
        GetLogRegistry()->RemoveLog(id);
}

void CProtocolSession::SetCredentials(const std::string& userName, const std::string& password) {
    CScopedLock lock(m_lock);
    m_userName = userName;
    m_password = password;
}

std::string CProtocolSession::GetUserName() const {
    CScopedLock lock(m_lock);
    return m_userName;
}

std::string CProtocolSession::GetPassword() const {
    CScopedLock lock(m_lock);
    return m_password;
}

std::string CProtocolSession::GetProxyUrl() const {
    CScopedLock lock(m_lock);
    return m_proxyUrl;
}

void CProtocolSession::SetProxyUrl(const std::string& proxyUrl) {
    CScopedLock lock(m_lock);
    m_proxyUrl = proxyUrl;
}

std::string CProtocolSession::GetServerKey() const {
    CScopedLock lock(m_lock);
    return m_serverKey;
}

void CProtocolSession::SetServerKey(const std::string& serverKey) {
    CScopedLock lock(m_lock);
    m_serverKey = serverKey;
}

bool CProtocolSession::MatchesLogin(const std::string& userName) const {
    CScopedLock lock(m_lock);
    if (!userName.empty())
        return userName != "$" && EqualsNoCase(userName, m_userName);
    return m_userName.empty() || EqualsNoCase(m_userName, "anonymous") ||
           EqualsNoCase(m_userName, "ftp");
}

int32_t CProtocolSession::PromptCredentials(const std::string& url, std::string& userName,
                                            std::string& password, ILog* log) {
    if (log != nullptr)
        log->AddLine(kLogStatus, "Need user/pass - prompting...");
    // The broker keeps the question's number in m_pendingQuestion while this call blocks; a
    // timeout or a missing owner ends as kResultStopped, like a cancel.
    if (GetRequestBroker()->AskCredentials(&m_pendingQuestion, userName, password, url)) {
        if (log != nullptr)
            log->WriteFormat(kLogStatus, "Prompt complete: user:%s, pass:****.", userName);
        return kResultOk;
    }
    if (log != nullptr)
        log->AddLine(kLogStatus, "Prompt canceled.");
    return kResultStopped;
}

bool CProtocolSession::WaitRetryDelay(ILog* log) {
    int32_t seconds = GetSettingsStore()->GetIntValue(kSettingConnectionDelay);
    if (log != nullptr)
        log->WriteMessage(kLogStatus, 47, seconds);
    if (IsStopped() || seconds < 1)
        return IsStopped();
    const int64_t delay = int64_t{seconds} * 1000;
    // Sleeping in 100 ms steps lets a stop end the pause early: 3 seconds are at most 30 steps.
    for (int64_t slept = 0; slept < delay && !IsStopped(); slept += kRetryDelayStepMs)
        SleepMilliseconds(kRetryDelayStepMs);
    return IsStopped();
}

int32_t CProtocolSession::ConnectWithRetries(CRemoteResource& request, ILog* log) {
    const int32_t allowed = GetSettingsStore()->GetIntValue(kSettingConnectionRetries);
    for (int32_t attempt = 0;; ++attempt) {
        if (attempt > 0 && log != nullptr)
            log->WriteMessage(kLogStatus, 44, attempt, allowed);
        int32_t result = Connect(request, log);
        // Checked before the result, so that a stop during Connect reports kResultStopped even
        // when the connection was made.
        if (IsStopped())
            return kResultStopped;
        // With 2 retries allowed, attempts 0 and 1 may repeat and attempt 2 returns its result,
        // three connects in all; 0 or less allows one connect.
        if (IsRetriedNetworkResult(result) && attempt + 1 <= allowed) {
            if (WaitRetryDelay(log))
                return kResultStopped;
            continue;
        }
        if (result != kResultOk && result != kResultStopped && log != nullptr)
            log->WriteMessage(kLogError, 19);
        return result;
    }
}

} // namespace tollaven
