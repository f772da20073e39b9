#pragma once
// A small HTTP/1.1 origin for the transfer tests that counts the connections open at once. It
// serves files from memory with keep-alive, HEAD and "Range: bytes=N-", can hold each answer
// back a moment (so that transfers overlap) and can reset the first connection of a file
// partway through its body.
//
// A connection counts as open from its accept until the client closes it. Before it counts a
// new connection the server looks at every open one for an end the client already sent: a
// client that closes one connection and then opens the next must never be counted twice.

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/scripted_server.h"

namespace tollaven::testing {

class CCountingHttpServer {
public:
    // Every answer waits `delayMs` before its head goes out.
    explicit CCountingHttpServer(int delayMs = 0) : m_delayMs(delayMs) {
        m_listenFd = ListenOnLoopback(64, m_port);
        m_stopFd = ::eventfd(0, EFD_CLOEXEC);
        m_acceptThread = std::thread([this] { AcceptLoop(); });
    }
    ~CCountingHttpServer() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_stopFd, &one, sizeof(one));
        m_acceptThread.join();
        for (std::thread& thread : m_connectionThreads)
            thread.join();
        ::close(m_listenFd);
        ::close(m_stopFd);
    }
    CCountingHttpServer(const CCountingHttpServer&) = delete;
    CCountingHttpServer& operator=(const CCountingHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    void AddFile(const std::string& path, std::string body) {
        std::lock_guard lock(m_mutex);
        m_files[path] = std::move(body);
    }
    // The first GET of `path` sends the head and `bytes` of the body, waits a moment, then
    // resets.
    void ResetFirstRequest(const std::string& path, size_t bytes) {
        std::lock_guard lock(m_mutex);
        m_resets[path] = bytes;
    }
    int PeakConnections() {
        std::lock_guard lock(m_mutex);
        return m_peak;
    }
    int TotalConnections() {
        std::lock_guard lock(m_mutex);
        return m_total;
    }
    // "GET /a bytes=100-" for each request, in arrival order.
    std::vector<std::string> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    struct SConnection {
        int fd = -1;
        bool open = false;
    };

    void AcceptLoop() {
        for (;;) {
            pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0 || fds[1].revents != 0)
                return;
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            auto connection = std::make_shared<SConnection>();
            connection->fd = fd;
            {
                std::lock_guard lock(m_mutex);
                RetireClosedLocked();
                connection->open = true;
                m_open.push_back(connection);
                m_peak = std::max(m_peak, static_cast<int>(m_open.size()));
                ++m_total;
            }
            m_connectionThreads.emplace_back([this, connection] { Serve(connection); });
        }
    }

    // Drops the connections whose client has already closed or reset them.
    void RetireClosedLocked() {
        for (auto it = m_open.begin(); it != m_open.end();) {
            pollfd probe = {(*it)->fd, POLLRDHUP, 0};
            if (::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                (*it)->open = false;
                it = m_open.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Serve(const std::shared_ptr<SConnection>& connection) {
        std::string pending;
        while (ServeOne(connection->fd, pending)) {
        }
        std::lock_guard lock(m_mutex);
        if (connection->open) {
            connection->open = false;
            m_open.erase(std::find(m_open.begin(), m_open.end(), connection));
        }
        ::close(connection->fd);
    }

    // Reads one request and answers it; false when the connection is done.
    bool ServeOne(int fd, std::string& pending) {
        size_t end = pending.find("\r\n\r\n");
        while (end == std::string::npos) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0 || fds[1].revents != 0)
                return false;
            char buffer[4096];
            const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
            if (count <= 0)
                return false;
            pending.append(buffer, static_cast<size_t>(count));
            end = pending.find("\r\n\r\n");
        }
        const std::string head = pending.substr(0, end);
        pending.erase(0, end + 4);
        const std::string method = head.substr(0, head.find(' '));
        const size_t pathStart = method.size() + 1;
        const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
        int64_t from = -1;
        const size_t range = head.find("Range: bytes=");
        if (range != std::string::npos)
            from = std::stoll(head.substr(range + 13));

        std::string body;
        bool found = false;
        size_t resetAfter = std::string::npos;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(method + " " + path +
                                 (from >= 0 ? " bytes=" + std::to_string(from) + "-" : ""));
            auto file = m_files.find(path);
            if (file != m_files.end()) {
                found = true;
                body = file->second;
            }
            auto reset = m_resets.find(path);
            if (reset != m_resets.end() && method == "GET") {
                resetAfter = reset->second;
                m_resets.erase(reset);
            }
        }
        if (m_delayMs > 0) {
            pollfd stop = {m_stopFd, POLLIN, 0};
            ::poll(&stop, 1, m_delayMs);
        }
        return Answer(fd, method, found, body, from, resetAfter);
    }

    bool Answer(int fd, const std::string& method, bool found, const std::string& body,
                int64_t from, size_t resetAfter) {
        std::string head;
        std::string sent;
        if (!found) {
            head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        } else if (from > 0 && static_cast<size_t>(from) <= body.size()) {
            sent = body.substr(static_cast<size_t>(from));
            head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) +
                   "-" + std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) +
                   "\r\n";
        } else {
            sent = body;
            head = "HTTP/1.1 200 OK\r\n";
        }
        if (found) {
            head += "Content-Type: application/octet-stream\r\nETag: \"fixed\"\r\n"
                    "Accept-Ranges: bytes\r\nContent-Length: " +
                    std::to_string(sent.size()) + "\r\n\r\n";
        }
        if (method == "HEAD")
            sent.clear();
        if (resetAfter != std::string::npos) {
            SendAll(fd, head + sent.substr(0, std::min(resetAfter, sent.size())));
            // Time for the client to read what came before the reset, which would drop it.
            pollfd stop = {m_stopFd, POLLIN, 0};
            ::poll(&stop, 1, 200);
            linger immediate{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediate, sizeof(immediate));
            return false;
        }
        return SendAll(fd, head + sent);
    }

    static bool SendAll(int fd, const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t count = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (count <= 0)
                return false;
            done += static_cast<size_t>(count);
        }
        return true;
    }

    const int m_delayMs;
    int m_listenFd = -1;
    int m_stopFd = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_files;       // guarded by m_mutex
    std::map<std::string, size_t> m_resets;           // guarded by m_mutex
    std::vector<std::string> m_requests;              // guarded by m_mutex
    std::vector<std::shared_ptr<SConnection>> m_open; // guarded by m_mutex
    int m_peak = 0;                                   // guarded by m_mutex
    int m_total = 0;                                  // guarded by m_mutex
    std::thread m_acceptThread;
    // Only the accept thread adds to it; joined after that thread has ended.
    std::vector<std::thread> m_connectionThreads;
};

} // namespace tollaven::testing
