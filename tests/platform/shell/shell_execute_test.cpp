// Opening files and addresses through the real launcher, with a stand-in for xdg-open first on
// PATH that records its arguments and exits as told; every outcome as its log reads.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/file_system.h"
#include "core/log/log.h"
#include "core/shell/shell_execute.h"
#include "platform/shell/default_program.h"

namespace tollaven {
namespace {

using Lines = std::vector<std::string>;

// The real launcher, counting beeps and the openers whose answers have come back.
class CCountingLauncher : public IDefaultProgram {
public:
    explicit CCountingLauncher(std::atomic<int>& beeps) : m_beeps(beeps) {}
    bool Open(const std::string& target, FinishedCallback finished) override {
        // The caller's callback runs before the count goes up, so whatever it logs is already
        // there once WaitForAnswers sees the new count. It runs without the lock held.
        const bool started =
            m_launcher.Open(target, [this, finished = std::move(finished)](int exitStatus) {
                if (finished) {
                    finished(exitStatus);
                }
                std::lock_guard guard(m_lock);
                ++m_answered;
                m_changed.notify_all();
            });
        // A quick opener may be counted as answered before it is counted as started. That does no
        // harm, because the two numbers are compared only after Open has returned. A failed start
        // adds nothing, so no answer is awaited for it.
        std::lock_guard guard(m_lock);
        m_started += started ? 1 : 0;
        return started;
    }
    void Beep() override { ++m_beeps; }

    // Waits (10 s at most) until every opener started has ended and its answer is through; the
    // launcher's own end does not wait for them.
    bool WaitForAnswers() {
        // The result is the condition's last value: false if the time ran out with an answer still
        // due. With nothing started, 0 equals 0 and the wait returns at once.
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [this] { return m_answered == m_started; });
    }

private:
    // Refers to the fixture's counter, so the number can still be read after the launcher is gone.
    std::atomic<int>& m_beeps;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_started = 0;  // guarded by m_lock
    int m_answered = 0; // guarded by m_lock
    // Declared last and therefore destroyed first, while the lock and the condition its callbacks
    // use still exist.
    CDefaultProgram m_launcher;
};

class ShellExecute : public ::testing::Test {
protected:
    ShellExecute() {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(emptyBin);
        std::filesystem::create_directories(files);
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string()
               << "'\nexit \"$(cat '" << status.string() << "')\"\n";
        // The script has to be complete and closed before it is started: Linux refuses to execute
        // a file that is still open for writing.
        script.close();
        // A stream creates the file without execute permission, and the search along PATH needs
        // it.
        chmod((bin / "xdg-open").c_str(), 0755);
        std::ofstream(files / "notes.txt") << "x";
        std::ofstream(files / "a b.html") << "x";
        const char* path = std::getenv("PATH");
        // getenv gives null for an unset variable, and a string must not be built from null.
        oldPath = path != nullptr ? path : "";
        UsePath(bin.string() + ":" + oldPath);
    }
    ~ShellExecute() override {
        UsePath(oldPath);
        log->Release();
        std::filesystem::remove_all(root);
    }

    static void UsePath(const std::string& path) { setenv("PATH", path.c_str(), 1); }

    // Runs `open` with a launcher installed and the opener exiting with `exitStatus`; returns
    // once the opener has ended and its answer is logged.
    bool Run(int exitStatus, const std::function<bool(ILog*)>& open) {
        // The temporary stream closes at the end of the statement, so the script finds the number
        // written out.
        std::ofstream(status) << exitStatus << "\n";
        // Without this, a case whose opener never runs would read the arguments of the case before
        // it.
        std::filesystem::remove(record);
        log->Clear();
        beeps = 0;
        auto launcher = std::make_unique<CCountingLauncher>(beeps);
        SetDefaultProgram(launcher.get());
        const bool started = open(log);
        // The wait comes before the launcher is taken out and destroyed, since the answer's
        // callback uses the launcher's lock and counters.
        EXPECT_TRUE(launcher->WaitForAnswers());
        SetDefaultProgram(nullptr);
        launcher.reset();
        return started;
    }

