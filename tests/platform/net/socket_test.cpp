/*
 * Runs CSocket over the loopback address against scripted servers, a listener that leaves a
 * connect unanswered, and a raw client. A test creates the socket, connects it or makes it listen,
 * then checks byte counts and error numbers. Deadlines are absolute times on the
 * GetMillisecondsSinceStart clock, so After turns a waiting time into one just before the call.
 * Checks on elapsed time have generous upper limits, because a busy machine may run late.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "tests/peers/scripted_server.h"

namespace tollaven {
namespace {

using testing::CFullListener;
using testing::CScriptedServer;
using testing::LoopbackAddress;

// Deadlines are points in time, not durations: at clock value 1000, After(300) gives 1300. Call it
// anew for each operation, because a stored result goes on running out.
int64_t After(int64_t milliseconds) {
    return GetMillisecondsSinceStart() + milliseconds;
}

// A client socket connected to the server's port.
void ConnectTo(CSocket& socket, uint16_t port) {
    // ASSERT_EQ needs a function that returns void, so the socket is filled in by reference. A
    // failure here leaves only this helper.
    ASSERT_EQ(socket.Create(), 0);
    ASSERT_EQ(socket.Connect(LoopbackAddress(), port, After(5000)), 0);
}

// Collects data until at least count bytes are there, because TCP may deliver "hello" as "he" and
// "llo". One receive takes up to 64 bytes, so the text can be longer than count, and comparing it
// whole also catches surplus bytes. It stays shorter when the peer ends, an error occurs or one
// receive waits longer than 5 seconds; the error number is dropped.
std::string ReceiveAll(CSocket& socket, size_t count) {
    std::string text;
    char buffer[64];
    int error = 0;
    while (text.size() < count) {
        int32_t got = socket.Receive(buffer, sizeof(buffer), 0, After(5000), error);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

TEST(SocketTest, ExchangesBytesWithAPeer) {
    CScriptedServer server({testing::Greet("hello"), testing::Expect(4)});
    CSocket socket;
    ConnectTo(socket, server.GetPort());
    EXPECT_EQ(ReceiveAll(socket, 5), "hello");
    // Starts at -1, so that the check for 0 below proves that a successful Send writes the number
    // too.
    int error = -1;
    EXPECT_EQ(socket.Send("ping", 4, 0, After(5000), error), 4);
    EXPECT_EQ(error, 0);
    // A result of 4 from Send only says that the system took the bytes. The peer may not have read
    // them yet, so wait before comparing.
    ASSERT_TRUE(server.WaitForReceived(4, 5000));
    EXPECT_EQ(server.GetReceived(), "ping");
}

TEST(SocketTest, AnAnswerToASendArrivesWholeAfterAPeek) {
    // The first receive after a send waits for the answer before it reads; a peek in between
    // sees the answer without taking it.
    CScriptedServer server({testing::Expect(4), testing::Greet("pong"), testing::Expect(4),
                            testing::Greet("more"), testing::Hold()});
    CSocket socket;
    ConnectTo(socket, server.GetPort());
    int error = -1;
    ASSERT_EQ(socket.Send("ping", 4, 0, After(5000), error), 4);
    EXPECT_EQ(ReceiveAll(socket, 4), "pong");
    ASSERT_EQ(socket.Send("next", 4, 0, After(5000), error), 4);
    // 1 means that data is there; when the deadline passes first the result is 0.
    ASSERT_EQ(socket.WaitReadable(After(5000), error), 1);
    char peeked[8];
    EXPECT_EQ(socket.Receive(peeked, sizeof(peeked), MSG_PEEK, After(5000), error), 4);
    EXPECT_EQ(ReceiveAll(socket, 4), "more");
}

TEST(SocketTest, ReportsHowThePeerEnded) {
    struct SCase {
        testing::SPeerStep ending;
        int32_t result;
        int error;
    };
    // An orderly end is no error: a half close and a full close both give 0 bytes with error 0.
    // The reset alone gives -1 and an error number.
    const SCase cases[] = {
        {testing::HalfClose(), 0, 0},
        {testing::CloseConnection(), 0, 0},
        {testing::Reset(), -1, kSocketErrorConnectionReset},
    };
    for (const SCase& c : cases) {
        // The pause lets the connect finish before the peer ends the connection.
        CScriptedServer server({testing::Stall(100), c.ending, testing::Hold()});
        CSocket socket;
        ConnectTo(socket, server.GetPort());
        char buffer[16];
        int error = -1;
        EXPECT_EQ(socket.Receive(buffer, sizeof(buffer), 0, After(5000), error), c.result);
        EXPECT_EQ(error, c.error);
    }
}

TEST(SocketTest, ConnectToAClosedPortIsRefused) {
    CSocket socket;
    ASSERT_EQ(socket.Create(), 0);
    EXPECT_EQ(socket.Connect(LoopbackAddress(), testing::FindClosedPort(), After(5000)),
              kSocketErrorConnectionRefused);
}

TEST(SocketTest, DeadlinesEndConnectAndReceive) {
    // The connect must stay unanswered here. If it were refused or completed, the call would end
    // early with another result than the timeout.
    CFullListener listener;
    CSocket connecting;
    ASSERT_EQ(connecting.Create(), 0);
    int64_t start = GetMillisecondsSinceStart();
    EXPECT_EQ(connecting.Connect(LoopbackAddress(), listener.GetPort(), After(300)),
              kSocketErrorTimedOut);
    // The lower limit shows that the call really waited; the upper one catches a wait that ignores
    // its deadline.
    EXPECT_GE(GetMillisecondsSinceStart() - start, 300);
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);

    CScriptedServer server({testing::Hold()});
    CSocket receiving;
    ConnectTo(receiving, server.GetPort());
    char buffer[16];
    int error = 0;
    start = GetMillisecondsSinceStart();
    EXPECT_EQ(receiving.Receive(buffer, sizeof(buffer), 0, After(300), error), -1);
    EXPECT_EQ(error, kSocketErrorTimedOut);
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
    // Running out of time is a plain 0 for WaitReadable, where Receive gives -1 and
    // kSocketErrorTimedOut. The connection outlives both, so the send below still succeeds.
    EXPECT_EQ(receiving.WaitReadable(After(50), error), 0);

    // A receive that waits for the answer to a send keeps to its deadline too.
    ASSERT_EQ(receiving.Send("ask", 3, 0, After(5000), error), 3);
    start = GetMillisecondsSinceStart();
    EXPECT_EQ(receiving.Receive(buffer, sizeof(buffer), 0, After(300), error), -1);
    EXPECT_EQ(error, kSocketErrorTimedOut);
    EXPECT_GE(GetMillisecondsSinceStart() - start, 300);
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
}

// A close from another thread ends each kind of wait at once, although no deadline is set.
TEST(SocketTest, CloseFromAnotherThreadEndsABlockedCall) {
    CFullListener full;
    CScriptedServer silent({testing::Hold()});
    // prepare brings a fresh socket into the state the call needs and returns 0 on success. block
    // then makes the call that has to hang and returns its error number. std::function lets
    // lambdas with different captures stand in one table.
    struct SCase {
        const char* name;
        std::function<int(CSocket&)> prepare;
        std::function<int(CSocket&)> block;
    };
    // The accept case captures this by reference, so it has to live as long as the table.
    CSocket acceptTarget;
    const SCase cases[] = {
        {"connect", [](CSocket& s) { return s.Create(); },
         [&](CSocket& s) { return s.Connect(LoopbackAddress(), full.GetPort(), kNoDeadline); }},
        {"receive",
         [&](CSocket& s) {
             int error = s.Create();
             return error != 0 ? error
                               : s.Connect(LoopbackAddress(), silent.GetPort(), After(5000));
         },
         [](CSocket& s) {
             char buffer[16];
             int error = 0;
             // The byte count is ignored, because the loop below compares only error numbers.
             s.Receive(buffer, sizeof(buffer), 0, kNoDeadline, error);
             return error;
         }},
        {"receive of an answer",
         [&](CSocket& s) {
             int error = s.Create();
             error =
                 error != 0 ? error : s.Connect(LoopbackAddress(), silent.GetPort(), After(5000));
             // A short send may come without an error number, and then -1 keeps the preparation
             // from passing as successful.
             if (error == 0 && s.Send("ask", 3, 0, After(5000), error) != 3)
                 return error != 0 ? error : -1;
             return error;
         },
         [](CSocket& s) {
             char buffer[16];
             int error = 0;
             s.Receive(buffer, sizeof(buffer), 0, kNoDeadline, error);
             return error;
         }},
        {"accept",
         [](CSocket& s) {
             int error = s.Create();
             // Port 0 lets the system choose a free port, so the test does not depend on a fixed
             // one.
             error = error != 0 ? error : s.Bind(LoopbackAddress(), 0);
             return error != 0 ? error : s.Listen(1);
         },
         [&](CSocket& s) { return s.Accept(acceptTarget, kNoDeadline); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSocket socket;
        ASSERT_EQ(c.prepare(socket), 0);
        int result = 0;
        int64_t ended = 0;
        // The thread writes result and ended, and the test reads them only after join, which
        // orders the accesses without a lock.
        std::thread blocked([&] {
            result = c.block(socket);
            ended = GetMillisecondsSinceStart();
        });
        // Gives the thread time to enter its call, so that Close meets a wait already under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Taken before Close, so the time that Close itself needs counts as well: 1200 here and
        // 1203 in ended make 3 ms.
        int64_t closed = GetMillisecondsSinceStart();
        EXPECT_TRUE(socket.Close(false));
        blocked.join();
        EXPECT_EQ(result, kSocketErrorInterrupted);
        EXPECT_LT(ended - closed, 2000);
        EXPECT_FALSE(socket.IsValid());
    }
}

TEST(SocketTest, AcceptReplacesTheTargetEvenWhenItFails) {
    CSocket listener;
    ASSERT_EQ(listener.Create(), 0);
    ASSERT_EQ(listener.Bind(LoopbackAddress(), 0), 0);
    ASSERT_EQ(listener.Listen(1), 0);
    uint32_t address = 0;
    uint16_t port = 0;
    // The bind asked for port 0, so the real port is known only after this call.
    ASSERT_EQ(listener.GetLocalAddress(address, port), 0);
    EXPECT_EQ(address, LoopbackAddress());

    // A plain descriptor that no object owns, so the test closes it by hand.
    int client = testing::ConnectRawClient(port);
    ASSERT_GE(client, 0);
    CSocket accepted;
    ASSERT_EQ(listener.Accept(accepted, After(5000)), 0);
    uint16_t peerPort = 0;
    ASSERT_EQ(accepted.GetPeerAddress(address, peerPort), 0);
    EXPECT_EQ(address, LoopbackAddress());
    EXPECT_NE(peerPort, 0);
    ::close(client);

    // accepted still holds the connection from above. Accepting on a socket that never listened
    // must fail and also empty the target, so that a caller cannot go on using the old connection
    // by mistake.
    CSocket notListening;
    ASSERT_EQ(notListening.Create(), 0);
    EXPECT_NE(notListening.Accept(accepted, After(100)), 0);
    EXPECT_FALSE(accepted.IsValid());
}

TEST(SocketTest, BufferSizeIsOnlyEverRaised) {
    CSocket socket;
    ASSERT_EQ(socket.Create(), 0);
    int32_t before = 0;
    ASSERT_EQ(socket.GetBufferSize(kReceiveBuffer, before), 0);
    // 128 is below the starting size, so the request reports success and leaves the buffer as it
    // was.
    EXPECT_EQ(socket.SetBufferSize(kReceiveBuffer, 128), 0);
    int32_t after = 0;
    ASSERT_EQ(socket.GetBufferSize(kReceiveBuffer, after), 0);
    EXPECT_EQ(after, before);

    int32_t sendBefore = 0;
    ASSERT_EQ(socket.GetBufferSize(kSendBuffer, sendBefore), 0);
    // Asks for 1048576 bytes. The check wants growth and no exact number, because the system may
    // cap or adjust the size.
    EXPECT_EQ(socket.SetBufferSize(kSendBuffer, 1 << 20), 0);
    ASSERT_EQ(socket.GetBufferSize(kSendBuffer, after), 0);
    EXPECT_GT(after, sendBefore);
}

// A CSocket has no socket until Create. Send and Receive then return -1 and put the number in
// error, Connect returns the number itself, and Close says false because there was nothing to
// close.
TEST(SocketTest, CallsWithoutASocketFail) {
    CSocket socket;
    char buffer[4];
    int error = 0;
    EXPECT_EQ(socket.Receive(buffer, 4, 0, After(10), error), -1);
    EXPECT_EQ(error, kSocketErrorNotSocket);
    EXPECT_EQ(socket.Send(buffer, 4, 0, After(10), error), -1);
    EXPECT_EQ(error, kSocketErrorNotSocket);
    EXPECT_EQ(socket.Connect(LoopbackAddress(), 80, After(10)), kSocketErrorNotSocket);
    EXPECT_FALSE(socket.Close(true));
}

} // namespace
} // namespace tollaven
