#pragma once
// Real FTP servers for the integration tests, each on a free loopback port with its configuration,
// logs and served files in a temporary folder of its own, started as root in the foreground and
// stopped by process id (tests/peers/peer_process.h):
// - vsftpd (Debian's package): anonymous only, its protocol log in vsftpd.log;
// - pure-ftpd: the named user only (it takes anonymous logins to the "ftp" account's home,
//   outside any test's folder);
// - ProFTPD: anonymous and the named user.
// pure-ftpd and ProFTPD may not be installed beside vsftpd ("Conflicts: ftp-server"), so ./test
// unpacks their packages into the build tree (tollaven_unpack_ftp_servers in
// scripts/packages.sh), which TOLLAVEN_FTP_SERVERS_DIR names.
//
// Every server serves Root() at "/", to anonymous and to the named user alike, chooses its
// passive ports itself and accepts active (PORT) data connections to 127.0.0.1. The tests run
// as root in CI; elsewhere a server that cannot run is a missing peer (TOLLAVEN_MISSING_PEER).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/peers/peer_process.h"

#ifndef TOLLAVEN_FTP_SERVERS_DIR
#define TOLLAVEN_FTP_SERVERS_DIR ""
#endif

namespace tollaven::testing {

enum class EFtpPeer { kVsftpd, kPureFtpd, kProftpd };

class CFtpServerPeer {
public:
    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "Secret1";

    explicit CFtpServerPeer(EFtpPeer kind) : m_kind(kind) {}
    CFtpServerPeer(const CFtpServerPeer&) = delete;
    CFtpServerPeer& operator=(const CFtpServerPeer&) = delete;

    static std::string FindProgram(EFtpPeer kind) {
        const std::string unpacked = std::string(TOLLAVEN_FTP_SERVERS_DIR) + "/root/usr/sbin/";
        switch (kind) {
        case EFtpPeer::kVsftpd:
            return FindPeerProgram({"/usr/sbin/vsftpd"});
        case EFtpPeer::kPureFtpd:
            return FindPeerProgram({(unpacked + "pure-ftpd").c_str()});
        case EFtpPeer::kProftpd:
            return FindPeerProgram({(unpacked + "proftpd").c_str()});
        }
        return {};
    }
    static const char* NameOf(EFtpPeer kind) {
        switch (kind) {
        case EFtpPeer::kVsftpd:
            return "vsftpd";
        case EFtpPeer::kPureFtpd:
            return "pure-ftpd";
        case EFtpPeer::kProftpd:
            return "proftpd";
        }
        return "";
    }
    // Installed (or unpacked), and this process may start it: each needs root to change to the
    // accounts it serves as.
    bool IsInstalled() const { return !FindProgram(m_kind).empty() && ::geteuid() == 0; }
    const char* Name() const { return NameOf(m_kind); }

    // Starts the server. `idleSeconds`: the time after which vsftpd closes an idle control
    // connection with "421 Timeout." (0: its default of five minutes; the others keep theirs).
    bool Start(int idleSeconds = 0) {
        const std::string program = FindProgram(m_kind);
        if (program.empty())
            return Fail(std::string(Name()) + " is not installed");
        if (!m_process.MakeFolder(Name()))
            return Fail("no temporary folder");
        const std::string& d = m_process.Folder();
        // The servers read the folder under other accounts ("ftp", "nobody").
        ::chmod(d.c_str(), 0755);
        std::filesystem::create_directories(Root());
        std::filesystem::create_directories(d + "/empty");
        if (m_kind == EFtpPeer::kPureFtpd && !MakePureFtpdUser())
            return Fail("pure-pw could not make the user: " + Output());
        if (m_kind == EFtpPeer::kProftpd) {
            // ProFTPD refuses a password file that others may read.
            WriteText("ftpd.passwd", std::string(kUser) + ":" + kPasswordHash +
                                         ":65534:65534::" + Root() + ":/bin/false\n");
            ::chmod((d + "/ftpd.passwd").c_str(), 0600);
        }
        auto launch = [&](uint16_t port) {
            switch (m_kind) {
            case EFtpPeer::kVsftpd:
                WriteVsftpdConfig(port, idleSeconds);
                return m_process.Launch({program, d + "/vsftpd.conf"}, OutputFile(), port);
            case EFtpPeer::kPureFtpd:
                return m_process.Launch({program, "-l", "puredb:" + d + "/pureftpd.pdb", "-S",
                                         "127.0.0.1," + std::to_string(port), "-E", "-H", "-4"},
                                        OutputFile(), port);
            case EFtpPeer::kProftpd:
                WriteProftpdConfig(port);
                return m_process.Launch({program, "-n", "-c", d + "/proftpd.conf"}, OutputFile(),
                                        port);
            }
            return false;
        };
        // vsftpd says "could not bind listening IPv4 socket" where the others name the errno.
        auto report = [&] {
            const std::string text = Output();
            return text.find("could not bind") != std::string::npos ? "Address already in use"
                                                                    : text;
        };
        if (m_process.LaunchOnFreePort(m_port, launch, report))
            return true;
        return Fail(std::string(Name()) + " did not start: " + Output());
    }
    void Stop() { m_process.Stop(); }

