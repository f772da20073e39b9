// The FTP session's own reading of replies. A loopback peer greets the session and answers each
// command line it sends with the next reply of the input, and serves the input's data on every
// data connection, so the greeting, the login (with one-time-password challenges), the remote
// facts (CWD, SIZE, MDTM), PASV and PORT, REST and the replies around a retrieval or a listing
// meet the real session code, as a transfer task drives it.
//
// Input: one byte of options, then sections separated by "\r\n--next--\r\n": the first is the
// data served on each data connection (then closed), the others are the replies in order. In a
// reply "$PASV" stands for the peer's data address ("127,0,0,1,p1,p2"). The reply to a transfer
// command (RETR, LIST, NLST) that starts with '1' is followed, once the data is served, by the
// next reply unasked, as a server reports the transfer's end; so is any reply the session waits
// for without a command (the script fell out of step) after a moment. After the last reply the
// peer ends the control connection; a new connection of the session gets the replies left.
// Options bits 0-1: PORT, PASV with the command first, PASV with the connect first, PASV;
// bits 2-3: retrieve from 0, from 1000, 100 bytes from 0, or the remote facts only; bit 4: the
// address is known to be a folder (a listing); bit 5: text mode; bit 6: a login in the address;
// bit 7: a second transfer on the same session (the kept connection and its cached state).
// Invariants: the session ends on every input, never writes more than the length asked, sends
// command lines that end in CRLF with no CR, LF or NUL inside, and names only the loopback
// address it connected from in PORT.
//
// A mutated reply may name any port in PASV, which the session then connects to on loopback:
// run fuzz_ftp_session in a network namespace of its own (unshare -n as root, or unshare -rn;
// then ip link set lo up), so that it never reaches a server of anybody else's.
#include "net/ftp/ftp_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/url/link_type.h"
#include "core/url/url_scheme.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/session_peer_support.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "tests/net/support/log_capture.h"
#include "tests/peers/scripted_server.h"

namespace {

using namespace tollaven;
using fuzzing::CCountingStream;
using fuzzing::Require;

constexpr std::string_view kPasvToken = "$PASV";
// How long the peer waits for a command before it sends the next reply unasked.
constexpr int kIdleReplyMs = 50;

void SendAll(int fd, std::string_view bytes, int flags) {
    while (!bytes.empty()) {
        const ssize_t count = ::send(fd, bytes.data(), bytes.size(), flags | MSG_NOSIGNAL);
        if (count <= 0)
            return;
        bytes.remove_prefix(static_cast<size_t>(count));
    }
}

bool IsTransferCommand(std::string_view line) {
    return line.starts_with("RETR ") || line == "LIST" || line.starts_with("LIST ") ||
           line.starts_with("NLST");
}

// "PORT h1,h2,h3,h4,p1,p2" of a command line: the port, or -1 unless it names 127.0.0.1.
int ParsePortCommand(std::string_view line) {
    int numbers[6] = {};
    size_t at = 5;
    for (int i = 0; i < 6; ++i) {
        int value = -1;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9' && value < 1000)
            value = (value < 0 ? 0 : value * 10) + (line[at++] - '0');
        if (value < 0 || value > 255 || (i < 5 && (at >= line.size() || line[at++] != ',')))
            return -1;
        numbers[i] = value;
    }
    if (at != line.size() || numbers[0] != 127 || numbers[1] != 0 || numbers[2] != 0 ||
        numbers[3] != 1)
        return -1;
    return numbers[4] * 256 + numbers[5];
}

// The control listener and the passive data listener on loopback for the whole run, and one
// serving thread per input.
class CFtpScriptPeer {
public:
    CFtpScriptPeer() {
        m_controlFd = testing::ListenOnLoopback(4, m_port);
        m_dataFd = testing::ListenOnLoopback(4, m_dataPort);
        for (int fd : {m_controlFd, m_dataFd})
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_pasv = "127,0,0,1," + std::to_string(m_dataPort / 256) + "," +
                 std::to_string(m_dataPort % 256);
    }

    uint16_t GetPort() const { return m_port; }

    void Start(std::string data, std::deque<std::string> replies) {
        m_data = std::move(data);
        m_replies = std::move(replies);
        m_commands.clear();
        m_thread.Start([this] { Serve(); });
    }
    // Ends the serving thread; connections it never took are dropped.
    const std::vector<std::string>& Stop() {
        m_thread.Stop({m_controlFd, m_dataFd});
        return m_commands;
    }

private:
    // The state of one control connection.
    struct SControl {
        int fd = -1;
        std::string pending;
        bool sendingEnded = false;
        int activePort = -1;          // from the last PORT
        bool transferStarted = false; // a transfer command had a preliminary reply
        bool dataServed = false;      // a data connection got the data since
    };

