#pragma once
// Real proxies for the integration tests, each on a free loopback port with its configuration in
// a temporary folder of its own, started in the foreground and stopped by process id
// (tests/peers/peer_process.h):
// - squid: HTTP proxy and CONNECT (without the usual refusal of CONNECT to ports other than
//   443); as root it drops to the "proxy" account, which therefore owns its folder;
// - tinyproxy: HTTP proxy and CONNECT to any port;
// - dante (danted): SOCKS4 and SOCKS5 without a login; connections to `blockedPort` are refused
//   by a "socks block" rule;
// - microsocks: SOCKS5 with a user name and password.
// Every one of them accepts clients from 127.0.0.1 only. Each tunnel carries FTP control and
// passive data connections as well, and squid, as an HTTP proxy, also fetches ftp:// addresses
// itself (tests/net/ftp/ftp_peer_test.cpp shows both with Python's FTP client).
//
// A test that finds a proxy missing calls TOLLAVEN_MISSING_PEER (tests/peers/peer_process.h).

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/peers/peer_process.h"

namespace tollaven::testing {

enum class EProxyPeer { kSquid, kTinyproxy, kDante, kMicrosocks };

// One row of a table of proxies: the proxy, the scheme of its address (which says how it is
// spoken to) and the login in the address ("" for none).
struct SProxyCase {
    EProxyPeer peer;
    const char* scheme;
    const char* login;
};

class CProxyPeer {
public:
    explicit CProxyPeer(EProxyPeer kind) : m_kind(kind) {}

    static std::string FindProgram(EProxyPeer kind) {
        switch (kind) {
        case EProxyPeer::kSquid:
            return FindPeerProgram({"/usr/sbin/squid", "/usr/local/sbin/squid"});
        case EProxyPeer::kTinyproxy:
            return FindPeerProgram({"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy"});
        case EProxyPeer::kDante:
            return FindPeerProgram({"/usr/sbin/danted", "/usr/local/sbin/danted"});
        case EProxyPeer::kMicrosocks:
            return FindPeerProgram({"/usr/bin/microsocks", "/usr/local/bin/microsocks"});
        }
        return {};
    }
    static const char* NameOf(EProxyPeer kind) {
        switch (kind) {
        case EProxyPeer::kSquid:
            return "squid";
        case EProxyPeer::kTinyproxy:
            return "tinyproxy";
        case EProxyPeer::kDante:
            return "danted";
        case EProxyPeer::kMicrosocks:
            return "microsocks";
        }
        return "";
    }
    bool IsInstalled() const { return !FindProgram(m_kind).empty(); }
    const char* Name() const { return NameOf(m_kind); }

    // Starts the proxy. `user` and `password`: microsocks's login; `blockedPort`: the target
    // port dante refuses (0 for none).
    bool Start(const std::string& user = "", const std::string& password = "",
               uint16_t blockedPort = 0) {
        const std::string program = FindProgram(m_kind);
        if (program.empty())
            return Fail(std::string(Name()) + " is not installed");
        if (!m_process.MakeFolder(Name()))
            return Fail("no temporary folder");
        const std::string& d = m_process.Folder();
        // squid (as root) and dante's children run under other accounts that write there.
        ::chmod(d.c_str(), 0755);
        if (m_kind == EProxyPeer::kSquid)
            GiveToAccount(d, "proxy");
        const std::string output = d + "/output.log";
        auto launch = [&](uint16_t port) {
            switch (m_kind) {
            case EProxyPeer::kSquid:
                WriteSquidConfig(port);
                return m_process.Launch({program, "-N", "-f", d + "/squid.conf"}, output, port);
            case EProxyPeer::kTinyproxy:
                WriteTinyproxyConfig(port);
                return m_process.Launch({program, "-d", "-c", d + "/tinyproxy.conf"}, output, port);
            case EProxyPeer::kDante:
                WriteDanteConfig(port, blockedPort);
                return m_process.Launch(
                    {program, "-f", d + "/danted.conf", "-p", d + "/danted.pid"}, output, port);
            case EProxyPeer::kMicrosocks: {
                std::vector<std::string> args = {program, "-i", "127.0.0.1", "-p",
                                                 std::to_string(port)};
                if (!user.empty())
                    args.insert(args.end(), {"-u", user, "-P", password});
                return m_process.Launch(args, output, port);
            }
            }
            return false;
        };
        // Each tells of a taken port in its own words; any of them is worth another port.
        auto report = [&] {
            const std::string text = ReadPeerFile(output) + ReadPeerFile(d + "/cache.log") +
                                     ReadPeerFile(d + "/danted.log");
            return text.find("in use") != std::string::npos ? "Address already in use" : text;
        };
        if (m_process.LaunchOnFreePort(m_port, launch, report))
            return true;
        return Fail(std::string(Name()) + " did not start: " + report());
    }
    void Stop() { m_process.Stop(); }