    uint16_t Port() const { return m_port; }
    // The folder served at "/".
    std::string Root() const { return m_process.Folder() + "/root"; }
    // Writes a file below Root(), making its folders; readable by every account.
    void WriteFile(const std::string& relativePath, const std::string& content) const {
        const std::filesystem::path path = Root() + "/" + relativePath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        for (std::filesystem::path p = path; p.string().size() > Root().size(); p = p.parent_path())
            ::chmod(p.c_str(), p == path ? 0644 : 0755);
    }
    // "ftp://[login@]127.0.0.1:port" followed by the path.
    std::string Url(const std::string& path, const std::string& login = "") const {
        return "ftp://" + (login.empty() ? "" : login + "@") +
               "127.0.0.1:" + std::to_string(m_port) + path;
    }
    // "user:password" of the named user.
    static std::string NamedLogin() { return std::string(kUser) + ":" + kPassword; }
    // What the server wrote: its output, and vsftpd's protocol log or ProFTPD's system log.
    std::string Output() const {
        const std::string& d = m_process.Folder();
        return ReadPeerFile(OutputFile()) + ReadPeerFile(d + "/vsftpd.log") +
               ReadPeerFile(d + "/proftpd.log");
    }
    const std::string& GetError() const { return m_error; }

private:
    // kPassword as SHA-512 crypt. pure-pw would store it with Argon2 at a cost that takes seconds
    // a login on a busy machine; every server here checks this one quickly.
    static constexpr const char* kPasswordHash =
        "$6$tollavenftp$Lr9iVQx7Vm5GfYCH5qGoUZ9eZdwd22E779wKOYXMpI8SPKg/"
        "HvZim1Mr7bMhJWHcJlLzfNQDUkari4ucYqC6z/";

    bool Fail(const std::string& error) {
        m_error = error;
        return false;
    }
    std::string OutputFile() const { return m_process.Folder() + "/output.log"; }
    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(m_process.Folder() + "/" + name, std::ios::trunc) << text;
    }

    // The user as `pure-pw useradd` makes it (an "ftp" account's files, chrooted to Root()),
    // its hash then replaced with kPasswordHash, and the database made from that.
    bool MakePureFtpdUser() const {
        const std::string& d = m_process.Folder();
        const std::string tool = std::string(TOLLAVEN_FTP_SERVERS_DIR) + "/root/usr/bin/pure-pw";
        const std::string passwd = d + "/pureftpd.passwd";
        const std::string add = "printf '%s\\n%s\\n' '" + std::string(kPassword) + "' '" +
                                kPassword + "' | '" + tool + "' useradd " + kUser + " -u ftp -d '" +
                                Root() + "' -f '" + passwd + "' >>'" + OutputFile() + "' 2>&1";
        if (std::system(add.c_str()) != 0)
            return false;
        std::string line = ReadPeerFile(passwd);
        const size_t hashStart = line.find(':');
        const size_t hashEnd = line.find(':', hashStart + 1);
        if (hashStart == std::string::npos || hashEnd == std::string::npos)
            return false;
        line.replace(hashStart + 1, hashEnd - hashStart - 1, kPasswordHash);
        WriteText("pureftpd.passwd", line);
        const std::string make = "'" + tool + "' mkdb '" + d + "/pureftpd.pdb' -f '" + passwd +
                                 "' >>'" + OutputFile() + "' 2>&1";
        return std::system(make.c_str()) == 0;
    }

    void WriteVsftpdConfig(uint16_t port, int idleSeconds) const {
        const std::string& d = m_process.Folder();
        std::string c;
        auto line = [&c](const std::string& text) { c += text + "\n"; };
        line("listen=YES");
        line("listen_address=127.0.0.1");
        line("listen_port=" + std::to_string(port));
        line("background=NO");
        line("anonymous_enable=YES");
        line("local_enable=NO");
        line("write_enable=NO");
        line("anon_root=" + Root());
        line("no_anon_password=YES");
        // Text transfers turn LF into CRLF, as the other servers do.
        line("ascii_download_enable=YES");
        // An empty folder of our own to chroot its helper processes into.
        line("secure_chroot_dir=" + d + "/empty");
        line("seccomp_sandbox=NO");
        line("isolate=NO");
        line("isolate_network=NO");
        line("connect_from_port_20=NO");
        line("xferlog_enable=YES");
        line("log_ftp_protocol=YES");
        line("vsftpd_log_file=" + d + "/vsftpd.log");
        if (idleSeconds > 0)
            line("idle_session_timeout=" + std::to_string(idleSeconds));
        WriteText("vsftpd.conf", c);
    }

    void WriteProftpdConfig(uint16_t port) const {
        const std::string& d = m_process.Folder();
        std::string c;
        auto line = [&c](const std::string& text) { c += text + "\n"; };
        line("ServerName \"tollaven\"");
        line("ServerType standalone");
        line("Port " + std::to_string(port));
        line("DefaultAddress 127.0.0.1");
        line("SocketBindTight on");
        line("UseIPv6 off");
        line("UseReverseDNS off");
        line("User nobody");
        line("Group nogroup");
        line("UseFtpUsers off");
        line("RequireValidShell off");
        line("DelayTable none");
        line("WtmpLog off");
        line("TransferLog none");
        line("ScoreboardFile " + d + "/proftpd.scoreboard");
        line("PidFile " + d + "/proftpd.pid");
        line("SystemLog " + d + "/proftpd.log");
        line("ModulePath " + std::string(TOLLAVEN_FTP_SERVERS_DIR) + "/root/usr/lib/proftpd");
        line("AuthUserFile " + d + "/ftpd.passwd");
        line("AuthOrder mod_auth_file.c mod_auth_unix.c");
        // The named user sees its home, Root(), as "/".
        line("DefaultRoot ~");
        line("<Anonymous " + Root() + ">");
        line("  User nobody");
        line("  Group nogroup");
        line("  UserAlias anonymous nobody");
        line("  RequireValidShell off");
        line("</Anonymous>");
        WriteText("proftpd.conf", c);
    }

    EFtpPeer m_kind;
    CPeerProcess m_process;
    uint16_t m_port = 0;
    std::string m_error;
};

} // namespace tollaven::testing
