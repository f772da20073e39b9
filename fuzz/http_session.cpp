// The HTTP session's own reading of answers. A loopback peer answers each request the session
// sends with the next answer of the input, so interim answers, keep-alive and several answers on
// one connection, Set-Cookie values, redirects to any Location, 206 ranges and every body
// framing meet the real session code, as a transfer task drives it.
//
// Input: one byte of options, then the answers, separated by "\r\n--next--\r\n". After the last
// answer the peer ends the connection; an answer that the session does not follow with a request
// within a moment ends it too, and the answers left go to the next connection.
// Options bits 0-1: GET from 0, GET from 1000, GET 100 bytes from 0, or HEAD; bit 2: a HEAD
// first on the same session (the resume path); bit 3: HTTP/1.0; bit 4: the GET is a POST with
// a form body, sent again with each request of a login; bit 5: a login in the address, so that
// 401 answers run the login loop with Basic, NTLM and Negotiate against the challenges of the
// input (a question to the user is answered by nobody, and cancelled).
// Invariants: the session ends on every input, never writes more than the length asked, sends
// request lines whose target holds no control byte, blank or byte above 0x7E, sends with each
// body a Content-Length of its size, and hands the cookie store values free of CR, LF and NUL.
#include "net/http/http_session.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/url/url_scheme.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/session_peer_support.h"
#include "net/http/http_session_services.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "tests/net/support/log_capture.h"
#include "tests/peers/scripted_server.h"

namespace {

using namespace tollaven;
using fuzzing::CCountingStream;
using fuzzing::Require;

// How long the peer waits for the session's next request before it ends the connection.
constexpr int kNextRequestWaitMs = 20;
// The body of a POST: form data, as a page's form sends it.
constexpr std::string_view kPostBody = "data:?name=value&other=%C3%A9";
// A head's announced body size, or -1 without a Content-Length line.
int64_t ContentLengthOf(std::string_view head) {
    const size_t at = head.find("\r\nContent-Length: ");
    if (at == std::string_view::npos)
        return -1;
    int64_t length = 0;
    for (size_t i = at + 18; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i)
        length = length * 10 + (head[i] - '0');
    return length;
}

bool HasControlByte(std::string_view text) {
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    }
    return false;
}

class CCheckingCookieStore : public ICookieStore {
public:
    std::string GetCookiesForUrl(const std::string&, const std::string&, bool) override {
        return "session=1";
    }
    void ParseSetCookie(const std::string& value, const std::string& host,
                        const CDateTime&) override {
        Require(!value.empty() && !HasControlByte(value));
        Require(host == "127.0.0.1");
    }
};

// A listening socket on loopback for the whole run, and one serving thread per input.
class CAnsweringPeer {
public:
    CAnsweringPeer() {
        m_listenFd = testing::ListenOnLoopback(16, m_port);
        ::fcntl(m_listenFd, F_SETFL, ::fcntl(m_listenFd, F_GETFL) | O_NONBLOCK);
    }

    uint16_t GetPort() const { return m_port; }

