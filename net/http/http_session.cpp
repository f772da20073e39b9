// The session object, its connection and the reading of answer heads.

#include "net/http/http_session.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/byte_buffer_append.h"
#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/text/number_parse.h"
#include "core/url/url_scheme.h"
#include "net/auth/proxy_password.h"
#include "net/http/http_body.h"
#include "net/http/http_head_fields.h"
#include "net/http/http_metadata.h"
#include "net/http/http_reply_head.h"
#include "net/http/http_session_services.h"
#include "net/http/http_session_settings.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/date_time.h"

namespace tollaven {
namespace {

// Bytes looked at, and at most taken, when an idle connection has something to say.
constexpr int32_t kProbeBytes = 255;
constexpr int32_t kTrashBytes = 10240;
// Interim answers (100 Continue, 102 Processing ...) skipped before the final one; a server
// that sends them without end is not answering.
constexpr int kMaxInterimAnswers = 16;
// How long a probe of the kept connection answers for a Connect that follows it.
constexpr int64_t kProbeReuseMs = 250;
// How long a 206 head without its range waits for the range line behind its blank line.
constexpr int32_t kLateRangeWaitMs = 1000;

} // namespace

void LogReceivedBytes(const CByteBuffer& buffer, ILog* log) {
    if (log == nullptr || buffer.GetLength() <= 0)
        return;
    const auto* text = reinterpret_cast<const char*>(buffer.GetData());
    const size_t length = strnlen(text, static_cast<size_t>(buffer.GetLength()));
    log->AddLine(kLogReceived, std::string_view(text, length));
}

CHttpSession::CHttpSession(int32_t scheme)
    : CProtocolSession(scheme), m_received(nullptr, kReceiveGrowthStep),
      m_timeoutMs(http_settings::kDefaultTimeoutSeconds * 1000) {}

CHttpSession::~CHttpSession() = default;

void CHttpSession::Close() {
    SetStopped(true);
    m_probedIdle.store(false);
    m_connection.Close();
    CProtocolSession::Close();
}

// A stop must also end a login question the worker waits on; otherwise the worker sits in the
// broker until the user answers or the wait runs out.
void CHttpSession::Abort() {
    Close();
}

void CHttpSession::KeepConnection(bool keep) {
    SetConnected(keep);
    if (!keep)
        m_connection.Close();
}

const CHttpSession::SRequestSettings& CHttpSession::ReadSettings() {
    const CPropertyMap& settings = m_settings.Get();
    if (m_requestSettingsCopy != m_settings.GetCopyCount()) {
        m_requestSettings.head = ReadHttpHeadSettings(&settings);
        m_requestSettings.login.basic =
            settings.GetIntValue(kSettingHttpEnableBasicAuthentication) != 0;
        m_requestSettings.login.ntlm =
            settings.GetIntValue(kSettingHttpEnableNtlmAuthentication) != 0;
        m_requestSettings.login.negotiate =
            settings.GetIntValue(kSettingHttpEnableNegotiateAuthentication) != 0;
        m_requestSettings.logDetails = http_settings::ReadInt(settings, kSettingLogDetails, 0) != 0;
        m_requestSettings.timeoutSeconds = http_settings::ReadInt(
            settings, kSettingConnectionTimeout, http_settings::kDefaultTimeoutSeconds);
        m_requestSettingsCopy = m_settings.GetCopyCount();
    }
    return m_requestSettings;
}

void CHttpSession::ReadTimeoutSetting() {
    const int32_t seconds = ReadSettings().timeoutSeconds;
    m_timeoutMs.store(
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{seconds} * 1000, 1000, INT32_MAX)));
}

void CHttpSession::ApplyTimeout() {
    m_connection.SetTimeout(m_timeoutMs.load());
}

void CHttpSession::BeginTraffic() {
    m_probedIdle.store(false);
    m_connection.SetTrafficObserver(GetTrafficObserver());
}

void CHttpSession::EndTraffic() {
    m_connection.SetTrafficObserver(nullptr);
}

bool CHttpSession::CheckAlive() {
    return ProbeConnection(true, nullptr);
}

bool CHttpSession::ProbeConnection(bool check, ILog* log) {
    if (!check || !IsConnected()) {
        if (!IsConnected())
            m_connection.Close();
        return IsConnected();
    }
    uint8_t peeked[kProbeBytes + 1];
    int32_t waiting = kProbeBytes;
    if (m_connection.Peek(peeked, waiting, 0) != 0) {
        KeepConnection(false);
        return false;
    }
    if (waiting == 0)
        return true;
    // Bytes that nobody asked for: the server's idle notice, or the rest of something broken.
    // The connection can no longer tell which answer belongs to which request.
    std::vector<uint8_t> trash(kTrashBytes + 1, 0);
    ApplyTimeout();
    BeginTraffic();
    const int32_t count = m_connection.Receive(trash.data(), kTrashBytes);
    EndTraffic();
    if (count > 0 && log != nullptr) {
        CByteBuffer bytes;
        AppendBytes(bytes, trash.data(), count);
        LogReceivedBytes(bytes, log);
        log->AddLine(kLogError, "Trashed response received.");
    }
    KeepConnection(false);
    return false;
}

