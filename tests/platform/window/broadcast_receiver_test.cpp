// Broadcast records reach every top-level window as the registered broadcast message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>

#include "platform/kernel/runtime_folder.h"
#include "platform/window/broadcast_receiver.h"
#include "tests/platform/window/window_test_support.h"

namespace tollaven {
namespace {

TEST(BroadcastReceiver, RecordsReachEveryTopLevelWindowWithCodeAndValue) {
    // mkdtemp replaces the X characters in place, so this must be a writable array. Afterwards it
    // holds the real folder name, which the cleanup uses.
    char pattern[] = "/tmp/tvnreceiverXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/run";
    std::string why;
    ASSERT_TRUE(PrepareRuntimeFolder(folder, why)) << why;
    {
        // The inner block ends the windows, the receiver and the bus, in that order, before their
        // folder is removed.
        CBroadcastBus bus;
        ASSERT_TRUE(bus.Open(folder, ::getpid()));
        CBroadcastReceiver receiver(bus);
        CRecordingWindow first;
        CRecordingWindow second;
        bus.Send(8, 0);
        bus.Send(3, 4242);
        // Records do not arrive within Send, so this waits for both of them. The comparison below
        // also requires the order in which they were sent, 8 before 3.
        ASSERT_TRUE(WaitFor([&] { return second.Messages().size() == 2; }));
        const std::vector<SMessage> expected = {{receiver.GetMessage(), 8, 0},
                                                {receiver.GetMessage(), 3, 4242}};
        EXPECT_EQ(first.Messages(), expected);
        EXPECT_EQ(second.Messages(), expected);
    }
    std::filesystem::remove_all(pattern);
}

} // namespace
} // namespace tollaven
