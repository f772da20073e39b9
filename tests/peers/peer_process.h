#pragma once
// What every server peer of the integration tests needs: a temporary folder of its own, the
// server started in the foreground as a child on a free loopback port, a wait until it accepts,
// and an end that stops it and removes the folder. The peers (nginx, Apache) write their
// configuration into the folder and name the program and its arguments.
//
// A test that finds a peer missing calls TOLLAVEN_MISSING_PEER: it fails under CI=true and is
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

// The first of the paths that can be run, or "".
inline std::string FindPeerProgram(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
        if (::access(path, X_OK) == 0)
            return path;
    }
    return {};
}

inline std::string ReadPeerFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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

    // Makes the temporary folder "<TMPDIR>/tollaven-<name>-XXXXXX" once; false when it cannot.
    bool MakeFolder(const std::string& name) {
        if (!m_folder.empty())
            return true;
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base ? base : "/tmp") + "/tollaven-" + name + "-XXXXXX";
        std::vector<char> path(pattern.begin(), pattern.end());
        path.push_back('\0');
        if (::mkdtemp(path.data()) == nullptr)
            return false;
        m_folder = path.data();
        return true;
    }
    const std::string& Folder() const { return m_folder; }

    // Starts the program with the arguments (program name first) and `extraEnvironment`
    // ("NAME=value") on top of ours, its output into `outputFile`, and waits up to ten seconds
    // until it accepts on the port. False when it ended or never accepted. With `readyLine`,
    // it is ready only once its output also holds that line: a program that says so after it
    // bound its port cannot be taken for another test's server that won the port meanwhile.
    bool Launch(std::vector<std::string> args, const std::string& outputFile, uint16_t port,
                const std::vector<std::string>& extraEnvironment = {},
                const std::string& readyLine = {}) {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment(extraEnvironment);
        for (char** entry = environ; *entry != nullptr; ++entry)
            environment.push_back(*entry);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        int spawned =
            ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return false;
        m_pid = pid;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (WaitForExit(0)) {
                m_pid = -1;
                return false;
            }
            int fd = ConnectRawClient(port);
            if (fd >= 0) {
                ::close(fd);
                if (readyLine.empty() || OutputHoldsLine(outputFile, readyLine))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop();
        return false;
    }

    // Launches through `launch` on a free loopback port, put into `port`. A free port can be
    // taken by someone else before the server binds it: when `report` then tells of an address
    // in use, another port is tried, a few times.
    bool LaunchOnFreePort(uint16_t& port, const std::function<bool(uint16_t)>& launch,
                          const std::function<std::string()>& report) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = FindClosedPort();
            if (launch(port))
                return true;
            if (report().find("Address already in use") == std::string::npos)
                break;
        }
        return false;
    }

    void Stop() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        if (!WaitForExit(5000)) {
            ::kill(m_pid, SIGKILL);
            WaitForExit(-1);
        }
        m_pid = -1;
    }

private:
    static bool OutputHoldsLine(const std::string& outputFile, const std::string& line) {
        std::ifstream in(outputFile);
        for (std::string read; std::getline(in, read);) {
            if (read == line)
                return true;
        }
        return false;
    }

    // True when the child ended within the time (-1: waits as long as it takes).
    bool WaitForExit(int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            int status = 0;
            pid_t done = ::waitpid(m_pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
            if (done == m_pid || (done < 0 && errno == ECHILD))
                return true;
            if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string m_folder;
    pid_t m_pid = -1;
};

} // namespace tollaven::testing
