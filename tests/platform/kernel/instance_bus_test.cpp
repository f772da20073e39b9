// The instance lock, the runtime folder's checks and the broadcast bus between copies.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/broadcast_bus.h"
#include "platform/kernel/instance_lock.h"
#include "platform/kernel/runtime_folder.h"
#include "tests/support/unprivileged.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;

// Gives each test a new folder under /tmp, so that locks and sockets of one test are not met by
// another or by a running copy. The buses of a test all live in this one process and are told
// apart only by the made-up process ids given to Open.
class InstanceBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char pattern[] = "/tmp/tvnbusXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        // Only m_root exists at this point; PrepareRuntimeFolder has to make the run folder
        // itself.
        m_folder = m_root + "/run";
        std::string why;
        ASSERT_TRUE(PrepareRuntimeFolder(m_folder, why)) << why;
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Sends raw bytes to a socket, as any process of the user could.
    void SendRaw(pid_t pid, std::string_view bytes) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path =
            m_folder + "/" + std::string(kBroadcastSocketPrefix) + std::to_string(pid);
        // The terminating zero is not copied but comes from the zeroed address, so the path must
        // be shorter than sun_path.
        std::memcpy(address.sun_path, path.data(), path.size());
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        // One sendto makes one datagram, so the bus sees exactly these bytes as one record. This
        // holds for an empty record too, where the expected return value is 0.
        ASSERT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0,
                           reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
                  static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }

    std::string m_root;
    std::string m_folder;
};

// Both lock objects belong to the same process, so the test passes only if a lock belongs to its
// object and not to the process as a whole.
TEST_F(InstanceBusTest, SecondLockOnTheSameFileIsRefusedUntilTheFirstIsReleased) {
    const std::string path = m_folder + "/_TVN1_app_mname_.lock";
    CInstanceLock first;
    CInstanceLock second;
    EXPECT_EQ(first.Take(path), ELockResult::kTaken);
    EXPECT_EQ(second.Take(path), ELockResult::kHeldByOther);
    first.Release();
    EXPECT_EQ(second.Take(path), ELockResult::kTaken);
}

TEST_F(InstanceBusTest, EveryKnownCodeReachesEveryCopyWithItsValueSenderIncluded) {
    CBroadcastBus sender;
    CBroadcastBus other;
    ASSERT_TRUE(sender.Open(m_folder, 101));
    ASSERT_TRUE(other.Open(m_folder, 102));
    // Code 7 is left out because the bus drops it, as the next test shows. The values need the
    // full signed 64-bit range: 0x7fffffff01 does not fit in 32 bits, and -2 must keep its sign.
    const std::vector<SBroadcastRecord> cases = {
        {1, 0}, {2, 0}, {3, 4321}, {4, 0}, {5, 0x7fffffff01LL}, {6, -2}, {8, 0}};
    for (const SBroadcastRecord& sent : cases) {
        sender.Send(sent.code, sent.value);
        // Each bus is read once per Send, so its queue is empty again before the next record and a
        // result cannot belong to an earlier code.
        for (CBroadcastBus* bus : {&sender, &other}) {
            const auto got = bus->Receive();
            ASSERT_TRUE(got.has_value()) << "code " << sent.code;
            EXPECT_EQ(got->code, sent.code);
            EXPECT_EQ(got->value, sent.value);
        }
    }
}

