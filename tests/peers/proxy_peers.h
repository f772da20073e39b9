#pragma once
// Real proxies for the integration tests, each on a free loopback port with its configuration in
// a temporary folder of its own, started in the foreground and stopped by process id:
// - squid: HTTP proxy and CONNECT (without the usual refusal of CONNECT to ports other than
//   443); as root it drops to the "proxy" account, which therefore owns its folder;
// - tinyproxy: HTTP proxy and CONNECT to any port;
// - dante (danted): SOCKS4 and SOCKS5 without a login; connections to `blockedPort` are refused
//   by a "socks block" rule;
// - microsocks: SOCKS5 with a user name and password.
// Every one of them accepts clients from 127.0.0.1 only.
//
// A test that finds a proxy missing calls TOLLAVEN_MISSING_PEER (tests/peers/peer_process.h).

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/peers/peer_process.h"

namespace tollaven::testing {

enum class EProxyPeer { kSquid, kTinyproxy, kDante, kMicrosocks };

class CProxyPeer {
public:
    explicit CProxyPeer(EProxyPeer kind) : m_kind(kind) {}

    static std::string FindProgram(EProxyPeer kind) {
        switch (kind) {
        case EProxyPeer::kSquid:
            return CPeerProcess::FindProgram({"/usr/sbin/squid", "/usr/local/sbin/squid"});
        case EProxyPeer::kTinyproxy:
            return CPeerProcess::FindProgram({"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy"});
        case EProxyPeer::kDante:
            return CPeerProcess::FindProgram({"/usr/sbin/danted", "/usr/local/sbin/danted"});
        case EProxyPeer::kMicrosocks:
            return CPeerProcess::FindProgram({"/usr/bin/microsocks", "/usr/local/bin/microsocks"});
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
            return m_process.Fail(std::string(Name()) + " is not installed");
        if (m_process.Folder().empty() && !m_process.MakeFolder(Name()))
            return false;
        const std::string& d = m_process.Folder();
        switch (m_kind) {
        case EProxyPeer::kSquid:
            GiveToAccount(d, "proxy");
            return m_process.Start(
                [&] {
                    return std::vector<std::string>{program, "-N", "-f", d + "/squid.conf"};
                },
                [&] { WriteSquidConfig(); });
        case EProxyPeer::kTinyproxy:
            return m_process.Start(
                [&] {
                    return std::vector<std::string>{program, "-d", "-c", d + "/tinyproxy.conf"};
                },
                [&] { WriteTinyproxyConfig(); });
        case EProxyPeer::kDante:
            return m_process.Start(
                [&] {
                    return std::vector<std::string>{program, "-f", d + "/danted.conf", "-p",
                                                    d + "/danted.pid"};
                },
                [&] { WriteDanteConfig(blockedPort); });
        case EProxyPeer::kMicrosocks:
            return m_process.Start(
                [&] {
                    std::vector<std::string> args = {program, "-i", "127.0.0.1", "-p",
                                                     std::to_string(m_process.Port())};
                    if (!user.empty())
                        args.insert(args.end(), {"-u", user, "-P", password});
                    return args;
                },
                [] {});
        }
        return false;
    }
    void Stop() { m_process.Stop(); }

    uint16_t Port() const { return m_process.Port(); }
    // "scheme://[login@]127.0.0.1:port".
    std::string Url(const std::string& scheme, const std::string& login = "") const {
        return scheme + "://" + (login.empty() ? "" : login + "@") +
               "127.0.0.1:" + std::to_string(Port());
    }
    const std::string& GetError() const { return m_process.GetError(); }

private:
    // Root runs the server as `account`, which must be able to write its logs there.
    static void GiveToAccount(const std::string& folder, const char* account) {
        const passwd* entry = ::getpwnam(account);
        if (::geteuid() == 0 && entry != nullptr) {
            [[maybe_unused]] int ignored = ::chown(folder.c_str(), entry->pw_uid, entry->pw_gid);
        }
    }

    void WriteSquidConfig() const {
        const std::string& d = m_process.Folder();
        m_process.WriteText("squid.conf", "http_port 127.0.0.1:" + std::to_string(Port()) + "\n" +
                                              "pid_filename " + d + "/squid.pid\n" + "cache_log " +
                                              d + "/cache.log\n" + "access_log " + d +
                                              "/access.log\n" +
                                              "cache_store_log none\n"
                                              "coredump_dir " +
                                              d +
                                              "\n"
                                              "cache deny all\n"
                                              "cache_mem 8 MB\n"
                                              "pinger_enable off\n"
                                              "shutdown_lifetime 1 seconds\n"
                                              "http_access allow localhost\n"
                                              "http_access deny all\n");
    }
    void WriteTinyproxyConfig() const {
        m_process.WriteText("tinyproxy.conf", "Port " + std::to_string(Port()) +
                                                  "\n"
                                                  "Listen 127.0.0.1\n"
                                                  "Timeout 60\n"
                                                  "MaxClients 32\n"
                                                  "LogLevel Info\n"
                                                  "Allow 127.0.0.1\n");
    }
    void WriteDanteConfig(uint16_t blockedPort) const {
        std::string config = "logoutput: " + m_process.Folder() + "/danted.log\n" +
                             "internal: 127.0.0.1 port = " + std::to_string(Port()) +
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
        m_process.WriteText("danted.conf", config);
    }

    EProxyPeer m_kind;
    CPeerProcess m_process;
};

} // namespace tollaven::testing
