/*
 * Carries one TCP connection from the lookup of a host name through the connect to timed sends and
 * receives. ConnectHost ends in Connect, and the send and receive calls end in RunTimed, which
 * sets one deadline, keeps the handle in the deadline table while the socket call runs and turns a
 * failure into the last error. One clock reading in microseconds serves both that deadline and the
 * traffic observer. Another thread may close the handle during a call, so a failure is judged by
 * the handle's state as well as by the error.
 */
#include "net/socket/connection.h"

#include <sys/socket.h>

#include <algorithm>

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "net/socket/host_address.h"
#include "net/socket/socket_deadlines.h"
#include "net/socket/traffic_observer.h"
#include "platform/kernel/clock.h"
#include "platform/net/socket_error.h"

namespace tollaven {
namespace {
constexpr int32_t kDefaultConnectTimeoutSeconds = 120;
constexpr int32_t kMinimumBufferSize = 128;

// Guards the cast to 16 bits in Connect, where port 65616 would otherwise wrap to 80.
bool IsValidPort(int port) {
    return port >= 0 && port <= 0xFFFF;
}

} // namespace

CConnection::CConnection() : m_handle(new CSocketHandle()) {}

CConnection::~CConnection() {
    Close();
    // The last use of the handle, so the Close has to come before it.
    m_handle->Release();
}

// A connect time-out above 0 wins; otherwise the setting counts in seconds, so 30 gives 30000 ms,
// and a missing, zero or negative setting gives 120000 ms.
int64_t CConnection::ConnectDeadline() const {
    int64_t timeout = m_connectTimeout;
    if (timeout <= 0) {
        int32_t seconds = 0;
        GetSettingsStore()->GetInt(kSettingConnectionTimeout, seconds);
        if (seconds <= 0)
            seconds = kDefaultConnectTimeoutSeconds;
        // Widened before the multiplication: more than 2147483 seconds would overflow 32 bits as
        // milliseconds.
        timeout = std::max<int64_t>(int64_t{seconds} * 1000, 1000);
    }
    return GetMillisecondsSinceStart() + timeout;
}

bool CConnection::Connect(uint32_t address, int port, ILog* log) {
    InitSockets();
    m_lastError = 0;
    int error = m_handle->GetSocket().Create();
    if (error != 0) {
        m_lastError = error;
        if (log != nullptr)
            log->WriteMessage(kLogError, 0, error);
        return false;
    }
    std::string dotted = FormatIpAddress(address);
    if (log != nullptr)
        log->WriteMessage(kLogStatus, 3, dotted, port);
    // A port out of range never reaches the socket but fails along the same path as a refused
    // connect, with message 2 and a last error.
    error = IsValidPort(port) ? m_handle->GetSocket().Connect(address, static_cast<uint16_t>(port),
                                                              ConnectDeadline())
                              : kSocketErrorAddressNotAvailable;
    if (error != 0) {
        m_lastError = error;
        if (log != nullptr)
            log->WriteMessage(kLogError, 2, dotted, port, error);
        return false;
    }
    if (log != nullptr)
        log->WriteMessage(kLogStatus, 4, dotted, port);
    return true;
}

bool CConnection::ConnectHost(const std::string& host, int port, ILog* log) {
    InitSockets();
    m_lastError = 0;
    uint32_t address = 0;
    if (!ResolveHost(host, address, log)) {
        m_lastError = kResultCannotResolveHost;
        if (log != nullptr)
            log->WriteMessage(kLogError, 6, host);
        return false;
    }
    // Logged for names only, as a dotted address would be shown as its own translation.
    if (!IsDottedQuad(host) && log != nullptr)
        log->WriteMessage(kLogStatus, 7, host, FormatIpAddress(address));
    return Connect(address, port, log);
}

void CConnection::Close() {
    m_handle->Close(true);
}

// The handle is checked before `error` is kept, because a Close from another thread can make the
// waiting call fail with an error that says nothing about the network. Any other failure leaves
// the socket open.
void CConnection::NoteTimedFailure(int error) {
    if (error == kSocketErrorTimedOut) {
        // As the sweep would: a connection whose time ran out is given up.
        m_handle->Close(false);
        m_lastError = kResultTimeout;
    } else if (!m_handle->IsValid()) {
        m_lastError = kResultTimeout;
    } else {
        m_lastError = error;
    }
}

template <typename SocketCall>
int32_t CConnection::RunTimed(int64_t start, int64_t limit, SocketCall&& call) {
    if (!m_handle->IsValid())
        return -1;
    // With a start of 5000000 microseconds and a time-out of 60000 the deadline is 65000 ms,
    // unless `limit` is earlier. A negative time-out counts as 0.
    const int64_t deadline = std::min(start / 1000 + std::max(m_timeout, 0), limit);
    CSocketDeadlineTable* deadlines = GetSocketDeadlineTable();
    deadlines->Set(m_handle, deadline);
    m_lastError = 0;
    int error = 0;
    int32_t count = call(m_handle->GetSocket(), deadline, error);
    // Cleared on success and failure alike: an entry left behind could get the connection closed
    // later for a call that had already ended.
    deadlines->Clear(m_handle);
    if (count < 0) {
        NoteTimedFailure(error);
        return -1;
    }
    return count;
}

int32_t CConnection::ReceiveFrom(int64_t start, int64_t limit, void* buffer, int32_t length,
                                 int flags) {
    int32_t count = RunTimed(start, limit, [&](CSocket& socket, int64_t deadline, int& error) {
        return socket.Receive(buffer, length, flags, deadline, error);
    });
    if (count > 0 && m_observer != nullptr)
        m_observer->OnRawReceived(count, start);
    return count;
}

int32_t CConnection::ReceiveWithFlags(void* buffer, int32_t length, int flags) {
    return ReceiveFrom(GetMicrosecondsSinceStart(), INT64_MAX, buffer, length, flags);
}

int32_t CConnection::Receive(void* buffer, int32_t length) {
    return ReceiveBefore(buffer, length, INT64_MAX);
}

// A plain receive reaches the observer twice, first as raw bytes in ReceiveFrom and then here,
// with the same start; ReceiveWithFlags gives only the raw report. An ended stream or a failure is
// not reported.
int32_t CConnection::ReceiveBefore(void* buffer, int32_t length, int64_t limit) {
    const int64_t start = GetMicrosecondsSinceStart();
    int32_t count = ReceiveFrom(start, limit, buffer, length, 0);
    if (count > 0 && m_observer != nullptr)
        m_observer->OnReceived(count, start);
    return count;
}

// With a time-out of 60000, a reply begun at 10000 ms has the limit 70000, so a receive started at
// 50000 may wait only 20000 ms more.
int64_t CConnection::GetReplyLimit() const {
    return GetMillisecondsSinceStart() + std::max(m_timeout, 0);
}

// No outer limit applies to a send, so the connection's time-out alone bounds the whole buffer.
int32_t CConnection::SendFrom(int64_t start, const void* buffer, int32_t length, int flags) {
    int32_t count = RunTimed(start, INT64_MAX, [&](CSocket& socket, int64_t deadline, int& error) {
        return socket.Send(buffer, length, flags, deadline, error);
    });
    if (count > 0 && m_observer != nullptr)
        m_observer->OnRawSent(count, start);
    return count;
}

int32_t CConnection::SendWithFlags(const void* buffer, int32_t length, int flags) {
    return SendFrom(GetMicrosecondsSinceStart(), buffer, length, flags);
}

int32_t CConnection::Send(const void* buffer, int32_t length) {
    const int64_t start = GetMicrosecondsSinceStart();
    int32_t count = SendFrom(start, buffer, length, 0);
    if (count > 0 && m_observer != nullptr)
        m_observer->OnSent(count, start);
    return count;
}

// Works outside RunTimed, so a wait that ends with nothing to read does not close the connection.
int32_t CConnection::Peek(void* buffer, int32_t& length, int32_t waitMs) {
    CSocket& socket = m_handle->GetSocket();
    if (!socket.IsValid())
        return m_lastError = kResultInvalidParameter;
    int error = 0;
    int readable = socket.WaitReadable(GetMillisecondsSinceStart() + std::max(waitMs, 0), error);
    if (readable < 0)
        return m_lastError = error;
    if (readable == 0) {
        length = 0;
        return m_lastError = 0;
    }
    // The wait already ran: look only at what is there now.
    int32_t count = socket.Receive(buffer, length, MSG_PEEK, GetMillisecondsSinceStart(), error);
    // Data that is gone again after the wait shows up as a time-out here and counts as nothing
    // waiting, not as an error.
    if (count < 0) {
        length = 0;
        return m_lastError = error == kSocketErrorTimedOut ? 0 : error;
    }
    // A count of 0 means the end of the stream only when there was room for a byte; a peek with
    // `length` 0 succeeds.
    if (count == 0 && length > 0) {
        length = 0;
        return m_lastError = kSocketErrorConnectionAborted;
    }
    length = count;
    return m_lastError = 0;
}

bool CConnection::GetLocalAddress(uint32_t& address, int& port) {
    m_lastError = 0;
    uint16_t localPort = 0;
    int error = m_handle->GetSocket().GetLocalAddress(address, localPort);
    // The local starts at 0, so `port` gets a value on failure too.
    port = localPort;
    m_lastError = error;
    return error == 0;
}

bool CConnection::GetPeerAddress(uint32_t& address, int& port) {
    m_lastError = 0;
    uint16_t peerPort = 0;
    int error = m_handle->GetSocket().GetPeerAddress(address, peerPort);
    port = peerPort;
    m_lastError = error;
    return error == 0;
}

// A success leaves the last error untouched, so an earlier failure can still be read after it.
int CConnection::SetBufferSize(int which, int32_t size) {
    int error = m_handle->GetSocket().SetBufferSize(which == 0 ? kReceiveBuffer : kSendBuffer,
                                                    std::max(size, kMinimumBufferSize));
    if (error != 0) {
        m_lastError = error;
        return -1;
    }
    return 0;
}

} // namespace tollaven
