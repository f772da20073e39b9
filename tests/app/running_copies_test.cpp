// Running copies of the stand-in application: one copy per user, the broadcast between them,
// and the data files across a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/app/host_copy.h"
#include "tests/support/unprivileged.h"
#include "tests/support/whole_file.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHistoryOneEntry = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                         "<History>\r\n"
                                         "  X-History\r\n"
                                         "  <Item URI=\"http://example.com/one\">Item 1</Item>\r\n"
                                         "</History>\r\n";

class RunningCopiesTest : public testing::CCopiesTest {
protected:
    std::string SocketOf(pid_t pid) const {
        return m_root + "/run/Tollaven/_MSG_TVN_BROADCAST_." + std::to_string(pid);
    }

    // Every file under the home folder with its bytes and modification time.
    std::map<std::string, std::string> SnapshotHome() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_root + "/home")) {
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            std::string state = std::to_string(info.st_mtim.tv_sec) + "." +
                                std::to_string(info.st_mtim.tv_nsec) + " " +
                                std::to_string(info.st_mode);
            if (entry.is_regular_file())
                state += " " + testing::ReadWholeFile(entry.path());
            files[entry.path()] = state;
        }
        return files;
    }
};

TEST_F(RunningCopiesTest, ASecondCopyAsksTheFirstToShowAndLeavesItsFilesAlone) {
    testing::CHostCopy first;
    ASSERT_TRUE(first.StartReady(m_root));
    first.Send("history http://example.com/one");
    ASSERT_NE(first.WaitForLine("done history"), "");
    // Its own "started" came before this, so the records awaited below are the second's.
    ASSERT_NE(first.WaitForLine("received 4 0"), "");
    const auto before = SnapshotHome();

    testing::CHostCopy second;
    ASSERT_TRUE(second.Start(m_root));
    // A second copy ends at once; the bound only keeps a hang from stalling the run.
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_NE(first.WaitForLine("received 1 0"), "");
    EXPECT_NE(first.WaitForLine("received 8 0"), "");
    EXPECT_NE(first.WaitForLine("received 2 0"), "");
    EXPECT_EQ(SnapshotHome(), before);

    EXPECT_EQ(first.Quit(), 0);
}

// A runtime folder that another user made first (any user may, under the temporary folder),
// or that is open to others or a link, is not used; two copies running side by side would save
// over each other's data files, so the second still finds the first through a lock in the data
// folder and ends without touching a file.
TEST_F(RunningCopiesTest, AnUnusableRuntimeFolderStillLetsOneCopyRun) {
    const std::string folder = m_root + "/run/Tollaven";
    const std::string elsewhere = m_root + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    struct SCase {
        const char* what;
        std::function<bool()> make;
    };
    std::vector<SCase> cases = {
        {"open to others",
         [&] { return ::mkdir(folder.c_str(), 0777) == 0 && ::chmod(folder.c_str(), 0777) == 0; }},
        {"a symbolic link", [&] { return ::symlink(elsewhere.c_str(), folder.c_str()) == 0; }},
    };
    if (testing::IsRoot()) {
        // The runtime folder's parent open to all, as the temporary folder is, and the
        // folder made there first by another user.
        cases.push_back({"made by another user", [&] {
                             return ::chmod(m_root.c_str(), 0755) == 0 &&
                                    ::chmod((m_root + "/run").c_str(), 01777) == 0 &&
                                    testing::RunUnprivileged([&] {
                                        return ::mkdir(folder.c_str(), 0700) == 0 ? 0 : 1;
                                    }) == 0;
                         }});
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root + "/home");
        fs::remove_all(folder);
        ASSERT_TRUE(c.make());
        testing::CHostCopy first;
        ASSERT_TRUE(first.StartReady(m_root));
        first.Send("history http://example.com/one");
        ASSERT_NE(first.WaitForLine("done history"), "");
        const auto before = SnapshotHome();
        EXPECT_TRUE(fs::exists(DataFile("_TVN1_app_mname_.lock")));

        testing::CHostCopy second;
        ASSERT_TRUE(second.Start(m_root));
        // A second copy ends at once; the bound only keeps a hang from stalling the run.
        EXPECT_EQ(second.WaitForExit(), 0);
        EXPECT_EQ(SnapshotHome(), before);
        EXPECT_EQ(first.Quit(), 0);
    }
}

TEST_F(RunningCopiesTest, AfterACopyIsKilledTheNextStartsAsTheFirstAndRemovesItsSocket) {
    testing::CHostCopy killed;
    ASSERT_TRUE(killed.StartReady(m_root));
    const std::string deadSocket = SocketOf(killed.GetPid());
    killed.Kill();
    ASSERT_TRUE(fs::exists(deadSocket));

    testing::CHostCopy next;
    ASSERT_TRUE(next.StartReady(m_root));
    // Its "started" broadcast already went past the dead socket.
    EXPECT_FALSE(fs::exists(deadSocket));
    EXPECT_EQ(next.Quit(), 0);
}

TEST_F(RunningCopiesTest, StoresAndSettingsComeBackAfterARestart) {
    {
        testing::CHostCopy copy;
        ASSERT_TRUE(copy.StartReady(m_root));
        copy.Send("cookie example.com id=7; expires=Thu, 01-Jan-2099 00:00:00 GMT");
        copy.Send("password http://user@example.com/ secret");
        copy.Send("setting 28672 17");
        copy.Send("history http://example.com/one");
        ASSERT_NE(copy.WaitForLine("done history"), "");
        ASSERT_EQ(copy.Quit(), 0);
    }
    struct stat info {};
    ASSERT_EQ(::stat(DataFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* secret : {"Passwords.bf", "Cookies.txt"}) {
        ASSERT_EQ(::stat(DataFile(secret).c_str(), &info), 0) << secret;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << secret;
    }
    EXPECT_TRUE(fs::exists(DataFile("Settings.xml")));
    EXPECT_EQ(testing::ReadWholeFile(DataFile("History.xml")), kHistoryOneEntry);

    testing::CHostCopy again;
    ASSERT_TRUE(again.StartReady(m_root));
    again.Send("show example.com http://user@example.com/ 28672");
    EXPECT_EQ(again.WaitForLine("cookies"), "cookies id=7");
    EXPECT_EQ(again.WaitForLine("password"), "password secret");
    EXPECT_EQ(again.WaitForLine("setting"), "setting 17");
    EXPECT_EQ(again.Quit(), 0);
}

} // namespace
} // namespace tollaven
