#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "net/socket/connection.h"
#include "net/socket/socket_deadlines.h"
#include "net/socket/socket_handle.h"
#include "platform/kernel/clock.h"
#include "tests/peers/scripted_server.h"

namespace tollaven {
namespace {

class SocketDeadlinesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_handle->GetSocket().Create(), 0); }
    void TearDown() override { m_handle->Release(); }

    CSocketDeadlineTable m_table;
    CSocketHandle* m_handle = new CSocketHandle();
};

TEST_F(SocketDeadlinesTest, SweepClosesOnlySocketsWhoseTimeHasCome) {
    const int64_t now = 100000;
    EXPECT_TRUE(m_table.Set(m_handle, now + 1));
    EXPECT_EQ(m_table.Sweep(now), 0);
    EXPECT_TRUE(m_handle->IsValid());

    EXPECT_TRUE(m_table.Set(m_handle, now));
    EXPECT_EQ(m_table.Sweep(now), 1);
    EXPECT_FALSE(m_handle->IsValid());
    EXPECT_FALSE(m_table.Clear(m_handle));
    // A handle without a socket is not listed.
    EXPECT_FALSE(m_table.Set(m_handle, now));
    EXPECT_EQ(m_table.Sweep(now + 1000), 0);
}

TEST_F(SocketDeadlinesTest, ClearForgetsAHandle) {
    EXPECT_TRUE(m_table.Set(m_handle, 5));
    EXPECT_TRUE(m_table.Clear(m_handle));
    EXPECT_FALSE(m_table.Clear(m_handle));
    EXPECT_EQ(m_table.Sweep(1000), 0);
    EXPECT_TRUE(m_handle->IsValid());
}

// Many handles at once, several to a shard: a sweep closes exactly those whose time has come,
// and every other one stays listed until it is cleared.
TEST(SocketDeadlinesManyTest, ASweepClosesExactlyTheExpiredHandles) {
    constexpr int kHandles = 300;
    CSocketDeadlineTable table;
    std::vector<CSocketHandle*> handles;
    for (int i = 0; i < kHandles; ++i) {
        handles.push_back(new CSocketHandle());
        ASSERT_EQ(handles.back()->GetSocket().Create(), 0);
        // Listed twice: the second deadline replaces the first.
        ASSERT_TRUE(table.Set(handles.back(), 0));
        ASSERT_TRUE(table.Set(handles.back(), i % 3 == 0 ? 100 : 200));
    }
    EXPECT_EQ(table.Sweep(99), 0);
    EXPECT_EQ(table.Sweep(100), kHandles / 3);
    for (int i = 0; i < kHandles; ++i) {
        EXPECT_EQ(handles[i]->IsValid(), i % 3 != 0) << i;
        if (i % 2 == 0) {
            EXPECT_EQ(table.Clear(handles[i]), i % 3 != 0) << i;
        }
    }
    int left = 0;
    for (int i = 0; i < kHandles; ++i)
        left += i % 3 != 0 && i % 2 != 0 ? 1 : 0;
    EXPECT_EQ(table.Sweep(200), left);
    for (CSocketHandle* handle : handles) {
        EXPECT_FALSE(table.Clear(handle));
        handle->Release();
    }
}

// The process-wide table ends a receive that waits with a long time-out.
TEST(SocketDeadlinesSweepTest, SweepEndsABlockedReceive) {
    testing::CScriptedServer server({testing::Hold()});
    CConnection connection;
    ASSERT_TRUE(connection.Connect(testing::LoopbackAddress(), server.GetPort(), nullptr));
    std::atomic<bool> done{false};
    int32_t result = 0;
    std::thread receiving([&] {
        char buffer[16];
        result = connection.Receive(buffer, sizeof(buffer));
        done = true;
    });
    // Let the receive begin to wait: a sweep before it would leave it nothing to end.
    SleepMilliseconds(200);
    int64_t start = GetMillisecondsSinceStart();
    while (!done && GetMillisecondsSinceStart() - start < 2000) {
        // The receive lists its handle itself; list it as expired until the sweep catches it.
        GetSocketDeadlineTable()->Set(connection.GetHandle(), 0);
        GetSocketDeadlineTable()->Sweep();
        SleepMilliseconds(20);
    }
    receiving.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(connection.GetLastError(), 110);
    EXPECT_FALSE(connection.IsOpen());
}

// Connections receiving on several threads while another thread sweeps: only expired sockets
// close, and every byte arrives.
TEST(SocketDeadlinesSweepTest, SweepingWhileOthersReceiveClosesNothingAlive) {
    constexpr int kConnections = 4;
    const std::string text = "0123456789";
    std::vector<std::unique_ptr<testing::CScriptedServer>> servers;
    for (int i = 0; i < kConnections; ++i)
        servers.push_back(std::make_unique<testing::CScriptedServer>(
            std::vector<testing::SPeerStep>{testing::Trickle(text, 5)}));
    std::atomic<bool> stop{false};
    std::thread sweeper([&] {
        while (!stop) {
            GetSocketDeadlineTable()->Sweep();
            SleepMilliseconds(1);
        }
    });
    std::vector<std::string> received(kConnections);
    std::vector<std::thread> readers;
    for (int i = 0; i < kConnections; ++i) {
        readers.emplace_back([&, i] {
            CConnection connection;
            if (!connection.Connect(testing::LoopbackAddress(), servers[i]->GetPort(), nullptr))
                return;
            char buffer[4];
            int32_t count = 0;
            while ((count = connection.Receive(buffer, sizeof(buffer))) > 0)
                received[i].append(buffer, static_cast<size_t>(count));
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    stop = true;
    sweeper.join();
    for (const std::string& got : received)
        EXPECT_EQ(got, text);
}

} // namespace
} // namespace tollaven
