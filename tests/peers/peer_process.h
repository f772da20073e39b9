#pragma once
// A server program that a test starts on a free loopback port: a temporary folder of its own for
// its configuration, logs and pid file, a process group of its own (so that the helpers a
// server forks end with it), and a start that waits until the port accepts. The destructor (or
// Stop) ends the group by its id and removes the folder.
//
// A test that finds its peer missing calls TOLLAVEN_MISSING_PEER: it fails under CI=true and is
// skipped elsewhere.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/scripted_server.h"

extern char** environ;

namespace tollaven::testing {

// Whether this run is the continuous integration's, where a missing peer is a failure.
inline bool IsCiRun() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Ends the current test: a failure under CI=true, a skip elsewhere.
#define TOLLAVEN_MISSING_PEER(what)                                                                \
    do {                                                                                           \
        if (::tollaven::testing::IsCiRun())                                                        \
            FAIL() << "missing test peer: " << (what);                                             \
        else                                                                                       \
            GTEST_SKIP() << "missing test peer: " << (what);                                       \
    } while (0)

class CPeerProcess {
public:
    CPeerProcess() = default;
    ~CPeerProcess() {
        Stop();
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    CPeerProcess(const CPeerProcess&) = delete;
    CPeerProcess& operator=(const CPeerProcess&) = delete;

    // The first of `paths` that can be run, or "".
    static std::string FindProgram(std::initializer_list<const char*> paths) {
        for (const char* path : paths) {
            if (::access(path, X_OK) == 0)
                return path;
        }
        return {};
    }

    // Makes the folder (readable by all, since some servers drop to another account).
    bool MakeFolder(const std::string& name) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base ? base : "/tmp") + "/tollaven-" + name + "-XXXXXX";
        std::vector<char> path(pattern.begin(), pattern.end());
        path.push_back('\0');
        if (::mkdtemp(path.data()) == nullptr)
            return Fail("no temporary folder");
        m_folder = path.data();
        std::filesystem::permissions(
            m_folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                          std::filesystem::perms::others_exec);
        return true;
    }

    // Starts the program on a free port, trying a few since another may take a free port before
    // the server binds it. `arguments` (program first) and the configuration written by
    // `writeConfig` may use Port(). Output goes to Folder()/output.log.
    bool Start(const std::function<std::vector<std::string>()>& arguments,
               const std::function<void()>& writeConfig) {
        Stop();
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = FindClosedPort();
            writeConfig();
            if (Launch(arguments()))
                return true;
        }
        return Fail("did not start: " + ReadText(m_folder + "/output.log"));
    }

    void Stop() {
        if (m_pid <= 0)
            return;
        ::kill(-m_pid, SIGTERM);
        if (!WaitForExit(10000)) {
            ::kill(-m_pid, SIGKILL);
            WaitForExit(-1);
        }
        m_pid = -1;
    }

    uint16_t Port() const { return m_port; }
    const std::string& Folder() const { return m_folder; }
    const std::string& GetError() const { return m_error; }
    bool Fail(const std::string& error) {
        m_error = error;
        return false;
    }

    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(m_folder + "/" + name, std::ios::trunc) << text;
    }

private:
    bool Launch(std::vector<std::string> args) {
        const std::string output = m_folder + "/output.log";
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t pid = -1;
        const int spawned =
            ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return Fail(std::string("cannot start ") + argv[0]);
        m_pid = pid;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (WaitForExit(0)) {
                m_pid = -1;
                return false;
            }
            const int fd = ConnectRawClient(m_port);
            if (fd >= 0) {
                ::close(fd);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop();
        return false;
    }

    // True when the program ended within the time (-1: waits as long as it takes).
    bool WaitForExit(int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
            if (done == m_pid || (done < 0 && errno == ECHILD))
                return true;
            if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string m_folder;
    std::string m_error;
    uint16_t m_port = 0;
    pid_t m_pid = -1;
};

} // namespace tollaven::testing