bool CHttpSession::IsThroughProxy() const {
    const std::string proxy = GetProxyUrl();
    return !IsNoProxyText(proxy) && GetUrlScheme(proxy, false) == kSchemeHttp;
}

// Directly or through the session's proxy; an http:// proxy is then sent requests that name the
// server in full, while through a tunnel or SOCKS the request goes as on a direct connection. An
// ftp:// proxy carries FTP only: an HTTP request is refused rather than spoken to it.
bool CHttpSession::ConnectToServer(const std::string& host, int port, ILog* log) {
    const std::string proxy = GetProxyUrl();
    if (!IsNoProxyText(proxy) && GetUrlScheme(proxy, false) == kSchemeFtp) {
        m_connection.SetLastError(kResultNotSupported);
        if (log != nullptr)
            log->WriteMessage(kLogError, 37, "proxy handshake");
        return false;
    }
    // A proxy address that names its user alone logs in with the password stored for it.
    const std::string key = GetProxyPasswordKey(proxy);
    const std::string stored = key.empty() ? std::string() : GetSessionPasswordStore()->Lookup(key);
    return m_connection.ConnectThroughProxy(host, port, proxy, log, stored);
}

int32_t CHttpSession::Connect(CRemoteResource& request, ILog* log) {
    if (IsStopped())
        return kResultStopped;
    // Every exchange connects first: the time-out is read there once, not at every receive.
    ReadTimeoutSetting();
    // A task connects before it opens its file and the request connects again: a probe taken a
    // moment ago, with nothing sent or received since, answers the second time. A close that
    // comes after it is the race that every probe has, which the stale-connection retry meets.
    const int64_t now = GetMillisecondsSinceStart();
    if (m_probedIdle.exchange(false) && IsConnected() && now - m_probedAt < kProbeReuseMs)
        return kResultOk;
    if (ProbeConnection(true, log)) {
        m_probedAt = now;
        m_probedIdle.store(true);
        return kResultOk;
    }
    m_received.SetLength(0);
    m_received.SetReadPosition(0);
    BeginTraffic();
    ApplyTimeout();
    const int port = request.GetPort();
    const std::string host = request.GetHost();
    if (!ConnectToServer(host, port, log)) {
        m_connection.Close();
        EndTraffic();
        const int32_t error = m_connection.GetLastError();
        return IsStopped() ? kResultStopped : error != 0 ? error : kResultRemoteUnavailable;
    }
    EndTraffic();
    if (IsStopped())
        return kResultStopped;
    KeepConnection(true);
    m_connectionAnswered = false;
    return kResultOk;
}

int32_t CHttpSession::Upload(CRemoteResource&, IByteStream&, ILog*, ITransferProgress*) {
    return IsStopped() ? kResultStopped : kResultNotSupported;
}

int32_t CHttpSession::SendRequest(const std::string& head, const std::string& logHead, ILog* log) {
    const std::string& shown = logHead.empty() ? head : logHead;
    if (log != nullptr) {
        const size_t blank = shown.find(' ');
        const std::string name = blank == std::string::npos || blank == 0
                                     ? std::string("HTTP")
                                     : "HTTP " + shown.substr(0, blank);
        log->WriteMessage(kLogStatus, 40, name);
        log->AddLine(kLogSent, shown);
    }
    ApplyTimeout();
    BeginTraffic();
    const int32_t sent = m_connection.Send(head.data(), static_cast<int32_t>(head.size()));
    EndTraffic();
    if (sent != -1)
        return kResultOk;
    const int32_t error = m_connection.GetLastError();
    KeepConnection(false);
    if (IsStopped())
        return kResultStopped;
    if (log != nullptr) {
        if (error == kResultTimeout)
            log->WriteMessage(kLogError, 38, "HTTP");
        else
            log->WriteFormat(kLogError, "Request failed on sending: connection closed (error: %d).",
                             error);
    }
    return error != 0 ? error : kResultControlConnectionClosed;
}

