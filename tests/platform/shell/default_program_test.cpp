// The default program is started with the target as its one argument, never through a shell,
// and its exit status comes back from a thread of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/shell/default_program.h"

namespace tollaven {
namespace {

// A stand-in for xdg-open that writes its argument count and arguments to a file and exits 3.
class DefaultProgram : public testing::Test {
protected:
    DefaultProgram() {
        folder = std::filesystem::path(std::getenv("HOME")) / "fake-opener";
        std::filesystem::create_directories(folder);
        opener = folder / "xdg-open";
        record = folder / "arguments";
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string() << "'\nexit 3\n";
        script.close();
        chmod(opener.c_str(), 0755);
    }
    ~DefaultProgram() override { std::filesystem::remove_all(folder); }

    std::string Recorded() const {
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits (10 s at most) for the callback's status.
    int WaitForStatus() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [this] { return finished; });
        return finished ? status : -100;
    }
    IDefaultProgram::FinishedCallback Callback() {
        return [this](int exitStatus) {
            std::lock_guard guard(mutex);
            status = exitStatus;
            finished = true;
            changed.notify_all();
        };
    }

    std::filesystem::path folder;
    std::filesystem::path opener;
    std::filesystem::path record;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    int status = 0;
};

TEST_F(DefaultProgram, TargetArrivesAsOneArgumentExactlyAndTheExitStatusIsReported) {
    const std::string target = "/tmp/a folder/it's \"$(touch pwned)\"; `id` & *.html";
    {
        CDefaultProgram program(opener.string());
        ASSERT_TRUE(program.Open(target, Callback()));
        EXPECT_EQ(WaitForStatus(), 3);
    }
    EXPECT_EQ(Recorded(), "1\n" + target + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(DefaultProgram, RefusesWhatTheOpenerWouldMisreadAndReportsAMissingOpener) {
    CDefaultProgram program(opener.string());
    EXPECT_FALSE(program.Open("", Callback()));
    EXPECT_FALSE(program.Open("--help", Callback()));
    CDefaultProgram missing((folder / "no-such-opener").string());
    EXPECT_FALSE(missing.Open("https://example.invalid/", Callback()));
    EXPECT_FALSE(finished);
}

// Each opener that ends while the launcher lives is reaped and its status reported.
TEST_F(DefaultProgram, ManyOpensAreAllWaitedFor) {
    int done = 0;
    CDefaultProgram program(opener.string());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(program.Open("/tmp/file" + std::to_string(i), [this, &done](int exitStatus) {
            std::lock_guard guard(mutex);
            done += exitStatus == 3;
            changed.notify_all();
        }));
    }
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&done] { return done == 5; }))
        << done;
}

// xdg-open may run the program it opens in the foreground and so last as long as that program:
// the launcher's end, as the application quits, must not wait for it. The opener here writes
// its process id, then holds until the test writes into a FIFO.
TEST_F(DefaultProgram, EndingDoesNotWaitForAnOpenerStillRunning) {
    const std::filesystem::path gate = folder / "gate";
    const std::filesystem::path pidFile = folder / "pid";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    const std::filesystem::path holding = folder / "holding-open";
    {
        std::ofstream script(holding);
        script << "#!/bin/sh\necho $$ > '" << pidFile.string() << "'\nread line < '"
               << gate.string() << "'\nexit 0\n";
    }
    chmod(holding.c_str(), 0755);

    auto program = std::make_unique<CDefaultProgram>(holding.string());
    ASSERT_TRUE(program->Open("/tmp/document.pdf", Callback()));
    // The opener is surely running once it holds the FIFO open: this open waits for it.
    std::ofstream release(gate);
    std::future<void> ended = std::async(std::launch::async, [&program] { program.reset(); });
    const bool endedAtOnce = ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release << "go" << std::endl;
    release.close();
    ended.wait();
    EXPECT_TRUE(endedAtOnce) << "the launcher's end waited for its opener";

    // The opener was left running and is still this process's child to reap; its status is
    // never reported, since nobody is left to take it.
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    int status = -1;
    EXPECT_EQ(waitpid(pid, &status, 0), endedAtOnce ? pid : -1);
    EXPECT_FALSE(finished);
}

} // namespace
} // namespace tollaven
