#pragma once
// One TCP connection of a session: connect by address or host name with log lines, timed send
// and receive with a last-error code and traffic reports, a non-consuming peek for the alive
// check of an idle connection, and the listening side of the FTP session's active data
// connections.
//
// The owning session's thread does the work; Close may come from any thread at any moment (a
// task's stop) and ends a connect, send, receive or accept that waits at that moment.
//
// The last error is 0 after a success, else a result code (102, 110, 1008) or a Windows Sockets
// error number (10053, 10054, 10060, 10061 ...); the sessions report it after a failure.

#include <cstdint>
#include <string>

#include "net/socket/socket_handle.h"

namespace tollaven {

class ILog;
class ITrafficObserver;

class CConnection {
public:
    static constexpr int32_t kDefaultTimeout = 60000;

    CConnection();
    // Closes, then releases the handle.
    ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    // Connects to an address in network order; any earlier socket is closed first. The connect
    // waits at most the connect time-out (see SetConnectTimeout). Messages 0, 2, 3 and 4.
    bool Connect(uint32_t address, int port, ILog* log);
    // Resolves (messages 5, 6 and 7; last error 1008 when the host does not resolve), then
    // Connect.
    bool ConnectHost(const std::string& host, int port, ILog* log);
    // Connects to `host`:`port` through the proxy that `proxyUrl` names, or directly when it is
    // empty or "no" in any letter case. An http:// or ftp:// proxy is only connected to (the
    // session then speaks the proxy's protocol); https:// opens a CONNECT tunnel; socks4:// and
    // socks5:// run their handshakes to the target, which is resolved here, never by the proxy.
    // On a failure the last error is 102 (a bad proxy address, a refused scheme, a proxy that
    // says no or answers out of protocol), 1008 (a SOCKS target that does not resolve), 110 (no
    // answer within the connect time-out), 10053 (the proxy closed), a SOCKS5 reply code, or the
    // socket error; the connection is left for the caller to close. Defined in net/proxy/.
    // A proxy address that names its user alone logs in with `storedPassword`, the password kept
    // for that address (the caller looks it up; this layer knows no password store).
    bool ConnectThroughProxy(const std::string& host, int port, const std::string& proxyUrl,
                             ILog* log, const std::string& storedPassword = std::string());
    // ConnectThroughProxy to the dotted text of an address in network order.
    bool ConnectToAddress(uint32_t address, int port, const std::string& proxyUrl, ILog* log);
    // Shuts the sending side down, then closes. Safe from any thread.
    void Close();
    bool IsOpen() const { return m_handle->IsValid(); }

    // The timed receive and send, with results as recv and send: the count (0 from a receive
    // when the peer ended the stream), or -1 with the reason in the last error: 110 when the
    // time-out passed or the socket was closed meanwhile (the socket is closed then, so the next
    // call fails at once), else the Windows Sockets error. A connection without a socket gives
    // -1 at once and leaves the last error as it was, so the caller reports the earlier failure.
    // A send sends every byte or fails.
    int32_t ReceiveWithFlags(void* buffer, int32_t length, int flags);
    int32_t Receive(void* buffer, int32_t length);
    int32_t SendWithFlags(const void* buffer, int32_t length, int flags);
    int32_t Send(const void* buffer, int32_t length);
    // Receive, ending at `limit` (milliseconds since start) when that comes before the time-out.
    // A reply read in many receives passes one limit to all of them, so that a server that
    // drips its reply cannot restart the time-out with every byte.
    int32_t ReceiveBefore(void* buffer, int32_t length, int64_t limit);
    // The limit for a reply whose first receive starts now: now plus the time-out.
    int64_t GetReplyLimit() const;

    // Looks at what waits to be read without taking it, waiting at most `waitMs`. Returns (and
    // stores as the last error) 0 with `length` the count of bytes waiting (0 when nothing came
    // in time), 10053 with `length` 0 when the peer ended the stream, 102 without a socket, or a
    // Windows Sockets error (length 0 when the peek itself failed, unchanged when the wait did).
    int32_t Peek(void* buffer, int32_t& length, int32_t waitMs);

    // Address in network order, port in host order; both 0 first and on failure (the last error
    // then holds the Windows Sockets error).
    bool GetLocalAddress(uint32_t& address, int& port);
    bool GetPeerAddress(uint32_t& address, int& port);

    // `which` 0 the receive buffer, else the send buffer; sizes below 128 count as 128. The
    // system's buffer is only ever raised (platform/net/socket.h says why). 0, or -1 with the
    // last error set.
    int SetBufferSize(int which, int32_t size);

    // The listening side. Bind makes a new socket (closing any earlier one); Accept waits at
    // most the time-out for the peer (10060 after it) and replaces the target's socket, which
    // stays without one when the accept fails.
    bool Bind(uint32_t address, int port, ILog* log);
    bool Listen(int backlog, ILog* log);
    bool BindAndListen(uint32_t address, int port, int backlog, ILog* log);
    bool Accept(CConnection& target, ILog* log);

    int32_t GetLastError() const { return m_lastError; }
    void SetLastError(int32_t error) { m_lastError = error; }
    // Milliseconds allowed for each send, receive and accept.
    int32_t GetTimeout() const { return m_timeout; }
    void SetTimeout(int32_t milliseconds) { m_timeout = milliseconds; }
    // Milliseconds allowed for a connect; 0 (the default) reads "Connections/Connection
    // Timeout" at each connect. Without a bound a connect would wait for the system's own
    // time-out, over two minutes on Linux.
    int32_t GetConnectTimeout() const { return m_connectTimeout; }
    void SetConnectTimeout(int32_t milliseconds) { m_connectTimeout = milliseconds; }
    // Not owned; null for none.
    ITrafficObserver* GetTrafficObserver() const { return m_observer; }
    void SetTrafficObserver(ITrafficObserver* observer) { m_observer = observer; }

    CSocketHandle* GetHandle() const { return m_handle; }

private:
    int64_t ConnectDeadline() const;
    // The handshakes on a connection to the proxy (net/proxy/). Each runs to one deadline, the
    // connect time-out, and reports no traffic. The SOCKS4 password and the tunnel's user and
    // password are not used: neither protocol has a place for them here.
    bool ConnectSocks4(const std::string& user, const std::string& password, uint32_t address,
                       int port, ILog* log);
    bool ConnectSocks5(const std::string& user, const std::string& password, uint32_t address,
                       int port, ILog* log);
    bool ConnectHttpTunnel(const std::string& user, const std::string& password,
                           const std::string& host, int port, ILog* log);
    // Sets the last error after a failed timed call and closes a socket whose time ran out.
    void NoteTimedFailure(int error);
    // Runs one socket call under the connection's time-out, counted from `start` (microseconds
    // since the process started) and ending at `limit` (milliseconds) if that comes first,
    // registered in the deadline table; the bytes it moved, or -1 with the error noted.
    template <typename SocketCall>
    int32_t RunTimed(int64_t start, int64_t limit, SocketCall&& call);
    // The timed calls from a start time that the caller read: one clock read serves the
    // deadline and the traffic observer's samples.
    int32_t ReceiveFrom(int64_t start, int64_t limit, void* buffer, int32_t length, int flags);
    int32_t SendFrom(int64_t start, const void* buffer, int32_t length, int flags);

    CSocketHandle* const m_handle;
    int32_t m_lastError = 0;
    int32_t m_timeout = kDefaultTimeout;
    int32_t m_connectTimeout = 0;
    ITrafficObserver* m_observer = nullptr;
};

} // namespace tollaven
