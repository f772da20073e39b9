// Arbitrary proxy answers, sent in pieces of the size the second byte names, to the handshake
// the first byte picks (SOCKS4, SOCKS5 with and without a login, CONNECT) over a loopback
// connection. The proxy ends its stream after the answer. Every handshake must end with success
// or a result code without waiting (the answer's end is known), succeed exactly when the
// answer is a whole granting reply (SOCKS), and on success leave every byte after the reply to
// the caller.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz/fuzz_support.h"
#include "net/socket/connection.h"

using tollaven::fuzzing::Require;

namespace {

constexpr size_t kNoReply = std::string_view::npos;
constexpr size_t kMaxHead = 65536;
constexpr int kPausedPieces = 16;

enum EKind { kSocks4, kSocks5Login, kSocks5, kTunnel, kKinds };

// Where the reply ends when it grants the connection; kNoReply when it does not.
size_t Socks4ReplyEnd(std::string_view answer) {
    return answer.size() >= 8 && answer[0] == 0 && answer[1] == 90 ? 8 : kNoReply;
}

size_t Socks5ReplyEnd(std::string_view answer, bool login) {
    auto byte = [&](size_t at) { return static_cast<uint8_t>(answer[at]); };
    if (answer.size() < 2 || byte(0) != 5)
        return kNoReply;
    size_t at = 2;
    if (byte(1) == 2) {
        if (!login || answer.size() < at + 2 || byte(at + 1) != 0)
            return kNoReply;
        at += 2;
    } else if (byte(1) != 0) {
        return kNoReply;
    }
    if (answer.size() < at + 4 || byte(at) != 5 || byte(at + 1) != 0)
        return kNoReply;
    const uint8_t type = byte(at + 3);
    at += 4;
    if (type == 1) {
        at += 4 + 2;
    } else if (type == 4) {
        at += 16 + 2;
    } else if (type == 3 && answer.size() > at) {
        at += 1 + byte(at) + 2;
    } else {
        return kNoReply;
    }
    return answer.size() >= at ? at : kNoReply;
}

int Listen(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    Require(fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(fd, 1) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0);
    port = ntohs(address.sin_port);
    return fd;
}

// The proxy: sends the answer in pieces (the first ones a moment apart, so that they arrive
// apart), ends its sending side, then reads until the client closes.
void RunProxy(int listener, std::string_view answer, size_t piece) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    size_t at = 0;
    for (int pieces = 1; at < answer.size(); ++pieces) {
        const size_t left = answer.size() - at;
        const size_t count = pieces < kPausedPieces ? std::min(piece, left) : left;
        if (::send(fd, answer.data() + at, count, MSG_NOSIGNAL) < 0)
            break;
        at += count;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    while (::recv(fd, sink, sizeof(sink), 0) > 0) {
    }
    ::close(fd);
}

std::string ReceiveRest(tollaven::CConnection& connection) {
    std::string rest;
    char buffer[4096];
    int32_t count = 0;
    while ((count = connection.Receive(buffer, sizeof(buffer))) > 0)
        rest.append(buffer, static_cast<size_t>(count));
    Require(count == 0);
    return rest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const auto kind = static_cast<EKind>(data[0] % kKinds);
    const size_t piece = data[1] == 0 ? 1 : data[1];
    const std::string_view answer(reinterpret_cast<const char*>(data + 2), size - 2);

    uint16_t port = 0;
    const int listener = Listen(port);
    std::thread proxy([&] { RunProxy(listener, answer, piece); });
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const char* const urls[kKinds] = {"socks4://", "socks5://alice:secret@", "socks5://",
                                      "https://"};

    tollaven::CConnection connection;
    connection.SetConnectTimeout(60000);
    const auto start = std::chrono::steady_clock::now();
    const bool connected =
        connection.ConnectThroughProxy("127.0.0.1", 80, urls[kind] + address, nullptr);
    // The answer's end is the stream's end: nothing may wait for the time-out after it.
    Require(std::chrono::steady_clock::now() - start < std::chrono::seconds(20));
    Require(connected == (connection.GetLastError() == 0));

    size_t replyEnd = kNoReply;
    if (kind == kSocks4)
        replyEnd = Socks4ReplyEnd(answer);
    else if (kind == kSocks5Login || kind == kSocks5)
        replyEnd = Socks5ReplyEnd(answer, kind == kSocks5Login);
    else if (connected)
        replyEnd = answer.find("\r\n\r\n");
    if (kind == kTunnel && connected) {
        Require(replyEnd != kNoReply);
        replyEnd += 4;
    }
    if (kind != kTunnel)
        Require(connected == (replyEnd != kNoReply));
    if (connected) {
        Require(kind != kTunnel || replyEnd <= kMaxHead);
        Require(ReceiveRest(connection) == answer.substr(replyEnd));
    }
    connection.Close();
    proxy.join();
    ::close(listener);
    return 0;
}
