// The session object, its control connection, the command and reply exchange with its cached
// transfer state, and the alive check of an idle connection.

#include "net/ftp/ftp_session.h"

#include <algorithm>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/byte_buffer_append.h"
#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/text/number_parse.h"
#include "core/url/url_scheme.h"
#include "net/auth/proxy_password.h"
#include "net/ftp/ftp_reply.h"
#include "net/http/http_session_services.h"
#include "net/http/http_session_settings.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// Bytes looked at, and at most taken, when an idle connection has something to say.
constexpr int32_t kProbeBytes = 255;
constexpr int32_t kTrashBytes = 10240;

// Cuts the ends only. A line break inside the text stays, so SendCommandLine can still find and
// refuse it.
std::string_view TrimLineEnds(std::string_view text) {
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The command as the state cache compares it.
std::string NormaliseCommand(std::string_view command) {
    return ToAsciiUpper(TrimEnd(command));
}

} // namespace

int32_t MapReplyClass(int32_t code, int32_t expectedClass) {
    const int32_t replyClass = code / 100;
    // Tested before the error classes, so a caller may also expect 4 or 5. With 2 expected, 226
    // gives kResultOk, 550 gives kResultFtp5xx and 331 gives kResultFtpError.
    if (replyClass == expectedClass)
        return kResultOk;
    if (replyClass == 4)
        return kResultFtp4xx;
    if (replyClass == 5)
        return kResultFtp5xx;
    return kResultFtpError;
}

CFtpSession::CFtpSession(int32_t scheme)
    : CProtocolSession(scheme), m_reply(nullptr, kReplyGrowthStep) {}

CFtpSession::~CFtpSession() {
    m_data.Close();
    m_listener.Close();
    m_control.Close();
}

void CFtpSession::Close() {
    // Set before the sockets are closed, so a worker whose send or receive fails because of it
    // finds IsStopped() true and returns kResultStopped, not a network error.
    SetStopped(true);
    m_listener.Close();
    m_data.Close();
    m_control.Close();
    CProtocolSession::Close();
}

// A stop must also end a login question the worker waits on.
void CFtpSession::Abort() {
    Close();
}

// Ends the connection but not the session: the stopped flag is left alone, so a later Connect can
// open a new one. The cached transfer state is not touched here; Connect resets it.
void CFtpSession::DropConnection() {
    SetConnected(false);
    m_listener.Close();
    m_data.Close();
    m_control.Close();
}

void CFtpSession::ApplyTimeouts() {
    const int32_t seconds =
        http_settings::ReadInt(kSettingConnectionTimeout, http_settings::kDefaultTimeoutSeconds);
    // Multiplied in 64 bits, as 3000000 seconds would overflow 32 bits in milliseconds. A setting
    // of zero or less becomes one second.
    const auto timeout =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{seconds} * 1000, 1000, INT32_MAX));
    m_control.SetTimeout(timeout);
    m_data.SetTimeout(timeout);
    m_listener.SetTimeout(timeout);
}

std::string CFtpSession::ProxyPasswordFor(const std::string& proxy) const {
    const std::string key = GetProxyPasswordKey(proxy);
    return key.empty() ? std::string() : GetSessionPasswordStore()->Lookup(key);
}

int32_t CFtpSession::Upload(CRemoteResource&, IByteStream&, ILog*, ITransferProgress*) {
    return IsStopped() ? kResultStopped : kResultNotSupported;
}

bool CFtpSession::CheckAlive() {
    return CheckConnection(true, nullptr);
}

// With check false this reports just the connected flag. Either way, a session not marked
// connected has its sockets closed here, so Connect starts from a closed state.
bool CFtpSession::CheckConnection(bool check, ILog* log) {
    if (!check || !IsConnected()) {
        if (!IsConnected())
            DropConnection();
        return IsConnected();
    }
    uint8_t peeked[kProbeBytes + 1];
    int32_t waiting = kProbeBytes;
    if (m_control.Peek(peeked, waiting, 0) != 0) {
        DropConnection();
        return false;
    }
    // Silence is what an idle control connection should show, since SendCommand reads the reply
    // right after sending its command.
    if (waiting == 0)
        return true;
    // A reply nobody asked for, such as an idle time-out notice: the server is about to close,
    // and the next reply could no longer be matched to its command.
    std::vector<uint8_t> trash(kTrashBytes);
    m_control.SetTrafficObserver(GetTrafficObserver());
    const int32_t count = m_control.Receive(trash.data(), kTrashBytes);
    m_control.SetTrafficObserver(nullptr);
    if (count > 0 && log != nullptr) {
        const auto* text = reinterpret_cast<const char*>(trash.data());
        log->AddLine(kLogReceived, TrimLineEnds(std::string_view(text, count)));
    }
    if (count > 0) {
        DropConnection();
        return false;
    }
    return true;
}