    Lines Recorded() const {
        // If the opener never ran there is no record; the stream then fails to open, the loop ends
        // at once and the result is the empty list that such cases expect.
        std::ifstream in(record);
        Lines lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    Lines Entries() const {
        Lines entries;
        std::istringstream text(log->GetText());
        for (std::string line; std::getline(text, line);) {
            // getline stops at the line feed and leaves a carriage return at the end, which would
            // spoil the comparison with the expected entries.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            entries.push_back(line);
        }
        return entries;
    }

    // Members are initialized in the order they are declared, so root must stay ahead of the paths
    // built from it.
    const std::filesystem::path root = std::filesystem::path(std::getenv("HOME")) / "shell";
    const std::filesystem::path bin = root / "bin";
    const std::filesystem::path emptyBin = root / "empty-bin";
    const std::filesystem::path files = root / "files";
    const std::filesystem::path record = root / "arguments";
    const std::filesystem::path status = root / "status";
    std::string oldPath;
    CLog* log = CLog::Create();
    std::atomic<int> beeps{0};
};

// The verb gets "ing" put after it, so "print" gives: ShellExecute printing.
std::string Opening(const std::string& target, const char* verb = "open") {
    return "S:\tShellExecute " + std::string(verb) + "ing: \"" + target + "\".";
}
std::string Opened(const std::string& target) {
    return "S:\tShellExecute open: \"" + target + "\" OK.";
}

const std::string kNoProgram =
    "E:\tThere is no application associated with the given file name extension.";
const std::string kIncomplete = "E:\tThe file name association is incomplete or invalid.";
const std::string kNotFound = "E:\tThe specified file was not found.";
const std::string kEmpty = "E:\tEmpty parameter(s) for shell execute command.";

TEST_F(ShellExecute, OutcomesAsTheLogReadsThem) {
    // If this address passed through a shell, either substitution would run touch and leave a file
    // named pwned. The checks after the loop look for that file.
    const std::string hostile = "http://example.invalid/a;b c?q=$(touch pwned)&r=`touch pwned`";
    const std::string notes = (files / "notes.txt").string();
    const std::string page = (files / "a b.html").string();
    const std::string missing = (files / "missing.txt").string();
    struct SCase {
        const char* name;
        int exitStatus;
        std::function<bool(ILog*)> open;
        bool started;
        Lines arguments; // empty: the opener never ran
        Lines entries;
        int beeps;
    };
    // Starting and succeeding are separate results. With exit status 3 the call still returns true
    // and logs OK, and the error line and the beep follow once the opener has ended. Statuses 3
    // and 4 have texts of their own, while 9 shows up as its number. An empty file or verb is
    // logged without a beep, an empty address gives neither, and a missing log does not stop the
    // beep.
    const SCase cases[] = {
        {"hostile address",
         0,
         [&](ILog* l) { return ShellOpen(hostile, l); },
         true,
         {"1", hostile},
         {Opening(hostile), Opened(hostile)},
         0},
        {"no program for the type",
         3,
         [&](ILog* l) { return ShellOpen(notes, l); },
         true,
         {"1", notes},
         {Opening(notes), Opened(notes), kNoProgram},
         1},
        {"action failed",
         4,
         [&](ILog* l) { return ShellOpen(notes, l); },
         true,
         {"1", notes},
         {Opening(notes), Opened(notes), kIncomplete},
         1},
        {"other failure",
         9,
         [&](ILog* l) { return ShellOpen(notes, l); },
         true,
         {"1", notes},
         {Opening(notes), Opened(notes), "E:\tShellExecute failed, error code: 9."},
         1},
        {"missing local file",
         0,
         [&](ILog* l) { return ShellOpen(missing, l); },
         false,
         {},
         {Opening(missing), kNotFound},
         1},
        {"relative file in a folder",
         0,
         [&](ILog* l) { return ShellExecuteLogged("a b.html", "open", l, files.string()); },
         true,
         {"1", page},
         {Opening("a b.html"), Opened("a b.html")},
         0},
        {"file address",
         0,
         [&](ILog* l) { return ShellOpen("file://" + page, l); },
         true,
         {"1", page},
         {Opening("file://" + page), Opened("file://" + page)},
         0},
        {"empty file", 0, [](ILog* l) { return ShellOpen("", l); }, false, {}, {kEmpty}, 0},
        {"empty verb",
         0,
         [&](ILog* l) { return ShellExecuteLogged(notes, "", l); },
         false,
         {},
         {kEmpty},
         0},
        {"verb without a program",
         0,
         [&](ILog* l) { return ShellExecuteLogged(notes, "print", l); },
         false,
         {},
         {Opening(notes, "print"), kNoProgram},
         1},
        {"mail address",
         0,
         [](ILog* l) { return OpenUrlInBrowser("MAILTO:x@y", l); },
         true,
         {"1", "MAILTO:x@y"},
         {Opening("MAILTO:x@y"), Opened("MAILTO:x@y")},
         0},
        {"web address",
         4,
         [](ILog* l) { return OpenUrlInBrowser("http://h/x y", l); },
         true,
         {"1", "http://h/x y"},
         {Opening("http://h/x y"), Opened("http://h/x y"), kIncomplete},
         1},
        {"empty address", 0, [](ILog* l) { return OpenUrlInBrowser("", l); }, false, {}, {}, 0},
        {"no log", 3, [&](ILog*) { return ShellOpen(notes, nullptr); }, true, {"1", notes}, {}, 1},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Run comes first: it clears the log, the record and the beeps, and the three checks below
        // read what it left.
        EXPECT_EQ(Run(test.exitStatus, test.open), test.started);
        EXPECT_EQ(Recorded(), test.arguments);
        EXPECT_EQ(Entries(), test.entries);
        EXPECT_EQ(beeps.load(), test.beeps);
    }
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(root / "pwned"));
    // The browser is found without a page written anywhere.
    EXPECT_FALSE(std::filesystem::exists(GetTempFolder() + "/~tmp012345.htm"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/~tmp012345.htm"));
}

TEST_F(ShellExecute, WithoutAnOpenerNothingIsAssociated) {
    UsePath(emptyBin.string());
    const std::string notes = (files / "notes.txt").string();
    // Nothing starts here, so the wait inside Run has no answer to wait for. The failure is known
    // at once, and no "OK" line is logged before the error.
    EXPECT_FALSE(Run(0, [&](ILog* l) { return ShellOpen(notes, l); }));
    EXPECT_EQ(Entries(), (Lines{Opening(notes), kNoProgram}));
    EXPECT_EQ(beeps.load(), 1);

    // Nor without a launcher installed at all.
    log->Clear();
    // Called directly because Run would install a launcher; the last Run left none in place. Beeps
    // are not checked again, as they are counted by the launcher.
    EXPECT_FALSE(ShellOpen(notes, log));
    EXPECT_EQ(Entries(), (Lines{Opening(notes), kNoProgram}));
}

} // namespace
} // namespace tollaven
