/*
 * Carries the bytes of a proxy handshake over a borrowed connection, under one absolute deadline
 * instead of a time-out per call. Send, Receive and Peek each turn the time still left into the
 * connection's time-out right before they touch the socket. Whatever goes wrong ends in Fail or
 * Refuse, which settle the last error before the message is written.
 */
#include "net/proxy/handshake_channel.h"

#include <sys/socket.h>

#include <algorithm>
#include <utility>

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "net/socket/connection.h"
#include "platform/kernel/clock.h"
#include "platform/net/socket_error.h"

namespace tollaven {

// Time-out and observer are saved in the initialisers, before the body takes the observer off. The
// connection must outlive the channel, whose destructor puts both back.
CHandshakeChannel::CHandshakeChannel(CConnection& connection, int64_t deadline, std::string target,
                                     int port, ILog* log)
    : m_connection(connection), m_deadline(deadline), m_target(std::move(target)), m_port(port),
      m_log(log), m_savedTimeout(connection.GetTimeout()),
      m_savedObserver(connection.GetTrafficObserver()) {
    m_connection.SetTrafficObserver(nullptr);
}

CHandshakeChannel::~CHandshakeChannel() {
    m_connection.SetTimeout(m_savedTimeout);
    m_connection.SetTrafficObserver(m_savedObserver);
}

void CHandshakeChannel::ArmTimeout() {
    // A deadline of 5000 at moment 5200 leaves -200, which becomes 0; a distant one is capped so
    // that the cast cannot wrap.
    const int64_t left = m_deadline - GetMillisecondsSinceStart();
    m_connection.SetTimeout(static_cast<int32_t>(std::clamp<int64_t>(left, 0, INT32_MAX)));
}

bool CHandshakeChannel::Fail(int32_t count, int closedMessage) {
    int message = 35;
    if (count == 0) {
        m_connection.SetLastError(kSocketErrorConnectionAborted);
        message = closedMessage;
    } else if (m_connection.GetLastError() == 0) {
        // The socket was closed (a stop) before the call: the connection keeps no error of its
        // own then, and a failure must not read as success.
        m_connection.SetLastError(kResultTimeout);
    }
    if (m_log != nullptr) {
        if (message == 35)
            m_log->WriteMessage(kLogError, 35, m_target, m_port, m_connection.GetLastError());
        else // 34, the refusal: the only other message a close may stand for
            m_log->WriteMessage(kLogError, 34, m_target, m_port);
    }
    return false;
}

bool CHandshakeChannel::Send(std::string_view bytes) {
    ArmTimeout();
    if (m_connection.Send(bytes.data(), static_cast<int32_t>(bytes.size())) < 0)
        return Fail(-1, 35);
    return true;
}

bool CHandshakeChannel::Receive(uint8_t* buffer, int32_t length, int closedMessage) {
    // The time-out is armed again for each piece, so 3 bytes and then 5 for a length of 8 share
    // the one deadline.
    for (int32_t got = 0; got < length;) {
        ArmTimeout();
        const int32_t count = m_connection.Receive(buffer + got, length - got);
        if (count <= 0)
            return Fail(count, closedMessage);
        got += count;
    }
    return true;
}

int32_t CHandshakeChannel::Peek(uint8_t* buffer, int32_t length) {
    ArmTimeout();
    // MSG_PEEK leaves the bytes queued, so the next Receive delivers the same ones again.
    const int32_t count = m_connection.ReceiveWithFlags(buffer, length, MSG_PEEK);
    if (count <= 0) {
        Fail(count, 35);
        return 0;
    }
    return count;
}

bool CHandshakeChannel::Refuse(int32_t error) {
    m_connection.SetLastError(error);
    if (m_log != nullptr)
        m_log->WriteMessage(kLogError, 34, m_target, m_port);
    return false;
}

} // namespace tollaven