    void Start(std::deque<std::string> answers) {
        m_answers = std::move(answers);
        m_requests.clear();
        m_thread.Start([this] { Serve(); });
    }
    // Ends the serving thread; connections it never took are dropped.
    const std::vector<std::string>& Stop() {
        m_thread.Stop({m_listenFd});
        return m_requests;
    }

private:
    // Waits for `fd` to be readable: false on a stop or when the time ran out.
    bool WaitReadable(int fd, int timeoutMs) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_thread.GetStopFd(), POLLIN, 0}};
        return ::poll(fds, 2, timeoutMs) > 0 && fds[1].revents == 0 && fds[0].revents != 0;
    }

    void Serve() {
        while (WaitReadable(m_listenFd, -1)) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ServeConnection(fd);
            ::close(fd);
        }
    }

    // Answers requests while there are answers and the session keeps asking, then ends the
    // sending side and reads until the session closes.
    void ServeConnection(int fd) {
        std::string pending;
        bool first = true;
        while (!m_answers.empty() && ReadRequest(fd, pending, first ? -1 : kNextRequestWaitMs)) {
            first = false;
            const std::string& answer = m_answers.front();
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t count =
                    ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (count <= 0)
                    break;
                sent += static_cast<size_t>(count);
            }
            m_answers.pop_front();
        }
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        while (WaitReadable(fd, -1) && ::recv(fd, buffer, sizeof(buffer), 0) > 0) {
        }
    }

    // Reads up to the blank line of the next request head; false when none came in time.
    bool ReadRequest(int fd, std::string& pending, int timeoutMs) {
        size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
            if (!WaitReadable(fd, timeoutMs))
                return false;
            char buffer[4096];
            const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
            if (count <= 0)
                return false;
            pending.append(buffer, static_cast<size_t>(count));
        }
        m_requests.push_back(pending.substr(0, end));
        pending.erase(0, end + 4);
        // A body behind the head is read too: its bytes are no part of the next request. The
        // session sends it or closes the connection.
        const int64_t body = ContentLengthOf(m_requests.back());
        while (body > 0 && static_cast<int64_t>(pending.size()) < body) {
            if (!WaitReadable(fd, -1))
                break;
            char buffer[4096];
            const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
            if (count <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(count));
        }
        if (body > 0)
            pending.erase(0, std::min(static_cast<size_t>(body), pending.size()));
        return true;
    }

    int m_listenFd = -1;
    uint16_t m_port = 0;
    fuzzing::CPeerThread m_thread;
    std::deque<std::string> m_answers;   // the serving thread's while it runs
    std::vector<std::string> m_requests; // the serving thread's while it runs
};

// "GET /path HTTP/1.1": a method, one blank, a target of visible characters, one blank and
// the version.
void CheckRequestLine(std::string_view head) {
    const std::string_view line = head.substr(0, head.find("\r\n"));
    const size_t blank = line.find(' ');
    Require(blank != std::string_view::npos);
    const size_t second = line.find(' ', blank + 1);
    Require(second != std::string_view::npos);
    Require(line.substr(second + 1).starts_with("HTTP/1."));
    for (char c : line.substr(blank + 1, second - blank - 1)) {
        const auto byte = static_cast<unsigned char>(c);
        Require(byte > 0x20 && byte < 0x7F);
    }
    // A POST announces the size of the body it sends.
    if (line.starts_with("POST "))
        Require(ContentLengthOf(head) == static_cast<int64_t>(kPostBody.size() - 6));
}

CAnsweringPeer& Peer() {
    static CAnsweringPeer* peer = [] {
        fuzzing::PrepareSessionSettings();
        static CCheckingCookieStore cookies;
        SetSessionCookieStore(&cookies);
        return new CAnsweringPeer();
    }();
    return *peer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    CAnsweringPeer& peer = Peer();
    const uint8_t options = data[0];
    const std::vector<std::string> parts =
        fuzzing::SplitAnswers(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    std::deque<std::string> answers(parts.begin(), parts.end());
    GetSettingsStore()->SetInt(kSettingHttpVersion, (options & 8) != 0 ? 0 : 1);

    const std::string login = (options & 32) != 0 ? "user:secret@" : "";
    const std::string url =
        "http://" + login + "127.0.0.1:" + std::to_string(peer.GetPort()) + "/dir/file.txt";
    peer.Start(std::move(answers));
    {
        std::unique_ptr<CHttpSession, fuzzing::SRelease> session(new CHttpSession(kSchemeHttp));
        testing::CLogCapture log;
        if ((options & 4) != 0) {
            CRemoteResource head;
            Require(head.SetUrl(url));
            session->QueryRemoteInfo(head, log);
        }
        CRemoteResource request;
        Require(request.SetUrl(url));
        if ((options & 16) != 0)
            request.SetBlob(kPropPostData, kPostBody.data(),
                            static_cast<int32_t>(kPostBody.size()));
        const int mode = options & 3;
        if (mode == 3) {
            session->QueryRemoteInfo(request, log);
        } else {
            const int64_t offset = mode == 1 ? 1000 : 0;
            const int64_t length = mode == 2 ? 100 : -1;
            CCountingStream output;
            session->Download(request, output, offset, length, log, nullptr);
            if (length >= 0)
                Require(output.written <= length);
        }
    }
    for (const std::string& head : peer.Stop())
        CheckRequestLine(head);
    return 0;
}
