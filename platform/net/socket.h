#pragma once
// One IPv4 TCP socket that any thread may close at any moment.
//
// Linux does not wake a thread blocked in connect, send, recv or accept when another thread
// closes the descriptor, and it may hand the number to a new socket at once. So the socket is
// non-blocking, every call waits in poll on it and on a wake descriptor (an eventfd) of its own,
// Close signals the wake descriptor, and both numbers are closed only once the last call that
// uses them has returned. A stop from another thread therefore ends any wait at once, and no
// call ever touches a number that was reused.
//
// Results are 0 or a Windows Sockets error number (platform/net/socket_error.h).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tollaven {

// A deadline is a moment on GetMillisecondsSinceStart(); kNoDeadline waits until the socket is
// ready or closed.
constexpr int64_t kNoDeadline = INT64_MAX;

// SetBufferSize and GetBufferSize: which buffer.
constexpr int kReceiveBuffer = 0;
constexpr int kSendBuffer = 1;

class CSocket {
public:
    CSocket() = default;
    // Closes without a shutdown.
    ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Closes any socket held (without a shutdown), then makes a new one.
    int Create();
    // Ends the socket held: with `graceful` the sending side is shut down first, so the peer
    // reads the end of the stream. A call waiting on the socket in any thread returns at once
    // with kSocketErrorInterrupted. False when there was no socket.
    bool Close(bool graceful);
    bool IsValid() const;

    // Connects; kSocketErrorTimedOut when the deadline passes first.
    int Connect(uint32_t address, uint16_t port, int64_t deadline);
    // Sends all `length` bytes (MSG_NOSIGNAL is always added to `flags`): `length`, or -1 with
    // `error` set. A failure after part of the bytes went out still gives -1, since the stream
    // is then broken.
    int32_t Send(const void* data, int32_t length, int flags, int64_t deadline, int& error);
    // Waits for bytes and receives what is there, at most `length`: the count, 0 when the peer
    // ended the stream, or -1 with `error` set. `flags` may hold MSG_PEEK. The first receive
    // after a send waits before it reads: the peer's answer is at least a round trip away, so
    // a read at once would find nothing and cost a system call of its own.
    int32_t Receive(void* buffer, int32_t length, int flags, int64_t deadline, int& error);
    // 1 when bytes (or the end of the stream, or an error) wait to be read, 0 when the deadline
    // passed first, -1 with `error` set.
    int WaitReadable(int64_t deadline, int& error);

    int Bind(uint32_t address, uint16_t port);
    int Listen(int backlog);
    // Waits for a connection and puts it into `target`. The target's previous socket is closed
    // first in every case, so a failed accept leaves it without one.
    int Accept(CSocket& target, int64_t deadline);

    // Addresses come back in network order, ports in host order.
    int GetLocalAddress(uint32_t& address, uint16_t& port) const;
    int GetPeerAddress(uint32_t& address, uint16_t& port) const;

    // Only ever raises the system's buffer: a smaller fixed buffer would switch off Linux's
    // window tuning and cap throughput on long links, so a size the buffer already has (Linux
    // reports twice the size asked) changes nothing and succeeds.
    int SetBufferSize(int which, int32_t size);
    // The size the system reports.
    int GetBufferSize(int which, int32_t& size) const;

private:
    struct SDescriptors;
    using SDescriptorsPtr = std::shared_ptr<SDescriptors>;

    // Waits until the socket shows one of `events` (or an error): 0 when it does,
    // kSocketErrorTimedOut at the deadline, kSocketErrorInterrupted once the socket is closed.
    static int WaitFor(const SDescriptors& descriptors, short events, int64_t deadline);

    SDescriptorsPtr Acquire() const;
    // Takes over `fd` (closing it when no wake descriptor can be made); -1 only closes.
    int Adopt(int fd);

    mutable std::mutex m_mutex;
    std::shared_ptr<SDescriptors> m_current; // guarded by m_mutex
    // Set by a send, cleared by the next receive (not by a peek) and by a new descriptor.
    std::atomic<bool> m_answerAwaited{false};
};

} // namespace tollaven
