#pragma once
// A pyftpdlib FTP server on a free loopback port (tests/peers/pyftpd_peer.py), serving a folder
// of its own to "anonymous" and to "alice" with the password "secret", under Debian's
// /usr/bin/python3 (another python3 may come first on PATH and lack the module). A mode makes
// it misbehave in one way that no real server shows on its own; the script lists them.
//
// A test that finds pyftpdlib missing calls TOLLAVEN_MISSING_PEER (tests/peers/peer_process.h).

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/peers/peer_process.h"
#include "tests/support/source_folder.h"

namespace tollaven::testing {

class CPyftpdPeer {
public:
    static constexpr const char* kPython = "/usr/bin/python3";

    static bool IsInstalled() {
        if (::access(kPython, X_OK) != 0)
            return false;
        const std::string command = std::string(kPython) + " -c 'import pyftpdlib' 2>/dev/null";
        const int status = std::system(command.c_str());
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Starts the server in `mode` with the mode's arguments; false when it did not start.
    bool Start(const std::string& mode = "plain", const std::vector<std::string>& arguments = {}) {
        const std::string script = SourcePath("tests/peers/pyftpd_peer.py");
        if (!m_process.MakeFolder("pyftpd"))
            return false;
        std::filesystem::create_directories(Root());
        const std::string output = m_process.Folder() + "/output.log";
        auto launch = [&](uint16_t port) {
            std::vector<std::string> args = {
                kPython, script, std::to_string(port), Root(), m_process.Folder(), mode};
            args.insert(args.end(), arguments.begin(), arguments.end());
            return m_process.Launch(args, output, port, {}, "listening on " + std::to_string(port));
        };
        auto report = [&] { return ReadPeerFile(output); };
        return m_process.LaunchOnFreePort(m_port, launch, report);
    }

    // The folder served; files written here are what the server sends.
    std::string Root() const { return m_process.Folder() + "/root"; }
    void WriteFile(const std::string& relative, const std::string& data) const {
        const std::filesystem::path path = Root() + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << data;
    }
    uint16_t Port() const { return m_port; }
    // "ftp://[login@]127.0.0.1:port" followed by `path`.
    std::string Url(const std::string& path, const std::string& login = "") const {
        return "ftp://" + (login.empty() ? "" : login + "@") +
               "127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Every command line received so far, one a line.
    std::string Commands() const { return ReadPeerFile(m_process.Folder() + "/commands.log"); }
    std::string Output() const { return ReadPeerFile(m_process.Folder() + "/output.log"); }

private:
    CPeerProcess m_process;
    uint16_t m_port = 0;
};

} // namespace tollaven::testing
