#pragma once
// nginx as the HTTP origin of the integration tests. Start writes a configuration into a
// temporary folder of its own (prefix, pid file, logs and temporary paths all in there), starts
// nginx in the foreground on a free loopback port and waits until it accepts. The test fills
// DocumentRoot() and may add directives and locations to the server block. The destructor (or
// Stop) ends nginx and removes the folder.
//
// nginx serves keep-alive, byte ranges ("max_ranges 0" in a location switches them off), gzip
// ("gzip on", which sends a chunked body), redirects and error statuses ("return"). When the
// echo module is installed (HasEchoModule) a location can answer with the request body
// ("echo_read_request_body; echo_request_body;") or with a generated chunked body.
//
// A test that finds nginx missing calls TOLLAVEN_MISSING_PEER: it fails under CI=true and is
// skipped elsewhere.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

class CNginxPeer {
public:
    static constexpr const char* kEchoModule = "/usr/lib/nginx/modules/ngx_http_echo_module.so";

    CNginxPeer() = default;
    ~CNginxPeer() {
        Stop();
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    CNginxPeer(const CNginxPeer&) = delete;
    CNginxPeer& operator=(const CNginxPeer&) = delete;

    // The nginx program, or "" when it is not installed.
    static std::string FindProgram() {
        for (const char* path : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"}) {
            if (::access(path, X_OK) == 0)
                return path;
        }
        return {};
    }
    static bool IsInstalled() { return !FindProgram().empty(); }
    static bool HasEchoModule() { return ::access(kEchoModule, R_OK) == 0; }

    // Starts nginx. `serverConfig` goes into the server block (locations, directives), and
    // `httpConfig` into the http block. False, with GetError(), when nginx is missing or does
    // not start.
    bool Start(const std::string& serverConfig = "", const std::string& httpConfig = "") {
        Stop();
        const std::string program = FindProgram();
        if (program.empty())
            return Fail("nginx is not installed");
        if (m_folder.empty() && !MakeFolder())
            return false;
        // A free port can be taken by someone else before nginx binds it: try a few.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = FindClosedPort();
            WriteConfig(serverConfig, httpConfig);
            if (Launch(program))
                return true;
            if (ReadFileText(m_folder + "/error.log").find("Address already in use") ==
                std::string::npos)
                break;
        }
        return Fail("nginx did not start: " + ReadFileText(m_folder + "/error.log") +
                    ReadFileText(m_folder + "/nginx.out"));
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

    uint16_t Port() const { return m_port; }
    // Files put here are served from "/".
    std::string DocumentRoot() const { return m_folder + "/www"; }
    // "http://127.0.0.1:port" followed by the path.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Writes a file below the document root, making its folders.
    void WriteFile(const std::string& relativePath, const std::string& content) const {
        std::filesystem::path path = DocumentRoot() + "/" + relativePath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string ErrorLog() const { return ReadFileText(m_folder + "/error.log"); }
    const std::string& GetError() const { return m_error; }

private:
    bool Fail(const std::string& error) {
        m_error = error;
        return false;
    }

    bool MakeFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base ? base : "/tmp") + "/tollaven-nginx-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr)
            return Fail("no temporary folder");
        m_folder = name.data();
        std::filesystem::create_directories(DocumentRoot());
        return true;
    }

    void WriteConfig(const std::string& serverConfig, const std::string& httpConfig) const {
        const std::string& d = m_folder;
        std::ofstream conf(d + "/nginx.conf", std::ios::trunc);
        // One process in the foreground: it stays the child that Stop ends, and it never
        // changes user, so it reads what the test wrote whoever runs the test.
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
             << "pid " << d << "/nginx.pid;\nerror_log " << d << "/error.log info;\n";
        if (HasEchoModule())
            conf << "load_module " << kEchoModule << ";\n";
        conf << "events { worker_connections 256; }\n"
             << "http {\n"
             << "    access_log " << d << "/access.log;\n"
             << "    client_body_temp_path " << d << "/client_body;\n"
             << "    proxy_temp_path " << d << "/proxy;\n"
             << "    fastcgi_temp_path " << d << "/fastcgi;\n"
             << "    uwsgi_temp_path " << d << "/uwsgi;\n"
             << "    scgi_temp_path " << d << "/scgi;\n"
             << "    types { text/html html htm; text/plain txt; application/x-tar tar;\n"
             << "            application/octet-stream bin; image/png png; }\n"
             << "    default_type application/octet-stream;\n"
             << "    keepalive_timeout 65;\n"
             << httpConfig << "\n"
             << "    server {\n"
             << "        listen 127.0.0.1:" << m_port << ";\n"
             << "        server_name localhost;\n"
             << "        root " << DocumentRoot() << ";\n"
             << serverConfig << "\n"
             << "    }\n"
             << "}\n";
    }

    bool Launch(const std::string& program) {
        const std::string prefix = m_folder + "/";
        const std::string conf = m_folder + "/nginx.conf";
        const std::string errorLog = m_folder + "/error.log";
        const std::string output = m_folder + "/nginx.out";
        std::vector<std::string> args = {program, "-p", prefix, "-c", conf, "-e", errorLog};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return Fail("cannot start nginx");
        m_pid = pid;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (WaitForExit(0)) {
                m_pid = -1;
                return false;
            }
            int fd = ConnectRawClient(m_port);
            if (fd >= 0) {
                ::close(fd);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop();
        return false;
    }

    // True when nginx ended within the time (-1: waits as long as it takes).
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

    static std::string ReadFileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string m_folder;
    std::string m_error;
    uint16_t m_port = 0;
    pid_t m_pid = -1;
};

} // namespace tollaven::testing