    void Serve() {
        for (;;) {
            pollfd fds[2] = {{m_controlFd, POLLIN, 0}, {m_thread.GetStopFd(), POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0 || fds[1].revents != 0)
                return;
            SControl control;
            control.fd = ::accept4(m_controlFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (control.fd < 0)
                continue;
            SendReply(control);
            const bool stopped = ServeControl(control);
            ::close(control.fd);
            if (stopped)
                return;
        }
    }

    // Answers until the session closes the connection: true when the run was stopped.
    bool ServeControl(SControl& control) {
        for (;;) {
            pollfd fds[3] = {
                {control.fd, POLLIN, 0}, {m_dataFd, POLLIN, 0}, {m_thread.GetStopFd(), POLLIN, 0}};
            const int ready = ::poll(fds, 3, m_replies.empty() ? -1 : kIdleReplyMs);
            if (ready < 0 || fds[2].revents != 0)
                return true;
            // A session that waits for a reply its command did not get (the script's replies
            // fell out of step with its commands) gets the next one unasked, at once rather than
            // after its time-out.
            if (ready == 0) {
                SendReply(control);
                continue;
            }
            if (fds[1].revents != 0) {
                const int fd = ::accept4(m_dataFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    ServeData(control, fd);
            }
            if (fds[0].revents != 0) {
                char buffer[4096];
                const ssize_t count = ::recv(control.fd, buffer, sizeof(buffer), 0);
                if (count <= 0)
                    return false;
                control.pending.append(buffer, static_cast<size_t>(count));
                for (size_t end; (end = control.pending.find('\n')) != std::string::npos;) {
                    AnswerCommand(control, control.pending.substr(0, end + 1));
                    control.pending.erase(0, end + 1);
                }
            }
            if (control.transferStarted && control.dataServed) {
                control.transferStarted = control.dataServed = false;
                SendReply(control);
            }
        }
    }

    void AnswerCommand(SControl& control, const std::string& wire) {
        m_commands.push_back(wire);
        const std::string_view line = std::string_view(wire).substr(0, wire.size() - 2);
        if (line.starts_with("PASV"))
            control.dataServed = false;
        if (line.starts_with("PORT ")) {
            control.activePort = ParsePortCommand(line);
            Require(control.activePort > 0);
        }
        const bool started = SendReply(control);
        if (!IsTransferCommand(line))
            return;
        control.transferStarted = started;
        if (control.activePort > 0) {
            const int fd = testing::ConnectRawClient(static_cast<uint16_t>(control.activePort));
            control.activePort = -1;
            if (fd >= 0)
                ServeData(control, fd);
        }
    }

    // Sends the next reply, or ends the sending side when none is left: true when the reply
    // sent is a preliminary one.
    bool SendReply(SControl& control) {
        if (m_replies.empty()) {
            if (!control.sendingEnded)
                ::shutdown(control.fd, SHUT_WR);
            control.sendingEnded = true;
            return false;
        }
        std::string reply = std::move(m_replies.front());
        m_replies.pop_front();
        for (size_t at; (at = reply.find(kPasvToken)) != std::string::npos;)
            reply.replace(at, kPasvToken.size(), m_pasv);
        SendAll(control.fd, reply, 0);
        return !reply.empty() && reply[0] == '1';
    }

    // What fits into the socket now goes; a session that does not read loses the rest.
    void ServeData(SControl& control, int fd) {
        SendAll(fd, m_data, MSG_DONTWAIT);
        ::close(fd);
        control.dataServed = true;
    }

    int m_controlFd = -1;
    int m_dataFd = -1;
    uint16_t m_port = 0;
    uint16_t m_dataPort = 0;
    std::string m_pasv;
    fuzzing::CPeerThread m_thread;
    std::string m_data;                  // the serving thread's while it runs
    std::deque<std::string> m_replies;   // the serving thread's while it runs
    std::vector<std::string> m_commands; // the serving thread's while it runs
};

// A command line ends in CRLF and holds no other CR, LF or NUL.
void CheckCommandLine(std::string_view wire) {
    Require(wire.size() >= 3 && wire.ends_with("\r\n"));
    for (char c : wire.substr(0, wire.size() - 2))
        Require(c != '\r' && c != '\n' && c != '\0');
}

CFtpScriptPeer& Peer() {
    static CFtpScriptPeer* peer = [] {
        fuzzing::PrepareSessionSettings();
        return new CFtpScriptPeer();
    }();
    return *peer;
}

void Transfer(CFtpSession& session, const std::string& url, uint8_t options) {
    testing::CLogCapture log;
    CRemoteResource request;
    Require(request.SetUrl(url));
    if ((options & 16) != 0)
        request.SetInt(kPropLinkType, kLinkTypeFtpList);
    if ((options & 32) != 0)
        request.SetInt(kPropTextMode, 1);
    // A transfer task connects (or keeps the connection) before each request.
    if (session.Connect(request, log) != 0)
        return;
    const int mode = (options >> 2) & 3;
    if (mode == 3) {
        session.QueryRemoteInfo(request, log);
        return;
    }
    const int64_t offset = mode == 1 ? 1000 : 0;
    const int64_t length = mode == 2 ? 100 : -1;
    CCountingStream output;
    session.Download(request, output, offset, length, log, nullptr);
    if (length >= 0)
        Require(output.written <= length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    CFtpScriptPeer& peer = Peer();
    const uint8_t options = data[0];
    std::vector<std::string> sections =
        fuzzing::SplitAnswers(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    std::deque<std::string> replies(sections.begin() + 1, sections.end());
    GetSettingsStore()->SetInt(kSettingFtpDataConnectionType, options & 3);

    const std::string login = (options & 64) != 0 ? "user:secret@" : "";
    const std::string url =
        "ftp://" + login + "127.0.0.1:" + std::to_string(peer.GetPort()) + "/dir/file.txt";
    peer.Start(std::move(sections.front()), std::move(replies));
    {
        std::unique_ptr<CFtpSession, fuzzing::SRelease> session(new CFtpSession(kSchemeFtp));
        Transfer(*session, url, options);
        if ((options & 128) != 0)
            Transfer(*session, url, options);
    }
    for (const std::string& command : peer.Stop())
        CheckCommandLine(command);
    return 0;
}