    uint16_t Port() const { return m_port; }
    // "scheme://[login@]127.0.0.1:port".
    std::string Url(const std::string& scheme, const std::string& login = "") const {
        return scheme + "://" + (login.empty() ? "" : login + "@") +
               "127.0.0.1:" + std::to_string(Port());
    }
    const std::string& GetError() const { return m_error; }

private:
    bool Fail(const std::string& error) {
        m_error = error;
        return false;
    }

    // Root runs the server as `account`, which must be able to write its logs there.
    static void GiveToAccount(const std::string& folder, const char* account) {
        const passwd* entry = ::getpwnam(account);
        if (::geteuid() == 0 && entry != nullptr) {
            [[maybe_unused]] int ignored = ::chown(folder.c_str(), entry->pw_uid, entry->pw_gid);
        }
    }

    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(m_process.Folder() + "/" + name, std::ios::trunc) << text;
    }
    // Without Debian's refusal of CONNECT to ports other than 443, and quick to stop.
    void WriteSquidConfig(uint16_t port) const {
        const std::string& d = m_process.Folder();
        std::string config = "http_port 127.0.0.1:" + std::to_string(port) + "\n";
        config += "pid_filename " + d + "/squid.pid\n";
        config += "cache_log " + d + "/cache.log\n";
        config += "access_log " + d + "/access.log\n";
        config += "coredump_dir " + d + "\n";
        config += "cache_store_log none\n"
                  "cache deny all\n"
                  "cache_mem 8 MB\n"
                  "pinger_enable off\n"
                  "shutdown_lifetime 1 seconds\n"
                  "http_access allow localhost\n"
                  "http_access deny all\n";
        WriteText("squid.conf", config);
    }
    void WriteTinyproxyConfig(uint16_t port) const {
        WriteText("tinyproxy.conf", "Port " + std::to_string(port) +
                                        "\n"
                                        "Listen 127.0.0.1\n"
                                        "Timeout 60\n"
                                        "MaxClients 32\n"
                                        "LogLevel Info\n"
                                        "Allow 127.0.0.1\n");
    }
    void WriteDanteConfig(uint16_t port, uint16_t blockedPort) const {
        std::string config = "logoutput: " + m_process.Folder() + "/danted.log\n" +
                             "internal: 127.0.0.1 port = " + std::to_string(port) +
                             "\n"
                             "external: 127.0.0.1\n"
                             "socksmethod: none\n"
                             "clientmethod: none\n"
                             "user.privileged: root\n"
                             "user.unprivileged: nobody\n"
                             "client pass { from: 127.0.0.1/32 to: 127.0.0.1/32 }\n";
        if (blockedPort != 0)
            config += "socks block { from: 127.0.0.1/32 to: 127.0.0.1/32 port = " +
                      std::to_string(blockedPort) + " }\n";
        config += "socks pass { from: 127.0.0.1/32 to: 127.0.0.1/32 }\n";
        WriteText("danted.conf", config);
    }

    EProxyPeer m_kind;
    CPeerProcess m_process;
    uint16_t m_port = 0;
    std::string m_error;
};

} // namespace tollaven::testing