TEST_F(InstanceBusTest, RecordsOfAnotherSizeMagicOrCodeAreDropped) {
    CBroadcastBus bus;
    ASSERT_TRUE(bus.Open(m_folder, 201));
    // A valid record to damage one part at a time. Byte 0 belongs to the magic and bytes 4 to 7
    // hold the code, low byte first.
    const auto good = EncodeBroadcast({4, 0});
    const std::string record(good.begin(), good.end());
    std::string wrongMagic = record;
    wrongMagic[0] = 'X';
    std::string code7 = record;
    code7[4] = 7;
    std::string code0 = record;
    code0[4] = 0;
    std::string highCode = record;
    // Makes the code 0x01000004. A reader that looked at the low byte alone would take it for the
    // valid code 4.
    highCode[7] = 1;
    const std::vector<std::string> bad = {
        "", record.substr(0, 15), record + "x", wrongMagic, code7, code0, highCode};
    for (const std::string& bytes : bad)
        SendRaw(201, bytes);
    // Sent last, behind seven bad records. Datagrams keep their order here, so the single Receive
    // below has to pass over all seven to return this one, and the empty result after it shows
    // that nothing else was kept.
    SendRaw(201, record);
    const auto got = bus.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->code, 4u);
    EXPECT_FALSE(bus.Receive().has_value());
}

TEST_F(InstanceBusTest, AFullReceiverMissesRecordsWithoutHoldingUpTheSender) {
    CBroadcastBus sender;
    CBroadcastBus full;
    ASSERT_TRUE(sender.Open(m_folder, 301));
    ASSERT_TRUE(full.Open(m_folder, 302));
    // Far more records than any receive queue holds: a sender that waited would hang here.
    for (int i = 0; i < 2000; ++i) {
        // The sender also gets its own broadcast. Reading it each round keeps that queue empty, so
        // the other bus is the one that fills up.
        sender.Send(3, i);
        ASSERT_TRUE(sender.Receive().has_value());
    }
    EXPECT_TRUE(full.Receive().has_value());
    // A full queue must not be mistaken for a dead copy: the socket file stays, unlike that of a
    // socket nobody has open.
    EXPECT_TRUE(fs::exists(m_folder + "/" + std::string(kBroadcastSocketPrefix) + "302"));
}

TEST_F(InstanceBusTest, ASocketNobodyReadsIsRemovedAtTheNextBroadcast) {
    CBroadcastBus sender;
    ASSERT_TRUE(sender.Open(m_folder, 401));
    const std::string deadPath = m_folder + "/" + std::string(kBroadcastSocketPrefix) + "402";
    // A copy that died leaves its bound socket file behind, with nobody reading it.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, deadPath.data(), deadPath.size());
    // Binding creates the file and closing the descriptor does not remove it. A later send to that
    // path is then refused, which differs from the answer of a full queue.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(deadPath));
    sender.Send(1, 0);
    EXPECT_FALSE(fs::exists(deadPath));
    EXPECT_TRUE(sender.Receive().has_value());
}

TEST_F(InstanceBusTest, UnsafeRuntimeFoldersAreRefused) {
    const std::string real = m_root + "/real";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    const std::string link = m_root + "/link";
    // The link leads to a folder that is accepted under its own name at the end of the test, so
    // the link itself is the only ground for refusal.
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    const std::string open = m_root + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    // Set by chmod because the umask would take bits away from the mode given to mkdir.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    struct SCase {
        std::string path;
        const char* why;
    };
    const std::string closed = m_root + "/closed";
    // Mode 0500 gives nothing to other users, so it passes the check for open folders and is
    // refused only because the owner's write bit is missing.
    ASSERT_EQ(::mkdir(closed.c_str(), 0500), 0);
    std::vector<SCase> cases = {{link, "is a symbolic link"},
                                {open, "is open to other users"},
                                {closed, "does not have mode 0700"}};
    // Giving a folder to another user needs root, so this case joins the table only then.
    if (testing::IsRoot()) {
        const std::string foreign = m_root + "/foreign";
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(::chown(foreign.c_str(), testing::kNobodyUser, testing::kNobodyGroup), 0);
        cases.push_back({foreign, "belongs to another user"});
    }
    for (const SCase& c : cases) {
        std::string why;
        EXPECT_FALSE(PrepareRuntimeFolder(c.path, why)) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
    std::string why;
    EXPECT_TRUE(PrepareRuntimeFolder(real, why)) << why;
}

} // namespace
} // namespace tollaven
