/*
 * Runs a TCP socket whose calls can wait up to a deadline and can be interrupted by a close from
 * another thread. The socket is non-blocking: an operation is tried first, and when it would
 * block, WaitFor polls the socket together with a wake descriptor. Each call takes its own shared
 * hold on the descriptor pair under the mutex and then works without the lock. Closing removes the
 * pair from the object and wakes the waiters, but the descriptors themselves close only when the
 * last call lets go, so their numbers cannot be reused under a running call.
 */
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <utility>

#include "platform/kernel/clock.h"
#include "platform/net/socket_error.h"

namespace tollaven {

// One socket and its wake descriptor; both close when the last holder lets go.
struct CSocket::SDescriptors {
    SDescriptors(int socketFd, int eventFd) : fd(socketFd), wakeFd(eventFd) {}
    ~SDescriptors() {
        ::close(fd);
        ::close(wakeFd);
    }
    // A copy would close both descriptors a second time.
    SDescriptors(const SDescriptors&) = delete;
    SDescriptors& operator=(const SDescriptors&) = delete;

    void Wake(bool graceful) {
        // The flag is set before the write, so a thread woken by the descriptor already finds the
        // socket marked closed.
        closed.store(true, std::memory_order_release);
        // Shutting down the sending side tells the peer at once that no more data comes, even
        // while another thread's hold delays the real close.
        if (graceful)
            ::shutdown(fd, SHUT_WR);
        // The counter is never read back, so the wake descriptor stays readable and ends the wait
        // of each thread polling it, now or later.
        uint64_t one = 1;
        // The counter only has to become non-zero; a full counter is already readable.
        [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof(one));
    }
    bool IsClosed() const { return closed.load(std::memory_order_acquire); }

    const int fd;
    const int wakeFd;
    std::atomic<bool> closed{false};
};

namespace {

int LastSocketError() {
    return MapSocketErrno(errno);
}

int PollTimeout(int64_t deadline) {
    if (deadline == kNoDeadline)
        return -1;
    // With a deadline of 5000, a clock at 4700 gives 300 and one at 5200 gives 0. The lower bound
    // matters because poll takes a negative time-out as endless.
    int64_t remaining = deadline - GetMillisecondsSinceStart();
    return static_cast<int>(std::clamp<int64_t>(remaining, 0, INT_MAX));
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = address;
    return result;
}

bool IsWouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

// Returns 0 when the socket is ready, else an error code. A deadline already past still polls once
// with time-out 0, so data that is there wins over the time-out.
int CSocket::WaitFor(const SDescriptors& descriptors, short events, int64_t deadline) {
    for (;;) {
        if (descriptors.IsClosed())
            return kSocketErrorInterrupted;
        pollfd fds[2] = {{descriptors.fd, events, 0}, {descriptors.wakeFd, POLLIN, 0}};
        int timeout = PollTimeout(deadline);
        int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return LastSocketError();
        }
        // Closing is tested before readiness, so a socket that is both closed and ready counts as
        // interrupted.
        if (fds[1].revents != 0 || descriptors.IsClosed())
            return kSocketErrorInterrupted;
        // Error and hang-up conditions count as ready as well; the caller's next system call then
        // fetches the actual result.
        if (fds[0].revents != 0)
            return 0;
        // A poll that ran out without reaching the deadline, as when the wait was clamped to
        // INT_MAX, goes round again.
        if (timeout == 0 || (deadline != kNoDeadline && GetMillisecondsSinceStart() >= deadline))
            return kSocketErrorTimedOut;
    }
}

CSocket::~CSocket() {
    Close(false);
}

CSocket::SDescriptorsPtr CSocket::Acquire() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

// Takes ownership of fd in every case: on failure it is closed here. The object then holds no
// socket, as it does for a negative fd, and the previous pair is released either way.
int CSocket::Adopt(int fd) {
    SDescriptorsPtr fresh;
    int error = 0;
    if (fd >= 0) {
        int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd < 0) {
            // The error is read before close, which may overwrite errno.
            error = LastSocketError();
            ::close(fd);
        } else {
            fresh = std::make_shared<SDescriptors>(fd, wakeFd);
        }
    }
    // Declared outside the locked block, so that waking and possibly closing the old pair happen
    // after the mutex is released.
    SDescriptorsPtr old;
    {
        std::lock_guard lock(m_mutex);
        old = std::exchange(m_current, std::move(fresh));
    }
    m_answerAwaited.store(false, std::memory_order_relaxed);
    if (old)
        old->Wake(false);
    return error;
}