// Writes one command line; reading the reply and updating the cached state are left to
// SendCommand. Line ends around the command are cut because one pair is added again below. The set
// of refused characters needs its explicit length of 3, or it would end before the NUL byte.
int32_t CFtpSession::SendCommandLine(const std::string& command, ILog* log) {
    if (IsStopped())
        return kResultStopped;
    const std::string_view line = TrimLineEnds(command);
    if (line.empty()) {
        if (log != nullptr)
            log->AddLine(kLogError, "Empty parameter for FTP command.");
        return kResultEmptyParameter;
    }
    // A path or a listed name holding a line break would end the command there and smuggle
    // another one after it.
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        if (log != nullptr)
            log->WriteMessage(kLogError, 8, "FTP command");
        return kResultInvalidParameter;
    }
    if (log != nullptr) {
        // The four stars are fixed, so the log does not give away the length of the password. A
        // bare "PASS " holds nothing to hide and takes the other branch.
        if (line.size() > 5 && StartsWithNoCase(line, "PASS "))
            log->AddLine(kLogSent, std::string(line.substr(0, 5)) + "****");
        else
            log->AddLine(kLogSent, line);
    }
    std::string wire(line);
    wire.append("\r\n");
    m_control.SetTrafficObserver(GetTrafficObserver());
    const int32_t sent = m_control.Send(wire.data(), static_cast<int32_t>(wire.size()));
    m_control.SetTrafficObserver(nullptr);
    if (sent != -1)
        return kResultOk;
    const int32_t error = m_control.GetLastError();
    DropConnection();
    if (IsStopped())
        return kResultStopped;
    if (log != nullptr)
        log->AddLine(kLogError,
                     error == kResultTimeout ? "Request timeouted." : "Request failed on sending.");
    return error != 0 ? error : kResultControlConnectionClosed;
}

// Returns kResultOk once a complete reply has arrived, whatever its code; SendCommandExpect judges
// that through MapReplyClass. text and code are written on success alone, and either may be null.
int32_t CFtpSession::ReadReply(ILog* log, std::string* text, int32_t* code) {
    if (IsStopped())
        return kResultStopped;
    std::string replyText;
    int32_t replyCode = 0;
    m_control.SetTrafficObserver(GetTrafficObserver());
    int scan = kFtpReplyIncomplete;
    int32_t result = kResultOk;
    uint8_t block[kReplyReceiveSize];
    // The whole reply within one time-out, however it is cut: a server that drips a long
    // reply must not hold the connection for a time-out per byte.
    const int64_t limit = m_control.GetReplyLimit();
    // Parsing comes before receiving: one block may bring two replies, and the second is then
    // served from m_reply without waiting on the socket. Incomplete bytes stay there and the next
    // block is appended.
    while ((scan = ParseFtpReply(m_reply, replyText, replyCode)) == kFtpReplyIncomplete) {
        const int32_t count = m_control.ReceiveBefore(block, kReplyReceiveSize, limit);
        if (count > 0 &&
            AppendBytes(m_reply, std::string_view(reinterpret_cast<const char*>(block), count)))
            continue;
        // Also reached with count above 0 when AppendBytes reports failure; unless the session was
        // stopped, that ends in the last branch.
        const int32_t error = m_control.GetLastError();
        if (IsStopped()) {
            result = kResultStopped;
        } else if (count == 0) {
            if (log != nullptr)
                log->AddLine(kLogError, "Connection closed by server.");
            result = kResultControlConnectionClosed;
        } else {
            if (log != nullptr) {
                if (error == kResultTimeout)
                    log->WriteMessage(kLogError, 38, "FTP reply read");
                else
                    log->WriteMessage(kLogError, 27, error);
            }
            result = error != 0 ? error : kResultControlConnectionClosed;
        }
        // Leaves the loop and not the method, so that the observer is still taken off below.
        break;
    }
    m_control.SetTrafficObserver(nullptr);
    if (result == kResultOk && scan == kFtpReplyTooLong) {
        if (log != nullptr)
            log->WriteMessage(kLogError, 49, "reply too long");
        result = kResultProtocolError;
    }
    if (result != kResultOk) {
        // A reply given up on may still arrive, and on a kept connection it would be taken for the
        // answer to the next command.
        DropConnection();
        return result;
    }
    if (log != nullptr) {
        log->AddLine(kLogReceived, TrimLineEnds(replyText));
        // A malformed reply is complete and consumed, so it earns a warning but is passed on as a
        // success.
        if (scan == kFtpReplyMalformed)
            log->AddLine(kLogError, "WARNING: Incorrect reply received from server: 3 digit number "
                                    "expected at the beginning of the server reply.");
    }
    if (text != nullptr)
        *text = std::move(replyText);
    if (code != nullptr)
        *code = replyCode;
    return kResultOk;
}

// Compares the command with the state the server is taken to be in; -1 means unknown and matches
// nothing, so the command is then sent. A match yields 350 for REST and 200 for TYPE, as if the
// server had accepted it.
bool CFtpSession::IsCommandRedundant(const std::string& command, int32_t& code) const {
    const std::string normal = NormaliseCommand(command);
    if ((normal == "REST 0" && m_restartState == 0) || (normal == "TYPE A" && m_typeState == 0) ||
        (normal == "TYPE I" && m_typeState == 1)) {
        code = normal[0] == 'R' ? 350 : 200;
        return true;
    }
    return false;
}

