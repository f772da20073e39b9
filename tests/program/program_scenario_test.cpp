// The program from the outside, each copy with a home, data and runtime folder of its own:
// the first start, a second start while one runs, a typed address walked to the disk, the
// queue again after a restart, a queue file that does not load, and closing with a question
// open. The program itself where nothing needs typing; its application object driven through
// standard input (driven_copy.cpp) where a test types or asks.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/host_copy.h"
#include "tests/peers/nginx_peer.h"
#include "tests/support/source_folder.h"
#include "tests/support/wait_until.h"

namespace tollaven::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen"};

std::string SelfPath() {
    return fs::read_symlink("/proc/self/exe").string();
}

class ProgramScenario : public CCopiesTest {
protected:
    bool StartProgram(CHostCopy& copy, std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), TOLLAVEN_PROGRAM);
        return copy.Start(m_root, arguments, kOffscreen);
    }
    bool StartDriven(CHostCopy& copy, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command = {SelfPath(), "--child", "driven_copy"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return copy.Start(m_root, command, kOffscreen) && !copy.WaitForLine("shown").empty();
    }
    // Types the address and waits until its walk has ended.
    static bool WalkTyped(CHostCopy& copy, const std::string& address) {
        copy.Send("type " + address);
        if (copy.WaitForLine("typed").empty())
            return false;
        for (int i = 0; i < 1000; ++i) {
            copy.Send("state");
            if (copy.WaitForLine("state").ends_with("walks=1 running=0"))
                return true;
            ::usleep(20000);
        }
        return false;
    }
    static std::string State(CHostCopy& copy) {
        copy.Send("state");
        return copy.WaitForLine("state");
    }
    // Checks how many walks the copy holds, then closes it; true when it ended cleanly.
    static bool HoldsWalksAndCloses(CHostCopy& copy, int walks) {
        EXPECT_NE(State(copy).find("walks=" + std::to_string(walks) + " "), std::string::npos);
        copy.Send("close");
        return copy.WaitForExit() == 0;
    }
    std::string QueueFile() const { return DataFile("Queue/TransferQueue.tvn"); }
    static int Terminate(CHostCopy& copy) {
        ::kill(copy.GetPid(), SIGTERM);
        return copy.WaitForExit();
    }
    // The first file named `name` anywhere under the copies' home; "" when none.
    std::string FindUnderHome(const std::string& name) const {
        for (const auto& entry : fs::recursive_directory_iterator(m_root + "/home")) {
            if (entry.is_regular_file() && entry.path().filename() == name)
                return entry.path().string();
        }
        return {};
    }
};

TEST_F(ProgramScenario, FirstRunMakesTheDataFolderAndAnEmptyQueueAndShowsTheWindow) {
    CHostCopy copy;
    ASSERT_TRUE(StartDriven(copy));
    ASSERT_TRUE(fs::exists(QueueFile()));
    EXPECT_EQ(fs::file_size(QueueFile()), 0u);
    copy.Send("state");
    EXPECT_EQ(copy.WaitForLine("state"), "state visible=1 minimized=0 walks=0 running=0");
    copy.Send("close");
    EXPECT_EQ(copy.WaitForExit(), 0);
    // The settings of the closed window were kept.
    EXPECT_TRUE(fs::exists(DataFile("Settings.xml")));
}

TEST_F(ProgramScenario, TheProgramEndsCleanlyWhenTheSessionAsksIt) {
    CHostCopy copy;
    ASSERT_TRUE(StartProgram(copy, {"-minimized"}));
    // The queue file is made after the program listens for the signal.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(QueueFile()); }));
    EXPECT_EQ(Terminate(copy), 0);
    EXPECT_TRUE(fs::exists(DataFile("Settings.xml")));
}