int CSocket::Create() {
    Close(false);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return LastSocketError();
    return Adopt(fd);
}

// Only the call that takes the pair out of the object wakes it; a second or concurrent close finds
// nothing and returns false.
bool CSocket::Close(bool graceful) {
    SDescriptorsPtr old;
    {
        std::lock_guard lock(m_mutex);
        old = std::move(m_current);
        m_current.reset();
    }
    if (!old)
        return false;
    old->Wake(graceful);
    return true;
}

bool CSocket::IsValid() const {
    std::lock_guard lock(m_mutex);
    return m_current != nullptr;
}

int CSocket::Connect(uint32_t address, uint16_t port, int64_t deadline) {
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors)
        return kSocketErrorNotSocket;
    sockaddr_in target = MakeAddress(address, port);
    if (::connect(descriptors->fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0)
        return 0;
    // An interrupted non-blocking connect goes on in the background like one in progress.
    if (errno != EINPROGRESS && errno != EINTR)
        return LastSocketError();
    // A socket turns writable when the connect ends, whether it succeeded or was refused, so
    // SO_ERROR has to tell the outcome.
    int wait = WaitFor(*descriptors, POLLOUT, deadline);
    if (wait != 0)
        return wait;
    int error = 0;
    socklen_t size = sizeof(error);
    if (::getsockopt(descriptors->fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return LastSocketError();
    return MapSocketErrno(error);
}

// Sends everything or fails: the result is the full length or -1, never a partial count. The
// deadline covers the whole transfer, not each piece.
int32_t CSocket::Send(const void* data, int32_t length, int flags, int64_t deadline, int& error) {
    error = 0;
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors) {
        error = kSocketErrorNotSocket;
        return -1;
    }
    if (length < 0 || (data == nullptr && length > 0)) {
        error = kSocketErrorBadAddress;
        return -1;
    }
    const char* bytes = static_cast<const char*>(data);
    int32_t sent = 0;
    for (;;) {
        // While the kernel keeps accepting data the loop never reaches WaitFor, so a close must be
        // noticed here.
        if (descriptors->IsClosed()) {
            error = kSocketErrorInterrupted;
            return -1;
        }
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that would
        // by default end the process.
        ssize_t count = ::send(descriptors->fd, bytes + sent, static_cast<size_t>(length - sent),
                               flags | MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count >= 0) {
            sent += static_cast<int32_t>(count);
            if (sent == length) {
                // Notes for the next Receive that an answer may still be on its way. It is only a
                // hint, so relaxed ordering is enough.
                m_answerAwaited.store(length > 0, std::memory_order_relaxed);
                return sent;
            }
            continue;
        }
        if (errno == EINTR)
            continue;
        if (!IsWouldBlock(errno)) {
            error = LastSocketError();
            return -1;
        }
        error = WaitFor(*descriptors, POLLOUT, deadline);
        if (error != 0)
            return -1;
    }
}

// Returns as soon as some bytes are there, which may be fewer than length; for a non-zero length,
// 0 means that the peer has finished sending.
int32_t CSocket::Receive(void* buffer, int32_t length, int flags, int64_t deadline, int& error) {
    error = 0;
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors) {
        error = kSocketErrorNotSocket;
        return -1;
    }
    if (length < 0 || (buffer == nullptr && length > 0)) {
        error = kSocketErrorBadAddress;
        return -1;
    }
    // Right after a send the answer is often not there yet, so this waits first and saves a recv
    // that would only report EAGAIN. The exchange clears the hint, so later reads try recv at
    // once; a peek leaves it set.
    if ((flags & MSG_PEEK) == 0 && length > 0 &&
        m_answerAwaited.exchange(false, std::memory_order_relaxed)) {
        error = WaitFor(*descriptors, POLLIN, deadline);
        if (error != 0)
            return -1;
    }
    for (;;) {
        if (descriptors->IsClosed()) {
            error = kSocketErrorInterrupted;
            return -1;
        }
        ssize_t count =
            ::recv(descriptors->fd, buffer, static_cast<size_t>(length), flags | MSG_DONTWAIT);
        if (count >= 0)
            return static_cast<int32_t>(count);
        if (errno == EINTR)
            continue;
        if (!IsWouldBlock(errno)) {
            error = LastSocketError();
            return -1;
        }
        error = WaitFor(*descriptors, POLLIN, deadline);
        if (error != 0)
            return -1;
    }
}

