#pragma once
// Scripted loopback peers for the network tests:
// - CScriptedServer accepts on a free port of 127.0.0.1 and runs a script on each connection
//   (the same on all, or one of its own on each): greet, trickle, stall, expect bytes, hold,
//   half-close, reset (SO_LINGER 0) or close;
// - CFullListener listens with an accept queue that is full, so a connect to it waits;
// - FindClosedPort gives a loopback port on which nothing listens, so a connect is refused.
// Everything waits in poll with a stop descriptor, so a server stops at once when destroyed.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tollaven::testing {

struct SPeerStep {
    enum EKind { kSend, kTrickle, kStall, kExpect, kHold, kHalfClose, kReset, kClose };
    EKind kind = kClose;
    std::string data;
    int milliseconds = 0;
    size_t count = 0;
};

// Sends the text at once.
inline SPeerStep Greet(std::string text) {
    return {SPeerStep::kSend, std::move(text), 0, 0};
}
// Sends the text one byte at a time, `intervalMs` apart.
inline SPeerStep Trickle(std::string text, int intervalMs) {
    return {SPeerStep::kTrickle, std::move(text), intervalMs, 0};
}
// Waits without reading or writing.
inline SPeerStep Stall(int milliseconds) {
    return {SPeerStep::kStall, {}, milliseconds, 0};
}
// Reads until `count` bytes arrived (or the stream ended).
inline SPeerStep Expect(size_t count) {
    return {SPeerStep::kExpect, {}, 0, count};
}
// Reads everything until the client ends the stream or the server stops.
inline SPeerStep Hold() {
    return {SPeerStep::kHold, {}, 0, 0};
}
// Ends the sending side only; the client reads the end of the stream but may still send.
inline SPeerStep HalfClose() {
    return {SPeerStep::kHalfClose, {}, 0, 0};
}
// Closes with SO_LINGER 0, so the client gets a reset.
inline SPeerStep Reset() {
    return {SPeerStep::kReset, {}, 0, 0};
}
inline SPeerStep CloseConnection() {
    return {SPeerStep::kClose, {}, 0, 0};
}

inline uint32_t LoopbackAddress() {
    return htonl(INADDR_LOOPBACK);
}

// A listening socket on 127.0.0.1 and a free port; throws when the system refuses.
inline int ListenOnLoopback(int backlog, uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = LoopbackAddress();
    socklen_t size = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("listen");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A loopback port on which nothing listens (it was free a moment ago).
inline uint16_t FindClosedPort() {
    uint16_t port = 0;
    ::close(ListenOnLoopback(1, port));
    return port;
}

// A plain blocking client socket connected to 127.0.0.1:port, or -1.
inline int ConnectRawClient(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = LoopbackAddress();
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

class CScriptedServer {
public:
    // Accepts `connections` connections one after another and runs the script on each.
    explicit CScriptedServer(std::vector<SPeerStep> script, int connections = 1)
        : CScriptedServer(std::vector<std::vector<SPeerStep>>(
              static_cast<size_t>(std::max(connections, 0)), script)) {}
    // Accepts one connection per script, one after another, and runs its own script on each.
    explicit CScriptedServer(std::vector<std::vector<SPeerStep>> scripts)
        : m_scripts(std::move(scripts)), m_connections(static_cast<int>(m_scripts.size())) {
        m_listenFd = ListenOnLoopback(8, m_port);
        m_stopFd = ::eventfd(0, EFD_CLOEXEC);
        m_thread = std::thread([this] { Run(); });
    }
    ~CScriptedServer() { Stop(); }
    CScriptedServer(const CScriptedServer&) = delete;
    CScriptedServer& operator=(const CScriptedServer&) = delete;

    uint16_t GetPort() const { return m_port; }
    // Every byte the server read so far.
    std::string GetReceived() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // Waits until the script ran to its end on every connection (or the time ran out).
    bool WaitForScriptEnd(int timeoutMs) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return m_finished >= m_connections; });
    }
    // Waits until `count` bytes were read (or the time ran out).
    bool WaitForReceived(size_t count, int timeoutMs) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_received.size() >= count; });
    }
    void Stop() {
        if (m_thread.joinable()) {
            uint64_t one = 1;
            [[maybe_unused]] ssize_t written = ::write(m_stopFd, &one, sizeof(one));
            m_thread.join();
        }
        if (m_listenFd >= 0)
            ::close(std::exchange(m_listenFd, -1));
        if (m_stopFd >= 0)
            ::close(std::exchange(m_stopFd, -1));
    }