TEST_F(ProgramScenario, ASecondStartEndsAtOnceAndTheFirstShowsItself) {
    CHostCopy first;
    ASSERT_TRUE(StartDriven(first));
    first.Send("hide");
    ASSERT_FALSE(first.WaitForLine("hidden").empty());
    const auto settingsBefore = fs::exists(DataFile("Settings.xml"));

    CHostCopy second;
    ASSERT_TRUE(StartProgram(second));
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_EQ(fs::exists(DataFile("Settings.xml")), settingsBefore);

    bool visible = false;
    for (int i = 0; i < 200 && !visible; ++i) {
        first.Send("state");
        visible = first.WaitForLine("state").starts_with("state visible=1");
        if (!visible)
            ::usleep(20000);
    }
    EXPECT_TRUE(visible);
    first.Send("close");
    EXPECT_EQ(first.WaitForExit(), 0);
}

TEST_F(ProgramScenario, ATypedPageIsWalkedToTheDiskAndComesBackAfterARestart) {
    CNginxPeer nginx;
    if (!nginx.Start())
        TOLLAVEN_MISSING_PEER(nginx.GetError());
    nginx.WriteFile("site/index.html", "<html><body><a href=\"page.html\">page</a>"
                                       "<a href=\"data.bin\">data</a></body></html>");
    nginx.WriteFile("site/page.html", "<html><body>the page</body></html>");
    nginx.WriteFile("site/data.bin", std::string(5000, 'x'));

    CHostCopy copy;
    ASSERT_TRUE(StartDriven(copy));
    copy.Send("type " + nginx.Url("/site/index.html"));
    ASSERT_FALSE(copy.WaitForLine("typed").empty());
    bool done = false;
    for (int i = 0; i < 1000 && !done; ++i) {
        copy.Send("state");
        done = copy.WaitForLine("state") == "state visible=1 minimized=0 walks=1 running=0" &&
               !FindUnderHome("index.html").empty();
        if (!done)
            ::usleep(20000);
    }
    ASSERT_TRUE(done);
    // A typed address walks one level: the page itself, its links listed for the user.
    const std::string page = FindUnderHome("index.html");
    EXPECT_NE(page.find("/127.0.0.1_" + std::to_string(nginx.Port()) + "/site/"), std::string::npos)
        << page;
    copy.Send("close");
    ASSERT_EQ(copy.WaitForExit(), 0);
    EXPECT_GT(fs::file_size(QueueFile()), 0u);

    CHostCopy again;
    ASSERT_TRUE(StartDriven(again));
    again.Send("state");
    EXPECT_TRUE(again.WaitForLine("state").find("walks=1") != std::string::npos);
    again.Send("close");
    EXPECT_EQ(again.WaitForExit(), 0);
}

TEST_F(ProgramScenario, AQueueFileThatDoesNotLoadIsKeptAndTheWindowStillOpens) {
    fs::create_directories(DataFolder() + "/Queue");
    const std::string damaged = "not a queue file at all";
    std::ofstream(QueueFile(), std::ios::binary) << damaged;

    CHostCopy copy;
    ASSERT_TRUE(StartDriven(copy));
    copy.Send("state");
    EXPECT_EQ(copy.WaitForLine("state"), "state visible=1 minimized=0 walks=0 running=0");
    copy.Send("close");
    EXPECT_EQ(copy.WaitForExit(), 0);
    // The user's file is kept: as it was, or moved aside before anything was saved there.
    std::string kept;
    for (const std::string& path : {QueueFile(), QueueFile() + ".bad"}) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text == damaged)
            kept = path;
    }
    EXPECT_FALSE(kept.empty());
}

TEST_F(ProgramScenario, AQueueFileThatCannotBeOpenedIsToldAndEndsWithAFailure) {
    const std::string folder = m_root + "/a-folder.tvn";
    fs::create_directories(folder);
    CHostCopy copy;
    ASSERT_TRUE(copy.Start(m_root, {SelfPath(), "--child", "driven_copy", folder}, kOffscreen));
    EXPECT_EQ(copy.WaitForLine("message"),
              "message Cannot open the queue file \"" + folder + "\".");
    EXPECT_NE(copy.WaitForExit(), 0);
    // Shut-down ran: the instance lock is free for the next copy.
    CHostCopy next;
    ASSERT_TRUE(StartDriven(next));
    next.Send("close");
    EXPECT_EQ(next.WaitForExit(), 0);
}