void CFtpSession::UpdateCommandState(const std::string& command, int32_t code) {
    const std::string normal = NormaliseCommand(command);
    if (normal == "REST 0") {
        m_restartState = 0;
        return;
    }
    // Any other offset stays with the server after an abandoned transfer: the next transfer
    // from 0 must reset it, or the server would start that file at the old offset. A refused
    // one sets no marker (pyftpdlib then refuses "REST 0" too, in text mode).
    if (normal.starts_with("REST")) {
        // After "REST 500" answered with 350 the state is -1, and the next "REST 0" is really
        // sent; after a 502 it stays as it was. Code 0, which SendCommand passes when there is no
        // reply, counts as possibly set.
        if (code / 100 != 4 && code / 100 != 5)
            m_restartState = -1;
        return;
    }
    if (code / 100 == 2 && normal == "TYPE A") {
        m_typeState = 0;
        return;
    }
    if (code / 100 == 2 && normal == "TYPE I") {
        m_typeState = 1;
        return;
    }
    if (normal.size() > 4 && normal.starts_with("TYPE"))
        m_typeState = -1;
}

int32_t CFtpSession::SendCommand(const std::string& command, ILog* log, std::string* text,
                                 int32_t* code) {
    if (IsStopped())
        return kResultStopped;
    int32_t cached = 0;
    if (IsCommandRedundant(command, cached)) {
        if (code != nullptr)
            *code = cached;
        // A skipped command has no server text, so the caller gets the bare code, such as "200".
        if (text != nullptr)
            *text = std::to_string(cached);
        return kResultOk;
    }
    int32_t result = SendCommandLine(command, log);
    int32_t replyCode = 0;
    if (result == kResultOk)
        result = ReadReply(log, text, &replyCode);
    if (result != kResultOk) {
        UpdateCommandState(command, 0);
        return result;
    }
    UpdateCommandState(command, replyCode);
    if (code != nullptr)
        *code = replyCode;
    return kResultOk;
}

int32_t CFtpSession::SendCommandExpect(const std::string& command, ILog* log, std::string* text,
                                       int32_t* code, int32_t expectedClass) {
    int32_t replyCode = 0;
    const int32_t result = SendCommand(command, log, text, &replyCode);
    if (result != kResultOk)
        return result;
    // Handed over before the class is judged, so the caller can see the 550 behind a
    // kResultFtp5xx.
    if (code != nullptr)
        *code = replyCode;
    return MapReplyClass(replyCode, expectedClass);
}

int32_t CFtpSession::Connect(CRemoteResource& request, ILog* log) {
    if (IsStopped())
        return kResultStopped;
    // A live connection is used again together with its cached transfer state; a dead one is
    // closed by this call, and the state is reset below.
    if (CheckConnection(true, log))
        return kResultOk;
    // Bytes left from the previous connection would otherwise be parsed as the first reply of the
    // new one.
    m_reply.SetLength(0);
    m_reply.SetReadPosition(0);
    m_typeState = -1;
    // RFC 959: a new control connection starts without a restart marker.
    m_restartState = 0;
    m_controlPeer = 0;
    m_targetHost = request.GetHost();
    if (log != nullptr)
        log->WriteMessage(kLogStatus, 20);
    const std::string proxy = GetProxyUrl();
    const bool proxied = !IsNoProxyText(proxy);
    // An FTP proxy would need the target named in its own login convention, which no setting
    // describes: refused rather than guessed.
    if (proxied && GetUrlScheme(proxy, false) == kSchemeFtp) {
        if (log != nullptr)
            log->WriteMessage(kLogError, 37, "ftp:// proxy");
        return kResultNotSupported;
    }
    ApplyTimeouts();
    m_control.SetTrafficObserver(GetTrafficObserver());
    const bool connected = m_control.ConnectThroughProxy(m_targetHost, request.GetPort(), proxy,
                                                         log, ProxyPasswordFor(proxy));
    m_control.SetTrafficObserver(nullptr);
    if (!connected) {
        m_control.Close();
        const int32_t error = m_control.GetLastError();
        return IsStopped() ? kResultStopped : error != 0 ? error : kResultRemoteUnavailable;
    }
    // A stop may have come while the connection was being made, so it is checked again before the
    // login starts.
    if (IsStopped()) {
        m_control.Close();
        return kResultStopped;
    }
    int peerPort = 0;
    // Through a proxy the peer would be the proxy and not the server, so m_controlPeer then stays
    // 0.
    if (!proxied)
        m_control.GetPeerAddress(m_controlPeer, peerPort);
    const int32_t result = Login(request, log);
    if (result != kResultOk) {
        DropConnection();
        return IsStopped() ? kResultStopped : result;
    }
    // Set after the login, so a session that failed to log in does not count as connected.
    // SendCommand and ReadReply test the stop flag and not this one, so they can run before it is
    // set.
    SetConnected(true);
    return kResultOk;
}

} // namespace tollaven
