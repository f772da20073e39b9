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
// A test that finds nginx missing calls TOLLAVEN_MISSING_PEER (peer_process.h).

#include <fstream>
#include <string>

#include "tests/peers/peer_process.h"

namespace tollaven::testing {

class CNginxPeer {
public:
    static constexpr const char* kEchoModule = "/usr/lib/nginx/modules/ngx_http_echo_module.so";

    CNginxPeer() = default;
    CNginxPeer(const CNginxPeer&) = delete;
    CNginxPeer& operator=(const CNginxPeer&) = delete;

    // The nginx program, or "" when it is not installed.
    static std::string FindProgram() {
        return FindPeerProgram({"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"});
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
        if (!m_process.MakeFolder("nginx"))
            return Fail("no temporary folder");
        const std::string& folder = m_process.Folder();
        std::filesystem::create_directories(DocumentRoot());
        auto launch = [&](uint16_t port) {
            WriteConfig(serverConfig, httpConfig);
            return m_process.Launch({program, "-p", folder + "/", "-c", folder + "/nginx.conf",
                                     "-e", folder + "/error.log"},
                                    folder + "/nginx.out", port);
        };
        if (m_process.LaunchOnFreePort(m_port, launch, [this] { return ErrorLog(); }))
            return true;
        return Fail("nginx did not start: " + ErrorLog() + ReadPeerFile(folder + "/nginx.out"));
    }

    void Stop() { m_process.Stop(); }

    uint16_t Port() const { return m_port; }
    // Files put here are served from "/".
    std::string DocumentRoot() const { return m_process.Folder() + "/www"; }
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
    std::string ErrorLog() const { return ReadPeerFile(m_process.Folder() + "/error.log"); }
    const std::string& GetError() const { return m_error; }

private:
    bool Fail(const std::string& error) {
        m_error = error;
        return false;
    }

    void WriteConfig(const std::string& serverConfig, const std::string& httpConfig) const {
        const std::string& d = m_process.Folder();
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

    CPeerProcess m_process;
    std::string m_error;
    uint16_t m_port = 0;
};

} // namespace tollaven::testing