TEST_F(ProgramScenario, OpenQueueTellsWhenTheFileCannotBeOpenedOrIsNotReadWhole) {
    const std::string missing = m_root + "/missing.tvn";
    const std::string damaged = m_root + "/damaged.tvn";
    std::ofstream(damaged, std::ios::binary) << "not a queue file at all";

    CHostCopy copy;
    ASSERT_TRUE(StartDriven(copy));
    copy.Send("status");
    const std::string idle = copy.WaitForLine("status");
    copy.Send("choose " + missing);
    copy.Send("command 57601"); // Open Queue
    EXPECT_EQ(copy.WaitForLine("message"),
              "message Cannot open the queue file \"" + missing + "\".");
    EXPECT_EQ(copy.WaitForLine("ran"), "ran 1");
    copy.Send("status");
    EXPECT_EQ(copy.WaitForLine("status"), idle);

    copy.Send("choose " + damaged);
    copy.Send("command 57601");
    EXPECT_EQ(copy.WaitForLine("ran"), "ran 1");
    copy.Send("status");
    EXPECT_EQ(copy.WaitForLine("status"),
              "status The queue file could not be read whole; it is kept as it was.");
    // A queue that opens whole takes the note away.
    copy.Send("choose " + QueueFile());
    copy.Send("command 57601");
    EXPECT_EQ(copy.WaitForLine("ran"), "ran 1");
    copy.Send("status");
    EXPECT_EQ(copy.WaitForLine("status"), idle);
    copy.Send("close");
    EXPECT_EQ(copy.WaitForExit(), 0);
    // No message came but the one for the missing file.
    size_t messages = 0;
    for (const std::string& line : copy.Lines())
        messages += line.starts_with("message ") ? 1 : 0;
    EXPECT_EQ(messages, 1u);
}

// The default queue holds a walk while another queue is open: New then takes a file of its own
// beside it, and closing saves the empty queue there, never over the default queue.
TEST_F(ProgramScenario, NewAfterAnotherQueueNeverEmptiesTheDefaultQueue) {
    fs::create_directories(DataFolder() + "/Queue");
    fs::copy_file(SourcePath("fuzz/corpus/queue_document/one_walk"), QueueFile());
    const std::string other = m_root + "/other.tvn";
    std::ofstream(other, std::ios::binary).flush();

    CHostCopy copy;
    ASSERT_TRUE(StartDriven(copy));
    EXPECT_NE(State(copy).find("walks=1"), std::string::npos);
    copy.Send("choose " + other);
    copy.Send("command 57601"); // Open Queue
    EXPECT_EQ(copy.WaitForLine("ran"), "ran 1");
    EXPECT_NE(State(copy).find("walks=0"), std::string::npos);
    copy.Send("command 57600"); // New
    EXPECT_EQ(copy.WaitForLine("ran"), "ran 1");
    EXPECT_NE(State(copy).find("walks=0"), std::string::npos);
    copy.Send("close");
    ASSERT_EQ(copy.WaitForExit(), 0);
    EXPECT_TRUE(fs::exists(DataFile("Queue/TransferQueue(1).tvn")));

    CHostCopy again;
    ASSERT_TRUE(StartDriven(again, {QueueFile()}));
    EXPECT_TRUE(HoldsWalksAndCloses(again, 1));
}

TEST_F(ProgramScenario, ClosingWithAQuestionOpenEndsPromptly) {
    CHostCopy copy;
    ASSERT_TRUE(StartDriven(copy));
    copy.Send("ask");
    ASSERT_FALSE(copy.WaitForLine("asked").empty());
    ASSERT_FALSE(copy.WaitForLine("question").empty());
    copy.Send("close");
    // Well inside the worker's own wait limit (60 s): the request was cancelled, not waited out.
    EXPECT_EQ(copy.WaitForLine("answered", 30000), "answered 0");
    EXPECT_EQ(copy.WaitForExit(30000), 0);
}

