#pragma once
// One running copy of the stand-in application (tests/app_host) in the tests of running copies:
// started with the test's own home, data and runtime folders, fed commands on its standard
// input, its output lines awaited with a bound.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tollaven::testing {

class CHostCopy {
public:
    CHostCopy() = default;
    ~CHostCopy() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        CloseInput();
        if (m_output >= 0)
            ::close(m_output);
    }
    CHostCopy(const CHostCopy&) = delete;
    CHostCopy& operator=(const CHostCopy&) = delete;

#ifdef TOLLAVEN_INSTANCE_HOST
    // Starts the copy with HOME and the XDG folders under `root` (runtime folder "<root>/run").
    bool Start(const std::string& root) {
        return Start(root, {TOLLAVEN_INSTANCE_HOST});
    }
#endif
    // Starts `command` (the program first, then its arguments) the same way, with the entries
    // of `extraEnvironment` ("NAME=value") added.
    bool Start(const std::string& root, const std::vector<std::string>& command,
               const std::vector<std::string>& extraEnvironment = {}) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            return false;
        const std::vector<std::string> environment = {"HOME=" + root + "/home",
                                                      "XDG_DATA_HOME=" + root + "/home/data",
                                                      "XDG_CONFIG_HOME=" + root + "/home/config",
                                                      "XDG_CACHE_HOME=" + root + "/home/cache",
                                                      "XDG_RUNTIME_DIR=" + root + "/run",
                                                      "PATH=/usr/bin:/bin"};
        std::vector<std::string> passed = environment;
        passed.insert(passed.end(), extraEnvironment.begin(), extraEnvironment.end());
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (const char* value = ::getenv(name))
                passed.push_back(std::string(name) + "=" + value);
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            std::vector<char*> env;
            for (const std::string& entry : passed)
                env.push_back(const_cast<char*>(entry.c_str()));
            env.push_back(nullptr);
            std::vector<char*> argv;
            for (const std::string& part : command)
                argv.push_back(const_cast<char*>(part.c_str()));
            argv.push_back(nullptr);
            ::execve(command[0].c_str(), argv.data(), env.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
        return m_pid > 0;
    }

#ifdef TOLLAVEN_INSTANCE_HOST
    // Start, then wait until the copy has started up.
    bool StartReady(const std::string& root) {
        return Start(root) && !WaitForLine("ready").empty();
    }
#endif
    // Ends the copy through its input; its exit status as WaitForExit gives it.
    int Quit() {
        Send("quit");
        return WaitForExit();
    }

    void Send(const std::string& line) {
        const std::string text = line + "\n";
        (void)!::write(m_input, text.data(), text.size());
    }
    void CloseInput() {
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
    }

    // The default bound of the waits below only catches a copy that hangs: a sanitizer build
    // beside a full parallel test run can take tens of seconds to start or end a copy.
    static constexpr int kHangBoundMs = 90000;

    // Waits for a line starting with `prefix` (lines before it are kept in Lines()); the line,
    // or "" when none came in time or the output ended.
    std::string WaitForLine(const std::string& prefix, int timeoutMs = kHangBoundMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
                std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                m_lines.push_back(line);
                if (line.starts_with(prefix))
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return {};
            pollfd watched{m_output, POLLIN, 0};
            if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[1024];
            const ssize_t got = ::read(m_output, buffer, sizeof(buffer));
            if (got <= 0)
                return {};
            m_pending.append(buffer, static_cast<size_t>(got));
        }
    }

    // The exit status, or -1 when it did not end within the bound.
    int WaitForExit(int timeoutMs = kHangBoundMs) {
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(10000);
        }
        return -1;
    }

    void Kill() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    pid_t GetPid() const {
        return m_pid;
    }
    const std::vector<std::string>& Lines() const {
        return m_lines;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
};

// A temporary root for the copies: home, data and runtime folders of their own.
class CCopiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tvncopiesXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        // The session's runtime folder, made by the system for a real session.
        ASSERT_EQ(::mkdir((m_root + "/run").c_str(), 0700), 0);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::string DataFolder() const { return m_root + "/home/data/KARSENT Software/Tollaven"; }
    std::string DataFile(const std::string& name) const { return DataFolder() + "/" + name; }

    std::string m_root;
};

} // namespace tollaven::testing