// Gives 1 when readable, 0 on time-out and -1 on an error. Readable includes the end of the
// stream, which the next Receive reports as 0.
int CSocket::WaitReadable(int64_t deadline, int& error) {
    error = 0;
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors) {
        error = kSocketErrorNotSocket;
        return -1;
    }
    int wait = WaitFor(*descriptors, POLLIN, deadline);
    if (wait == kSocketErrorTimedOut)
        return 0;
    if (wait != 0) {
        error = wait;
        return -1;
    }
    return 1;
}

int CSocket::Bind(uint32_t address, uint16_t port) {
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors)
        return kSocketErrorNotSocket;
    // The address is in network order but the port in host order, as MakeAddress converts only the
    // port.
    sockaddr_in local = MakeAddress(address, port);
    if (::bind(descriptors->fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
        return LastSocketError();
    return 0;
}

int CSocket::Listen(int backlog) {
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors)
        return kSocketErrorNotSocket;
    if (::listen(descriptors->fd, backlog) != 0)
        return LastSocketError();
    return 0;
}

int CSocket::Accept(CSocket& target, int64_t deadline) {
    // The target is emptied first, so it holds no old connection when accepting fails. Passing the
    // listening socket itself as target therefore ends in kSocketErrorNotSocket.
    target.Close(false);
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors)
        return kSocketErrorNotSocket;
    for (;;) {
        if (descriptors->IsClosed())
            return kSocketErrorInterrupted;
        int fd = ::accept4(descriptors->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0)
            return target.Adopt(fd);
        // A connection that was reset while it waited in the queue is not ours to report.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (!IsWouldBlock(errno))
            return LastSocketError();
        int wait = WaitFor(*descriptors, POLLIN, deadline);
        if (wait != 0)
            return wait;
    }
}

int CSocket::GetLocalAddress(uint32_t& address, uint16_t& port) const {
    address = 0;
    port = 0;
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors)
        return kSocketErrorNotSocket;
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    if (::getsockname(descriptors->fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return LastSocketError();
    // After a Bind to port 0 this is how the port chosen by the system becomes known.
    address = local.sin_addr.s_addr;
    port = ntohs(local.sin_port);
    return 0;
}

int CSocket::GetPeerAddress(uint32_t& address, uint16_t& port) const {
    address = 0;
    port = 0;
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors)
        return kSocketErrorNotSocket;
    sockaddr_in peer{};
    socklen_t size = sizeof(peer);
    if (::getpeername(descriptors->fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return LastSocketError();
    address = peer.sin_addr.s_addr;
    port = ntohs(peer.sin_port);
    return 0;
}

int CSocket::GetBufferSize(int which, int32_t& size) const {
    size = 0;
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors)
        return kSocketErrorNotSocket;
    // Any value other than kReceiveBuffer selects the send buffer.
    int option = which == kReceiveBuffer ? SO_RCVBUF : SO_SNDBUF;
    int value = 0;
    socklen_t length = sizeof(value);
    if (::getsockopt(descriptors->fd, SOL_SOCKET, option, &value, &length) != 0)
        return LastSocketError();
    size = value;
    return 0;
}

int CSocket::SetBufferSize(int which, int32_t size) {
    int32_t current = 0;
    int error = GetBufferSize(which, current);
    if (error != 0)
        return error;
    // Linux doubles the size it is given and reports the doubled value, so a request for 65536 is
    // already met by a current 131072. Buffers are therefore only ever grown here, and the 64-bit
    // product cannot overflow.
    if (static_cast<int64_t>(size) * 2 <= current)
        return 0;
    SDescriptorsPtr descriptors = Acquire();
    if (!descriptors)
        return kSocketErrorNotSocket;
    int option = which == kReceiveBuffer ? SO_RCVBUF : SO_SNDBUF;
    int value = size;
    if (::setsockopt(descriptors->fd, SOL_SOCKET, option, &value, sizeof(value)) != 0)
        return LastSocketError();
    return 0;
}

} // namespace tollaven