TEST_F(ProgramScenario, TheQueueOpenedLastIsOpenedAgainUntilItIsGone) {
    CNginxPeer nginx;
    if (!nginx.Start())
        TOLLAVEN_MISSING_PEER(nginx.GetError());
    nginx.WriteFile("index.html", "<html><body>home</body></html>");
    const std::string other = m_root + "/other.tvn";
    std::ofstream(other, std::ios::binary).flush();

    CHostCopy first;
    ASSERT_TRUE(StartDriven(first, {other}));
    ASSERT_TRUE(WalkTyped(first, nginx.Url("/index.html")));
    first.Send("close");
    ASSERT_EQ(first.WaitForExit(), 0);
    EXPECT_GT(fs::file_size(other), 0u);

    // Started without a file, the program opens the queue it had open last.
    CHostCopy second;
    ASSERT_TRUE(StartDriven(second));
    EXPECT_NE(State(second).find("walks=1"), std::string::npos);
    second.Send("close");
    ASSERT_EQ(second.WaitForExit(), 0);

    // Once that file is gone, the default queue (empty here) opens instead.
    fs::remove(other);
    CHostCopy third;
    ASSERT_TRUE(StartDriven(third));
    EXPECT_NE(State(third).find("walks=0"), std::string::npos);
    third.Send("close");
    EXPECT_EQ(third.WaitForExit(), 0);
}

// A queue named by a relative path is opened again by a start in another folder.
TEST_F(ProgramScenario, AQueueNamedRelativeIsOpenedAgainFromAnotherFolder) {
    fs::create_directories(m_root + "/queues");
    fs::copy_file(SourcePath("fuzz/corpus/queue_document/one_walk"), m_root + "/queues/mine.tvn");
    const fs::path here = fs::current_path();
    CHostCopy first;
    fs::current_path(m_root + "/queues");
    const bool started = StartDriven(first, {"mine.tvn"});
    fs::current_path(here);
    ASSERT_TRUE(started);
    ASSERT_TRUE(HoldsWalksAndCloses(first, 1));

    CHostCopy second;
    ASSERT_TRUE(StartDriven(second));
    EXPECT_TRUE(HoldsWalksAndCloses(second, 1));
}

TEST_F(ProgramScenario, OpenQueueAndSaveAsChangeTheQueueTheNextStartOpens) {
    CNginxPeer nginx;
    if (!nginx.Start())
        TOLLAVEN_MISSING_PEER(nginx.GetError());
    nginx.WriteFile("index.html", "<html><body>home</body></html>");
    const std::string saved = m_root + "/saved.tvn";

    CHostCopy first;
    ASSERT_TRUE(StartDriven(first));
    ASSERT_TRUE(WalkTyped(first, nginx.Url("/index.html")));
    first.Send("choose " + saved);
    first.Send("command 57604"); // Save Queue As
    EXPECT_EQ(first.WaitForLine("ran"), "ran 1");
    EXPECT_GT(fs::file_size(saved), 0u);
    first.Send("command 57600"); // New: the default queue, empty
    EXPECT_EQ(first.WaitForLine("ran"), "ran 1");
    EXPECT_NE(State(first).find("walks=0"), std::string::npos);
    first.Send("command 57601"); // Open Queue
    EXPECT_EQ(first.WaitForLine("ran"), "ran 1");
    EXPECT_NE(State(first).find("walks=1"), std::string::npos);
    first.Send("command 57667"); // Help Topics: no help here
    EXPECT_EQ(first.WaitForLine("ran"), "ran 0");
    first.Send("close");
    ASSERT_EQ(first.WaitForExit(), 0);

    CHostCopy second;
    ASSERT_TRUE(StartDriven(second));
    EXPECT_TRUE(HoldsWalksAndCloses(second, 1));
}

} // namespace
} // namespace tollaven::testing
