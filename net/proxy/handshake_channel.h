#pragma once
// The timed exchange of one proxy handshake on a connection to the proxy.
//
// The whole handshake runs to one deadline, so a proxy that trickles its answer cannot hold a
// worker longer than one that never answers; a stop (the connection's Close from another
// thread) ends any wait at once. Handshake bytes are not traffic of the transfer: the
// connection's observer is taken off while the channel lives and put back after.
//
// Every failure sets the connection's last error and writes message 34 (the proxy refused, or
// answered outside its protocol) or 35 (the exchange itself failed, with its error number),
// both naming the target, never the proxy's login.

#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

class CConnection;
class ILog;
class ITrafficObserver;

class CHandshakeChannel {
public:
    // `deadline` is a moment on GetMillisecondsSinceStart(); `target` and `port` are what the
    // messages name.
    CHandshakeChannel(CConnection& connection, int64_t deadline, std::string target, int port,
                      ILog* log);
    // Puts back the connection's own time-out and traffic observer.
    ~CHandshakeChannel();
    CHandshakeChannel(const CHandshakeChannel&) = delete;
    CHandshakeChannel& operator=(const CHandshakeChannel&) = delete;

    // Sends every byte; false after message 35.
    bool Send(std::string_view bytes);
    // Receives exactly `length` bytes, waiting for pieces. False when the time ran out or the
    // exchange failed (message 35), or when the proxy ended the stream first: last error 10053
    // with message `closedMessage` (the SOCKS5 connect reply reports a close as a refusal).
    bool Receive(uint8_t* buffer, int32_t length, int closedMessage = 35);
    // Waits for bytes and looks at up to `length` of them without taking them: the count, or 0
    // on a failure, handled as by Receive.
    int32_t Peek(uint8_t* buffer, int32_t length);
    // The proxy said no or answered outside its protocol: last error `error` (102 unless a reply
    // code is to be kept), message 34. Always false, so a handshake can return it.
    bool Refuse(int32_t error);

private:
    // Gives the next call what is left of the deadline.
    void ArmTimeout();
    // A call that moved no byte: last error 10053 when the stream ended (`count` 0), message
    // `closedMessage` then, else 35.
    bool Fail(int32_t count, int closedMessage);

    CConnection& m_connection;
    const int64_t m_deadline;
    const std::string m_target;
    const int m_port;
    ILog* const m_log;
    const int32_t m_savedTimeout;
    ITrafficObserver* const m_savedObserver;
};

} // namespace tollaven
