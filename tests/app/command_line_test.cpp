// The command line as the program reads it: its switches and the queue file it opens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace tollaven {
namespace {

struct SCase {
    std::vector<const char*> arguments; // after the program's name
    bool minimized;
    std::string file;
};

CDownloaderCommandLineInfo Parse(const std::vector<const char*>& arguments) {
    std::vector<const char*> argv{"tollaven"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CDownloaderCommandLineInfo info;
    ParseCommandLine(argv, info);
    return info;
}

TEST(CommandLine, SwitchesAndFiles) {
    const SCase cases[] = {
        {{}, false, ""},
        {{"-minimize"}, true, ""},
        {{"-MINIMIZED"}, true, ""},
        {{"-WinStart"}, true, ""},
        {{"-minimise"}, false, ""}, // not one of ours: ignored, and no file either
        {{"--minimize"}, false, ""},
        {{"-"}, false, ""},
        // An absolute path is a file even when its name is a switch's.
        {{"/minimize"}, false, "/minimize"},
        {{"/home/user/Queue/TransferQueue.tvn"}, false, "/home/user/Queue/TransferQueue.tvn"},
        {{"-winstart", "/tmp/a b.tvn"}, true, "/tmp/a b.tvn"},
        {{"/tmp/a.tvn", "-Minimized"}, true, "/tmp/a.tvn"},
        {{"relative/queue.tvn"}, false, "relative/queue.tvn"},
        // Several files: the first is opened.
        {{"/tmp/first.tvn", "/tmp/second.tvn", "third.tvn"}, false, "/tmp/first.tvn"},
        {{"", "/tmp/after-empty.tvn"}, false, "/tmp/after-empty.tvn"},
        {{"-unknown", "/tmp/x.tvn"}, false, "/tmp/x.tvn"},
        {{"/tmp/\xc3\xa9t\xc3\xa9.tvn"}, false, "/tmp/\xc3\xa9t\xc3\xa9.tvn"},
    };
    for (const SCase& test : cases) {
        std::string trace;
        for (const char* argument : test.arguments) {
            trace += std::string("[") + argument + "]";
        }
        SCOPED_TRACE(trace);
        const CDownloaderCommandLineInfo info = Parse(test.arguments);
        EXPECT_EQ(info.m_startMinimized, test.minimized);
        EXPECT_EQ(info.m_fileName, test.file);
        EXPECT_EQ(info.m_shellCommand, test.file.empty() ? CDownloaderCommandLineInfo::kFileNew
                                                         : CDownloaderCommandLineInfo::kFileOpen);
    }
}

TEST(CommandLine, NullArgumentIsSkipped) {
    const char* argv[] = {"tollaven", nullptr, "/tmp/q.tvn"};
    CDownloaderCommandLineInfo info;
    ParseCommandLine(argv, info);
    EXPECT_EQ(info.m_fileName, "/tmp/q.tvn");
}

} // namespace
} // namespace tollaven