int32_t CHttpSession::ReadResponseHead(CByteBuffer& head, ILog* log) {
    m_replyFields.Assign({});
    if (m_received.GetLength() > 0)
        m_answerBegun = true;
    int split = SplitResponseHead(m_received, head);
    if (split == 0) {
        BeginTraffic();
        ApplyTimeout();
        // The whole head within one time-out: a server that drips it would otherwise hold the
        // connection for as long as it likes, each byte starting the time-out again.
        const int64_t limit = m_connection.GetReplyLimit();
        while (split == 0) {
            if (IsLateRangeAwaited(m_received) && !IsMoreComing()) {
                // A 206 head without its range, and nothing behind it: no range line comes.
                split = SplitResponseHead(m_received, head, false);
                break;
            }
            // Received straight behind what is there: the buffer keeps its room from one answer
            // to the next, and a small file's body that came with its head is read from it.
            if (!m_received.Reserve(kHeadBlockSize)) {
                split = kHeadTooLong;
                break;
            }
            const int32_t count = m_connection.ReceiveBefore(
                m_received.GetData() + m_received.GetLength(), kHeadBlockSize, limit);
            if (IsStopped() || count <= 0) {
                const int32_t error = m_connection.GetLastError();
                EndTraffic();
                KeepConnection(false);
                if (IsStopped())
                    return kResultStopped;
                if (count == 0) {
                    if (log != nullptr)
                        log->WriteMessage(kLogError, 26);
                    return kResultControlConnectionClosed;
                }
                if (log != nullptr) {
                    if (error == kResultTimeout)
                        log->WriteMessage(kLogError, 38, "HTTP reply read");
                    else
                        log->WriteMessage(kLogError, 27, error);
                }
                return error != 0 ? error : kResultControlConnectionClosed;
            }
            m_answerBegun = true;
            m_received.SetLength(m_received.GetLength() + count);
            split = SplitResponseHead(m_received, head);
        }
        EndTraffic();
    }
    if (split != 1) {
        // A server that streams header bytes without ever ending the head.
        KeepConnection(false);
        if (log != nullptr)
            log->WriteMessage(kLogError, 49, "HTTP, reply head too long");
        return kResultProtocolError;
    }
    LogReceivedBytes(head, log);
    m_replyFields.Assign(GetBufferText(head));
    return kResultOk;
}

// Servers that send a 206's range after the blank line send it together with the head; a
// short wait tells such a line from an answer that has none.
bool CHttpSession::IsMoreComing() {
    uint8_t peeked[kProbeBytes + 1];
    int32_t waiting = kProbeBytes;
    return m_connection.Peek(peeked, waiting, kLateRangeWaitMs) == 0 && waiting > 0;
}

int32_t CHttpSession::ReadResponse(CRemoteResource& request, CByteBuffer& head, int32_t& status,
                                   bool skipInterim, ILog* log) {
    for (int interim = 0;; ++interim) {
        status = 0;
        if (log != nullptr)
            log->WriteMessage(kLogStatus, 41);
        head.SetLength(0);
        int32_t result = ReadResponseHead(head, log);
        if (result != kResultOk)
            return result;
        std::string version;
        std::string statusText;
        if (!ParseHttpStatusLine(head, version, statusText)) {
            KeepConnection(false);
            return kResultProtocolError;
        }
        StoreSetCookie(request, m_replyFields);
        status = ParseIntOr(std::string_view(statusText).substr(0, 3), -1);
        // 101 switches protocols: nothing this session could speak, so it counts as final.
        if (!skipInterim || status / 100 != 1 || status == 101)
            return kResultOk;
        if (interim + 1 >= kMaxInterimAnswers) {
            KeepConnection(false);
            return kResultProtocolError;
        }
    }
}

const CHeadFields& CHttpSession::IndexReply(const CByteBuffer& head) {
    const std::string_view bytes = GetBufferText(head);
    if (!m_replyFields.IsOver(bytes))
        m_replyFields.Assign(bytes);
    return m_replyFields;
}

void CHttpSession::EvaluateKeepAlive(const CByteBuffer& head, ILog*) {
    const CHeadFields& fields = IndexReply(head);
    const std::string connection = GetHeaderText(fields, kHeaderConnection);
    const std::string keepAlive = GetHeaderText(fields, kHeaderKeepAlive);
    const std::string proxyConnection = GetHeaderText(fields, kHeaderProxyConnection);
    // Exact words, as the servers of old wrote them; a connection that the server closes anyway
    // is noticed by the probe before the next request.
    const bool close =
        !proxyConnection.empty() ? proxyConnection == "close" : connection == "close";
    if (close || keepAlive.find("timeout=1 ") != std::string::npos)
        SetConnected(false);
}

void CHttpSession::PrepareCookieHeader(CRemoteResource& request) {
    ICookieStore* store = GetSessionCookieStore();
    // With no cookie kept, no request gets one: the address need not be taken apart for it.
    if (!store->MayHoldCookies()) {
        request.SetText(kPropCookie, "");
        return;
    }
    std::string host = request.GetHost();
    if (host.find('.') == std::string::npos)
        host += ".local";
    std::string path = request.GetRequestPath();
    if (path.empty())
        path = "/";
    const bool secure = request.GetScheme() == kSchemeHttps;
    request.SetText(kPropCookie, store->GetCookiesForUrl(host, path, secure));
}

// Every cookie of the answer is kept: a server that sets a session and a preference cookie in
// one answer needs both back.
void CHttpSession::StoreSetCookie(CRemoteResource& request, const CHeadFields& fields) {
    std::vector<std::string> values;
    fields.GetValues(kHeaderSetCookie, &values);
    if (values.empty())
        return;
    ICookieStore* store = GetSessionCookieStore();
    const std::string host = request.GetHost();
    const CDateTime now = CDateTime::NowLocal();
    for (const std::string& value : values) {
        std::string cookie = CleanHeaderValue(value);
        if (!cookie.empty())
            store->ParseSetCookie(cookie, host, now);
    }
}

} // namespace tollaven
