#pragma once
// Runs tests/peers/ftp_peer_check.py, Python's own FTP client, against a test peer, and reads
// back what it received (the script's usage says what it does and which files it writes).

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/peers/peer_process.h"
#include "tests/support/source_folder.h"

namespace tollaven::testing {

class CFtpPeerCheck {
public:
    CFtpPeerCheck() = default;
    ~CFtpPeerCheck() {
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }
    CFtpPeerCheck(const CFtpPeerCheck&) = delete;
    CFtpPeerCheck& operator=(const CFtpPeerCheck&) = delete;

    // Runs the script with the arguments, under Debian's python3 (another one may come first on
    // PATH); false when it failed, and Read("error") says why.
    bool Run(const std::string& arguments) {
        char folder[] = "/tmp/tollaven-ftpcheck-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            return false;
        m_folder = folder;
        const std::string command = "/usr/bin/python3 " +
                                    SourcePath("tests/peers/ftp_peer_check.py") + " " + m_folder +
                                    " " + arguments + " >" + m_folder + "/error 2>&1";
        return std::system(command.c_str()) == 0;
    }
    // A file the script wrote: "whole", "rest", "text", "listing", "listing_bytes", "status",
    // "body"; "error" holds what it said.
    std::string Read(const std::string& name) const { return ReadPeerFile(m_folder + "/" + name); }

private:
    std::string m_folder;
};

} // namespace tollaven::testing
