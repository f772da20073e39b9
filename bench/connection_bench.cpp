// Loopback receive throughput of CConnection (poll with a wake descriptor, the deadline table
// and the traffic observer on every call) against plain blocking recv on the same kind of
// socket, the reference: the difference is what interruptible, timed I/O costs per byte.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "net/socket/connection.h"
#include "net/socket/traffic_observer.h"
#include "tests/peers/scripted_server.h"

namespace tollaven {
namespace {

// 64 MiB, or 67,108,864 bytes, for each iteration: 1024 full buffers of 64 KiB.
constexpr size_t kBytesPerRound = 64u << 20;
constexpr int kBufferSize = 64 * 1024;

// Gives the connection an observer to call, so that the cost of the calls is part of the measured
// time. The sums are not reported.
class CCountingObserver : public ITrafficObserver {
public:
    void OnRawReceived(int32_t count, int64_t) override { raw += count; }
    void OnRawSent(int32_t, int64_t) override {}
    void OnReceived(int32_t count, int64_t) override { cooked += count; }
    void OnSent(int32_t, int64_t) override {}
    int64_t raw = 0;
    int64_t cooked = 0;
};

// Accepts one connection on `listenFd` and sends kBytesPerRound bytes into it.
std::thread StartSender(int listenFd) {
    return std::thread([listenFd] {
        // Waits until the benchmark's thread connects; the descriptor accepted here belongs to
        // this thread, which closes it.
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        std::vector<char> block(kBufferSize, 'x');
        size_t sent = 0;
        while (sent < kBytesPerRound) {
            // MSG_NOSIGNAL turns a receiver that has gone away into an error return, where SIGPIPE
            // would end the whole benchmark.
            ssize_t count = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
            if (count <= 0)
                break;
            sent += static_cast<size_t>(count);
        }
        ::close(fd);
    });
}

void BM_ConnectionReceive(benchmark::State& state) {
    uint16_t port = 0;
    int listenFd = testing::ListenOnLoopback(4, port);
    std::vector<char> buffer(kBufferSize);
    CCountingObserver observer;
    for (auto _ : state) {
        // The thread start and the connect fall inside the timed loop, here and in the plain
        // benchmark alike, so they weigh on both results.
        std::thread sender = StartSender(listenFd);
        CConnection connection;
        connection.SetTrafficObserver(&observer);
        if (!connection.Connect(testing::LoopbackAddress(), port, nullptr)) {
            state.SkipWithError("connect failed");
            sender.join();
            break;
        }
        // Ends when the sender closes its socket after the last block, or when receiving fails.
        while (connection.Receive(buffer.data(), kBufferSize) > 0) {
        }
        // Waiting here leaves no old sender that could accept the next round's connection on the
        // shared listening socket.
        sender.join();
    }
    ::close(listenFd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerRound));
}
// Wall time is the right measure: the receiver spends part of a round waiting for the other
// thread, which its own processor time would not show.
BENCHMARK(BM_ConnectionReceive)->Unit(benchmark::kMillisecond)->UseRealTime();

// Uses the same sender, buffer size and byte count as BM_ConnectionReceive, so the two rates can
// be compared directly.
void BM_PlainBlockingRecv(benchmark::State& state) {
    uint16_t port = 0;
    int listenFd = testing::ListenOnLoopback(4, port);
    std::vector<char> buffer(kBufferSize);
    for (auto _ : state) {
        std::thread sender = StartSender(listenFd);
        int fd = testing::ConnectRawClient(port);
        if (fd < 0) {
            state.SkipWithError("connect failed");
            sender.join();
            break;
        }
        while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) {
        }
        ::close(fd);
        sender.join();
    }
    ::close(listenFd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerRound));
}
BENCHMARK(BM_PlainBlockingRecv)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tollaven