private:
    static constexpr int kForever = -1;

    // True when `fd` is ready for `events` within the time; false on a stop or time-out.
    bool WaitFor(int fd, short events, int timeoutMs) {
        pollfd fds[2] = {{fd, events, 0}, {m_stopFd, POLLIN, 0}};
        int ready = ::poll(fds, 2, timeoutMs);
        return ready > 0 && fds[1].revents == 0 && fds[0].revents != 0;
    }
    // Waits; false when the server was stopped meanwhile.
    bool Pause(int milliseconds) {
        pollfd stop = {m_stopFd, POLLIN, 0};
        return ::poll(&stop, 1, milliseconds) == 0;
    }
    bool IsStopped() { return !Pause(0); }

    void Run() {
        for (int i = 0; i < m_connections; ++i) {
            if (!WaitFor(m_listenFd, POLLIN, kForever))
                return;
            int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            bool closed = RunScript(fd, m_scripts[static_cast<size_t>(i)]);
            if (!closed)
                ::close(fd);
            std::lock_guard lock(m_mutex);
            ++m_finished;
            m_changed.notify_all();
        }
    }

    // Runs every step; true when a step closed the socket itself.
    bool RunScript(int fd, const std::vector<SPeerStep>& script) {
        for (const SPeerStep& step : script) {
            if (IsStopped())
                return false;
            switch (step.kind) {
            case SPeerStep::kSend:
                SendAll(fd, step.data);
                break;
            case SPeerStep::kTrickle:
                for (char byte : step.data) {
                    if (!SendAll(fd, std::string(1, byte)))
                        break;
                    if (!Pause(step.milliseconds))
                        break;
                }
                break;
            case SPeerStep::kStall:
                Pause(step.milliseconds);
                break;
            case SPeerStep::kExpect:
                ReadUntil(fd, step.count);
                break;
            case SPeerStep::kHold:
                ReadUntil(fd, SIZE_MAX);
                break;
            case SPeerStep::kHalfClose:
                ::shutdown(fd, SHUT_WR);
                break;
            case SPeerStep::kReset: {
                linger immediate{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediate, sizeof(immediate));
                ::close(fd);
                return true;
            }
            case SPeerStep::kClose:
                ::close(fd);
                return true;
            }
        }
        return false;
    }

    bool SendAll(int fd, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            ssize_t count = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return false;
            sent += static_cast<size_t>(count);
        }
        return true;
    }

    // Reads until `count` bytes came during this step, the stream ended or the server stops.
    void ReadUntil(int fd, size_t count) {
        size_t got = 0;
        char buffer[4096];
        while (got < count && WaitFor(fd, POLLIN, kForever)) {
            ssize_t read = ::recv(fd, buffer, sizeof(buffer), 0);
            if (read <= 0)
                return;
            got += static_cast<size_t>(read);
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, static_cast<size_t>(read));
            m_changed.notify_all();
        }
    }

    std::vector<std::vector<SPeerStep>> m_scripts;
    int m_connections;
    int m_listenFd = -1;
    int m_stopFd = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed; // guarded by m_mutex
    std::string m_received;            // guarded by m_mutex
    int m_finished = 0;                // guarded by m_mutex
    std::thread m_thread;
};

// A listening socket whose accept queue is full: Linux drops the SYN of a further connect,
// which then waits (retrying) until its own time-out. Nothing ever accepts.
class CFullListener {
public:
    CFullListener() {
        m_listenFd = ListenOnLoopback(0, m_port);
        // The queue takes backlog + 1 connections; fill it until a connect no longer completes.
        for (int i = 0; i < 16; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(m_port);
            address.sin_addr.s_addr = LoopbackAddress();
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            m_fillers.push_back(fd);
            pollfd done = {fd, POLLOUT, 0};
            if (::poll(&done, 1, 200) == 0)
                return;
        }
        throw std::runtime_error("the accept queue does not fill");
    }
    ~CFullListener() {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listenFd);
    }
    CFullListener(const CFullListener&) = delete;
    CFullListener& operator=(const CFullListener&) = delete;

    uint16_t GetPort() const { return m_port; }

private:
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace tollaven::testing
