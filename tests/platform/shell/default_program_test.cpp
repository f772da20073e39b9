// The default program is started with the target as its one argument, never through a shell,
// and its exit status comes back from a thread of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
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

TEST_F(DefaultProgram, ManyOpensAreAllWaitedFor) {
    std::atomic<int> done{0};
    {
        CDefaultProgram program(opener.string());
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(program.Open("/tmp/file" + std::to_string(i),
                                     [&done](int exitStatus) { done += exitStatus == 3; }));
        }
    }
    EXPECT_EQ(done.load(), 5);
}

} // namespace
} // namespace tollaven
