/*
 * Tests CConnection over real loopback sockets: connecting, sending, receiving, peeking, listening
 * and accepting. The peers are a server that plays a list of steps, a listener that leaves
 * connects hanging, and a plain client socket. Each test checks the result of a call together with
 * the error number it leaves, and often the log lines as well. Calls that block are timed: the
 * ceiling of 2000 ms is generous for a slow machine, yet far below the long time-outs that would
 * otherwise apply.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/socket/connection.h"
#include "net/socket/traffic_observer.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/format.h"
#include "platform/net/socket_error.h"
#include "tests/net/support/log_capture.h"
#include "tests/net/support/receive_text.h"
#include "tests/peers/scripted_server.h"

namespace tollaven {
namespace {

using testing::CLogCapture;
using testing::CScriptedServer;
using testing::LoopbackAddress;
using testing::ReceiveText;

// Keeps the reports in the order they came, which the pairing check depends on. It has no lock, so
// the connection it watches must be used from one thread.
class CRecordingObserver : public ITrafficObserver {
public:
    // Small letters mark the raw reports and capitals the others; time is the value passed in, not
    // the moment of recording.
    struct SCall {
        char kind;
        int32_t count;
        int64_t time;
    };
    void OnRawReceived(int32_t count, int64_t time) override {
        calls.push_back({'r', count, time});
    }
    void OnRawSent(int32_t count, int64_t time) override { calls.push_back({'s', count, time}); }
    void OnReceived(int32_t count, int64_t time) override { calls.push_back({'R', count, time}); }
    void OnSent(int32_t count, int64_t time) override { calls.push_back({'S', count, time}); }

    std::vector<SCall> calls;
};

TEST(ConnectionTest, ConnectsToAQuadWithoutResolving) {
    CScriptedServer server({testing::Hold()});
    CLogCapture log;
    CConnection connection;
    ASSERT_TRUE(connection.ConnectHost("127.0.0.1", server.GetPort(), log));
    EXPECT_EQ(connection.GetLastError(), 0);
    std::string port = std::to_string(server.GetPort());
    // Comparing the whole text, not a part of it, is what proves that no resolving line was
    // logged.
    EXPECT_EQ(log.Text(), "S:\tConnecting to 127.0.0.1:" + port +
                              "...\r\nS:\tConnected to 127.0.0.1:" + port + ".\r\n");
}

TEST(ConnectionTest, ConnectsToANameAfterResolvingIt) {
    CScriptedServer server({testing::Hold()});
    CLogCapture log;
    CConnection connection;
    // Needs a machine whose localhost resolves to 127.0.0.1.
    ASSERT_TRUE(connection.ConnectHost("localhost", server.GetPort(), log));
    EXPECT_TRUE(log.Contains("S:\tResolving localhost..\r\n"));
    EXPECT_TRUE(log.Contains("S:\tHost name resolved: \"localhost\" => \"127.0.0.1\".\r\n"));
    EXPECT_TRUE(log.Contains("Connected to 127.0.0.1:"));
}

TEST(ConnectionTest, AnUnknownHostFailsWithoutASocket) {
    CLogCapture log;
    CConnection connection;
    EXPECT_FALSE(connection.ConnectHost("bad host!", 80, log));
    EXPECT_EQ(connection.GetLastError(), 1008);
    EXPECT_TRUE(log.Contains("E:\tCannot find server or DNS Error, host name: \"bad host!\".\r\n"));
    EXPECT_FALSE(connection.IsOpen());
}

TEST(ConnectionTest, AClosedPortIsRefused) {
    CLogCapture log;
    CConnection connection;
    uint16_t port = testing::FindClosedPort();
    // Connect takes an address that is already resolved, unlike ConnectHost, so the log holds no
    // host name.
    EXPECT_FALSE(connection.Connect(LoopbackAddress(), port, log));
    EXPECT_EQ(connection.GetLastError(), 10061);
    EXPECT_TRUE(log.Contains(FormatString("E:\tCannot connect to 127.0.0.1:%d (error: 10061).\r\n",
                                          static_cast<int>(port))));
}

TEST(ConnectionTest, ReportsEveryByteTwiceToTheObserver) {
    CScriptedServer server({testing::Greet("hello"), testing::Expect(3)});
    CConnection connection;
    ASSERT_TRUE(connection.Connect(LoopbackAddress(), server.GetPort(), nullptr));
    CRecordingObserver observer;
    connection.SetTrafficObserver(&observer);
    EXPECT_EQ(ReceiveText(connection, 5), "hello");
    EXPECT_EQ(connection.Send("abc", 3), 3);
    ASSERT_TRUE(server.WaitForReceived(3, 5000));
    EXPECT_EQ(server.GetReceived(), "abc");

    // The greeting may arrive in pieces, so the counts are added up: "he" and "llo" would give r2
    // R2 r3 R3, and both sums reach 5.
    int32_t raw = 0, cooked = 0;
    for (size_t i = 0; i < observer.calls.size(); ++i) {
        const auto& call = observer.calls[i];
        if (call.kind == 'r')
            raw += call.count;
        if (call.kind == 'R') {
            cooked += call.count;
            // Receive reports right after the raw report, with the earlier time.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(observer.calls[i - 1].kind, 'r');
            EXPECT_EQ(observer.calls[i - 1].count, call.count);
            EXPECT_LE(call.time, observer.calls[i - 1].time);
        }
    }
    EXPECT_EQ(raw, 5);
    EXPECT_EQ(cooked, 5);
    // Guards the index below, since size() - 2 would wrap around on a shorter list. The send was
    // the last traffic, so its two reports close the list.
    ASSERT_GE(observer.calls.size(), 2u);
    EXPECT_EQ(observer.calls[observer.calls.size() - 2].kind, 's');
    EXPECT_EQ(observer.calls.back().kind, 'S');
    EXPECT_EQ(observer.calls.back().count, 3);
}

TEST(ConnectionTest, ATrickleArrivesWholeWithinTheTimeout) {
    CScriptedServer server({testing::Trickle("abcdef", 50)});
    CConnection connection;
    // Six bytes with a pause of 50 before or after each take about 300, well within 1000.
    connection.SetTimeout(1000);
    ASSERT_TRUE(connection.Connect(LoopbackAddress(), server.GetPort(), nullptr));
    EXPECT_EQ(ReceiveText(connection, 6), "abcdef");
    char buffer[4];
    // The script has ended and the server has closed, which a receive reports as 0, not as an
    // error.
    EXPECT_EQ(connection.Receive(buffer, sizeof(buffer)), 0);
}

TEST(ConnectionTest, AStalledPeerTimesOutAndTheConnectionIsGivenUp) {
    // The stall far outlasts the time-out of 300, so only the time-out can end the receive.
    CScriptedServer server({testing::Stall(10000)});
    CConnection connection;
    connection.SetTimeout(300);
    ASSERT_TRUE(connection.Connect(LoopbackAddress(), server.GetPort(), nullptr));
    char buffer[16];
    int64_t start = GetMillisecondsSinceStart();
    EXPECT_EQ(connection.Receive(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(connection.GetLastError(), 110);
    EXPECT_GE(GetMillisecondsSinceStart() - start, 300);
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
    // The time-out itself closes the socket; the test never calls Close.
    EXPECT_FALSE(connection.IsOpen());

    // Without a socket the call fails at once and leaves the earlier error in place.
    connection.SetLastError(12345);
    // With so long a time-out, a call that waited despite the missing socket would break the 2000
    // ms check.
    connection.SetTimeout(60000);
    start = GetMillisecondsSinceStart();
    EXPECT_EQ(connection.Receive(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(connection.Send("x", 1), -1);
    EXPECT_EQ(connection.GetLastError(), 12345);
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
}

TEST(ConnectionTest, AResetGivesTheResetNumberToReceiveAndSend) {
    // The pause lets the connect finish first: a reset during the handshake fails the connect.
    CScriptedServer server({testing::Stall(100), testing::Reset()});
    CConnection connection;
    ASSERT_TRUE(connection.Connect(LoopbackAddress(), server.GetPort(), nullptr));
    char buffer[16];
    EXPECT_EQ(connection.Receive(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(connection.GetLastError(), 10054);
    // The receive has already met the reset; a send after it must still fail with the same number.
    EXPECT_EQ(connection.Send("x", 1), -1);
    EXPECT_EQ(connection.GetLastError(), 10054);
}

TEST(ConnectionTest, AHalfClosedPeerEndsTheStreamButStillReads) {
    CScriptedServer server({testing::Greet("bye"), testing::HalfClose(), testing::Hold()});
    CConnection connection;
    ASSERT_TRUE(connection.Connect(LoopbackAddress(), server.GetPort(), nullptr));
    EXPECT_EQ(ReceiveText(connection, 3), "bye");
    char buffer[16];
    // The same end of stream shows in two ways: Receive returns 0, while Peek returns 10053 with a
    // length of 0.
    EXPECT_EQ(connection.Receive(buffer, sizeof(buffer)), 0);
    int32_t length = sizeof(buffer);
    EXPECT_EQ(connection.Peek(buffer, length, 1000), 10053);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(connection.GetLastError(), 10053);
    // The peer has closed only its sending side, so data can still flow towards it.
    EXPECT_EQ(connection.Send("more", 4), 4);
    ASSERT_TRUE(server.WaitForReceived(4, 5000));
    EXPECT_EQ(server.GetReceived(), "more");
}

TEST(ConnectionTest, PeekLeavesTheBytesQueued) {
    // The stall keeps the greeting away during the first peek, which must find nothing.
    CScriptedServer server({testing::Stall(200), testing::Greet("hello"), testing::Hold()});
    CConnection connection;
    ASSERT_TRUE(connection.Connect(LoopbackAddress(), server.GetPort(), nullptr));
    char buffer[255];
    int32_t length = sizeof(buffer);
    // With no wait allowed and nothing queued, Peek succeeds with a length of 0: silence is no
    // error.
    EXPECT_EQ(connection.Peek(buffer, length, 0), 0);
    EXPECT_EQ(length, 0);

    length = sizeof(buffer);
    // length goes in as the buffer size and comes out as the bytes seen. A peek may catch only the
    // start of the greeting, so the comparison takes a prefix: a length of 3 is checked against
    // "hel".
    EXPECT_EQ(connection.Peek(buffer, length, 5000), 0);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string("hello").substr(0, static_cast<size_t>(length)),
              std::string(buffer, static_cast<size_t>(length)));
    EXPECT_EQ(ReceiveText(connection, 5), "hello");

    connection.Close();
    length = sizeof(buffer);
    // Without a socket Peek returns before touching length, which keeps the buffer size.
    EXPECT_EQ(connection.Peek(buffer, length, 0), 102);
    EXPECT_EQ(length, static_cast<int32_t>(sizeof(buffer)));
}

// A stop reaches the session as a Close from another thread: it must end the wait at once.
TEST(ConnectionTest, CloseFromAnotherThreadEndsBlockedConnectAndReceive) {
    testing::CFullListener full;
    CScriptedServer silent({testing::Hold()});
    // block makes one call that waits and returns whether it succeeded; error is the number the
    // connection must hold after the Close.
    struct SCase {
        const char* name;
        std::function<bool(CConnection&)> block;
        int32_t error;
    };
    const SCase cases[] = {
        {"connect",
         [&](CConnection& c) { return c.Connect(LoopbackAddress(), full.GetPort(), nullptr); },
         kSocketErrorInterrupted},
        {"receive",
         [&](CConnection& c) {
             // A failed connect counts as success here, so the check below fails instead of
             // accepting a receive that never took place.
             if (!c.Connect(LoopbackAddress(), silent.GetPort(), nullptr))
                 return true;
             char buffer[16];
             return c.Receive(buffer, sizeof(buffer)) >= 0;
         },
         110},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CConnection connection;
        // Rules out the connect time-out as the reason the call ends.
        connection.SetConnectTimeout(60000);
        // Plain variables are enough: the thread writes them and the test reads them only after
        // the join.
        bool succeeded = true;
        int64_t ended = 0;
        std::thread blocked([&] {
            succeeded = c.block(connection);
            ended = GetMillisecondsSinceStart();
        });
        // Gives the thread time to block; a Close before that would not test an interrupted wait.
        SleepMilliseconds(300);
        int64_t closed = GetMillisecondsSinceStart();
        connection.Close();
        blocked.join();
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(connection.GetLastError(), c.error);
        EXPECT_LT(ended - closed, 2000);
    }
}

TEST(ConnectionTest, AConnectIsBoundedByTheConnectTimeout) {
    testing::CFullListener full;
    CLogCapture log;
    CConnection connection;
    // The full listener does not complete the connect, so this limit is what ends it.
    connection.SetConnectTimeout(300);
    int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(connection.Connect(LoopbackAddress(), full.GetPort(), log));
    EXPECT_EQ(connection.GetLastError(), 10060);
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
    EXPECT_TRUE(log.Contains("(error: 10060)."));
}

TEST(ConnectionTest, ListensAndAcceptsADataConnection) {
    CLogCapture log;
    CConnection listener;
    // Port 0 lets the system pick a free one, and GetLocalAddress then tells which the client must
    // use.
    ASSERT_TRUE(listener.BindAndListen(LoopbackAddress(), 0, 1, log));
    uint32_t address = 0;
    int port = 0;
    ASSERT_TRUE(listener.GetLocalAddress(address, port));
    EXPECT_TRUE(log.Contains(FormatString("S:\tListen started at 127.0.0.1:%d.\r\n", port)));

    std::thread client([port] {
        int fd = testing::ConnectRawClient(static_cast<uint16_t>(port));
        // MSG_NOSIGNAL keeps a broken connection from ending the test process with SIGPIPE. The
        // client may close before the receive; its two bytes stay queued for the accepted socket.
        if (fd >= 0) {
            ::send(fd, "hi", 2, MSG_NOSIGNAL);
            ::close(fd);
        }
    });
    CConnection data;
    ASSERT_TRUE(listener.Accept(data, log));
    client.join();
    // The client's port is chosen by the system, so the check stops at the colon.
    EXPECT_TRUE(log.Contains("S:\tSocket accepted from 127.0.0.1:"));
    EXPECT_EQ(ReceiveText(data, 2), "hi");
}

TEST(ConnectionTest, AFailedAcceptLeavesTheTargetWithoutASocket) {
    CScriptedServer server({testing::Hold()});
    CConnection data;
    // Opened first, so that the closed state at the end proves that the failed accept dropped a
    // socket the target already had.
    ASSERT_TRUE(data.Connect(LoopbackAddress(), server.GetPort(), nullptr));

    CLogCapture log;
    CConnection listener;
    // The listener's time-out is the one that bounds Accept, not that of the target.
    listener.SetTimeout(200);
    ASSERT_TRUE(listener.BindAndListen(LoopbackAddress(), 0, 1, nullptr));
    int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(listener.Accept(data, log));
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
    EXPECT_EQ(listener.GetLastError(), 10060);
    EXPECT_TRUE(log.Contains("E:\tCan't accept (error: 10060).\r\n"));
    EXPECT_FALSE(data.IsOpen());

    // A stop ends an accept that waits.
    listener.SetTimeout(60000);
    bool accepted = true;
    std::thread waiting([&] { accepted = listener.Accept(data, nullptr); });
    SleepMilliseconds(200);
    start = GetMillisecondsSinceStart();
    listener.Close();
    waiting.join();
    EXPECT_FALSE(accepted);
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
}

TEST(ConnectionTest, BindToAPortInUseFails) {
    CConnection first;
    // Held open to the end of the test, because the second bind fails only while this socket keeps
    // the port.
    ASSERT_TRUE(first.BindAndListen(LoopbackAddress(), 0, 1, nullptr));
    uint32_t address = 0;
    int port = 0;
    ASSERT_TRUE(first.GetLocalAddress(address, port));
    CLogCapture log;
    CConnection second;
    EXPECT_FALSE(second.Bind(LoopbackAddress(), port, log));
    EXPECT_EQ(second.GetLastError(), 10048);
    EXPECT_TRUE(
        log.Contains(FormatString("E:\tCan't bind to 127.0.0.1:%d (error: 10048).\r\n", port)));
}

TEST(ConnectionTest, SmallBufferSizesNeverLowerTheSystemBuffer) {
    CScriptedServer server({testing::Hold()});
    CConnection connection;
    ASSERT_TRUE(connection.Connect(LoopbackAddress(), server.GetPort(), nullptr));
    // Reads the sizes from the socket itself, since SetBufferSize only returns an error number.
    CSocket& socket = connection.GetHandle()->GetSocket();
    for (int which : {0, 1}) {
        // Measured once per buffer, ahead of all three sizes, so each result is held against the
        // untouched system value.
        int32_t before = 0;
        ASSERT_EQ(socket.GetBufferSize(which == 0 ? kReceiveBuffer : kSendBuffer, before), 0);
        for (int32_t size : {0, 100, 32768}) {
            EXPECT_EQ(connection.SetBufferSize(which, size), 0);
            int32_t after = 0;
            ASSERT_EQ(socket.GetBufferSize(which == 0 ? kReceiveBuffer : kSendBuffer, after), 0);
            EXPECT_GE(after, before) << which << " " << size;
        }
    }
}

} // namespace
} // namespace tollaven
