// The listening side of CConnection, for the FTP session's active data connections.

#include <algorithm>

#include "core/log/log.h"
#include "net/socket/connection.h"
#include "net/socket/host_address.h"
#include "platform/kernel/clock.h"
#include "platform/net/socket_error.h"

namespace tollaven {

// Success leaves m_lastError at 0 and failure leaves the error code there, as in Listen and
// Accept. The socket made here is the one Listen then works on.
bool CConnection::Bind(uint32_t address, int port, ILog* log) {
    InitSockets();
    m_lastError = 0;
    int error = m_handle->GetSocket().Create();
    if (error != 0) {
        m_lastError = error;
        if (log != nullptr)
            log->WriteFormat(kLogError, "Can't socket (error: %d).", error);
        return false;
    }
    // The range is checked before the cast, which would wrap a bad port into a valid one: 65557
    // would become 21.
    error = port >= 0 && port <= 0xFFFF
                ? m_handle->GetSocket().Bind(address, static_cast<uint16_t>(port))
                : kSocketErrorAddressNotAvailable;
    if (error != 0) {
        m_lastError = error;
        if (log != nullptr)
            log->WriteFormat(kLogError, "Can't bind to %s:%d (error: %d).",
                             FormatIpAddress(address), port, error);
        return false;
    }
    return true;
}

bool CConnection::Listen(int backlog, ILog* log) {
    InitSockets();
    m_lastError = 0;
    int error = m_handle->GetSocket().Listen(backlog);
    if (error != 0) {
        m_lastError = error;
        if (log != nullptr)
            log->WriteFormat(kLogError, "Can't listen (error: %d).", error);
        return false;
    }
    uint32_t address = 0;
    int port = 0;
    // Read back from the socket, since a bind to port 0 lets the system pick the port.
    GetLocalAddress(address, port);
    if (log != nullptr)
        log->WriteFormat(kLogStatus, "Listen started at %s:%d.", FormatIpAddress(address), port);
    return true;
}

bool CConnection::BindAndListen(uint32_t address, int port, int backlog, ILog* log) {
    // A failed Bind ends it here; running Listen anyway would reset m_lastError and lose the bind
    // error.
    return Bind(address, port, log) && Listen(backlog, log);
}

bool CConnection::Accept(CConnection& target, ILog* log) {
    InitSockets();
    m_lastError = 0;
    // An absolute moment, not a duration: at 5000 with a timeout of 30000 it is 35000. A negative
    // timeout counts as 0.
    int64_t deadline = GetMillisecondsSinceStart() + std::max(m_timeout, 0);
    // The new connection goes into the target's handle, while an error is stored in this object,
    // not in the target.
    int error = m_handle->GetSocket().Accept(target.m_handle->GetSocket(), deadline);
    if (error != 0) {
        m_lastError = error;
        if (log != nullptr)
            log->WriteFormat(kLogError, "Can't accept (error: %d).", error);
        return false;
    }
    uint32_t address = 0;
    int port = 0;
    target.GetPeerAddress(address, port);
    if (log != nullptr)
        log->WriteFormat(kLogStatus, "Socket accepted from %s:%d.", FormatIpAddress(address), port);
    return true;
}

} // namespace tollaven
