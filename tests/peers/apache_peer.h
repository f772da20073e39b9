#pragma once
// Apache with mod_auth_gssapi and gss-ntlmssp as the NTLM and Negotiate server of the
// integration tests. Start writes a configuration into a temporary folder of its own, with one
// page below "/auth/" that only a login of the user file opens, and starts Apache in the
// foreground on a free loopback port. gss-ntlmssp reads the logins ("DOMAIN:user:password"
// lines) from the file that NTLM_USER_FILE names in Apache's environment.
//
// Started as root, Apache serves as www-data, so the folder is opened to everyone for reading.
// A test that finds Apache or a module missing calls TOLLAVEN_MISSING_PEER (peer_process.h).

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/peers/peer_process.h"

namespace tollaven::testing {

class CApachePeer {
public:
    static constexpr const char* kModules = "/usr/lib/apache2/modules";
    // gss-ntlmssp makes itself known to GSSAPI here.
    static constexpr const char* kNtlmMechanism = "/etc/gss/mech.d/mech.ntlmssp.conf";

    // Apache, or "" when it is not installed.
    static std::string FindProgram() { return FindPeerProgram({"/usr/sbin/apache2"}); }
    // What is missing of Apache, mod_auth_gssapi and gss-ntlmssp, or "".
    static std::string FindMissing() {
        if (FindProgram().empty())
            return "apache2";
        if (::access((std::string(kModules) + "/mod_auth_gssapi.so").c_str(), R_OK) != 0)
            return "libapache2-mod-auth-gssapi";
        if (::access(kNtlmMechanism, R_OK) != 0)
            return "gss-ntlmssp";
        return {};
    }

    // `logins` holds the user file's lines. False, with GetError(), when Apache does not start.
    bool Start(const std::string& logins) {
        m_process.Stop();
        if (!FindMissing().empty())
            return Fail(FindMissing() + " is not installed");
        if (!m_process.MakeFolder("apache"))
            return Fail("no temporary folder");
        const std::string& folder = m_process.Folder();
        std::filesystem::create_directories(folder + "/www/auth");
        std::ofstream(folder + "/www/auth/index.html") << "signed in\n";
        std::ofstream(folder + "/users") << logins;
        auto launch = [&](uint16_t port) {
            WriteConfig(port);
            OpenFolderToServer();
            return m_process.Launch({FindProgram(), "-f", folder + "/httpd.conf", "-DFOREGROUND"},
                                    folder + "/apache.out", port,
                                    {"NTLM_USER_FILE=" + folder + "/users"});
        };
        auto report = [&] {
            return ReadPeerFile(folder + "/apache.out") + ReadPeerFile(folder + "/error.log");
        };
        if (m_process.LaunchOnFreePort(m_port, launch, report))
            return true;
        return Fail("Apache did not start: " + ReadPeerFile(folder + "/apache.out") +
                    ReadPeerFile(folder + "/error.log"));
    }

    uint16_t Port() const { return m_port; }
    std::string ErrorLog() const { return ReadPeerFile(m_process.Folder() + "/error.log"); }
    const std::string& GetError() const { return m_error; }

private:
    bool Fail(const std::string& error) {
        m_error = error;
        return false;
    }

    void WriteConfig(uint16_t port) const {
        const std::string& d = m_process.Folder();
        std::ofstream conf(d + "/httpd.conf", std::ios::trunc);
        conf << "ServerRoot \"" << d << "\"\n"
             << "ServerName 127.0.0.1\n"
             << "Listen 127.0.0.1:" << port << "\n"
             << "PidFile " << d << "/apache.pid\n"
             << "ErrorLog " << d << "/error.log\n"
             << "DefaultRuntimeDir " << d << "\n"
             << "LogLevel info\n";
        for (const char* module : {"mpm_event", "authn_core", "authz_core", "authz_user"})
            conf << "LoadModule " << module << "_module " << kModules << "/mod_" << module
                 << ".so\n";
        conf << "LoadModule auth_gssapi_module " << kModules << "/mod_auth_gssapi.so\n";
        if (::geteuid() == 0)
            conf << "User www-data\nGroup www-data\n";
        conf << "DocumentRoot \"" << d << "/www\"\n"
             << "KeepAlive On\n"
             << "<Location /auth/>\n"
             << "    AuthType GSSAPI\n"
             << "    AuthName \"Tollaven\"\n"
             << "    GssapiAllowedMech ntlmssp\n"
             << "    GssapiConnectionBound On\n"
             << "    Require valid-user\n"
             << "</Location>\n";
    }

    // The children read the pages and the user file after they changed to www-data.
    void OpenFolderToServer() const {
        using std::filesystem::perms;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(m_process.Folder())) {
            perms add = entry.is_directory() ? perms::others_read | perms::others_exec |
                                                   perms::group_read | perms::group_exec
                                             : perms::others_read | perms::group_read;
            std::filesystem::permissions(entry.path(), add, std::filesystem::perm_options::add);
        }
        std::filesystem::permissions(m_process.Folder(),
                                     perms::others_read | perms::others_exec | perms::group_read |
                                         perms::group_exec,
                                     std::filesystem::perm_options::add);
    }

    CPeerProcess m_process;
    std::string m_error;
    uint16_t m_port = 0;
};

} // namespace tollaven::testing
