#pragma once
// The HTTP client of the transfer engine: one session per server connection, made by the
// session pool and driven by a transfer task through the protocol-session base.
//
// It connects (directly or through its proxy) or reuses the connection it kept, sends a
// request head, reads the answer's head, follows redirects within the same server, hands a 401
// to the authentication, writes the body (plain, ranged or chunked) into the caller's stream
// and the answer's facts into the request. Bytes received beyond a head stay in the receive
// buffer for the body reader, so nothing is read twice or lost between head and body.
//
// The session works on its task's worker thread. Close and Abort may come from any thread: they
// set the stop flag and close the socket, and the running receive or send then fails and the
// operation returns 1. Nothing here encrypts: "https://" gets no session.

#include <atomic>
#include <cstdint>
#include <string>

#include "core/files/byte_buffer.h"
#include "net/http/http_head_fields.h"
#include "net/http/http_request_head.h"
#include "net/http/settings_copy.h"
#include "net/session/protocol_session.h"
#include "net/socket/connection.h"

namespace tollaven {

class CFileStream;
class CHttpBodyReader;
class IHttpAuthState;
struct SResponseBodyFacts;

class CHttpSession : public CProtocolSession {
public:
    // The growth step of the receive buffer.
    static constexpr int32_t kReceiveGrowthStep = 256;
    // Heads are read in receives of this size; bodies in blocks of up to kBodyBlockSize. A
    // receive this large takes a small file's whole answer, head and body, at once, and the
    // body then needs no receive of its own.
    static constexpr int32_t kHeadBlockSize = 64 * 1024;
    // A large block keeps a fast link at one receive and one write per MiB, the cost of a bare
    // copy loop; the block is only as large as a known body needs and lives for one body.
    static constexpr int32_t kBodyBlockSize = 1 << 20;
    // An unwanted body (an error page, a redirect's text) is read into memory so the
    // connection can carry the next request; beyond this size the connection is given up.
    static constexpr int32_t kMaxDrainedBody = 1024 * 1024;
    // Redirects followed in one request; the next one ends it with kResultTooManyRedirects.
    static constexpr int kMaxRedirects = 9;

    // `scheme` 1 for http, 3 for ftp through an HTTP proxy. A new session holds one reference.
    explicit CHttpSession(int32_t scheme);

    // Both set the stop flag, close the connection and cancel a pending login question.
    void Close() override;
    void Abort() override;
    // Reuses the kept connection when it is still good, else connects anew: 0, 1 when stopped,
    // or the connection's last error.
    int32_t Connect(CRemoteResource& request, ILog* log) override;
    // GET (POST when the request carries property 100) from `offset`; `length` -1 for all.
    // Writes the body into `output` and the answer's facts into the request (50, 600 to 610).
    // 0, 1 when stopped, 1001 (404), 1003 (401), 1011 / 1012 / 1013 (other statuses), 1006 (the
    // server closed early), 1009 (a reply that is not HTTP), 1010 (too many redirects), 1014
    // (a redirect to another server, property 101 the location), 1020 (the server did not
    // resume at `offset`), 109 (the stream refused bytes), or a socket error.
    int32_t Download(CRemoteResource& request, IByteStream& output, int64_t offset, int64_t length,
                     ILog* log, ITransferProgress* progress) override;
    // Uploading is not offered over HTTP: 100 (1 when stopped).
    int32_t Upload(CRemoteResource& request, IByteStream& input, ILog* log,
                   ITransferProgress* progress) override;
    // HEAD: the answer's facts into the request, no body. Results as Download.
    int32_t QueryRemoteInfo(CRemoteResource& request, ILog* log) override;
    // Whether the kept connection can carry a request; writes no log.
    bool CheckAlive() override;

    // Keeps the connection for the next request, or (false) gives it up and closes it.
    void KeepConnection(bool keep);
    // Which login methods the settings switch on, read as the store gives them.
    struct SLoginSwitches {
        bool basic = false;
        bool ntlm = false;
        bool negotiate = false;
    };
    // From the session's copy of the settings, brought up to date first.
    const SLoginSwitches& ReadLoginSwitches() { return ReadSettings().login; }
    // Sends bytes of a request body with "Sending data: %d bytes." and, with a preview limit of
    // 1 or more, that many bytes of them at the sent level. 0 or the socket error.
    int32_t SendData(const void* bytes, int32_t count, ILog* log, int32_t previewLimit);

protected:
    ~CHttpSession() override;

private:
    // The settings a request reads, derived from the settings copy once for every time it is
    // taken.
    struct SRequestSettings {
        SHttpHeadSettings head;
        SLoginSwitches login;
        bool logDetails = false;
        int32_t timeoutSeconds = 0;
    };
    const SRequestSettings& ReadSettings();

    // Connecting and the kept connection.
    bool ProbeConnection(bool check, ILog* log);
    bool ConnectToServer(const std::string& host, int port, ILog* log);
    bool IsThroughProxy() const;
    void ReadTimeoutSetting();
    void ApplyTimeout();
    void BeginTraffic();
    void EndTraffic();

    // The exchange.
    int32_t RequestLoop(CRemoteResource& request, const std::string& method, int64_t offset,
                        int64_t length, CByteBuffer& head, int32_t& status, bool connect, ILog* log,
                        const std::string* body);
    int32_t SendOneRequest(CRemoteResource& request, const std::string& method, int64_t offset,
                           int64_t rangeEnd, CByteBuffer& head, int32_t& status, ILog* log,
                           const std::string* body, const IHttpAuthState* auth);
    int32_t SendRequest(const std::string& head, const std::string& logHead, ILog* log);
    bool IsStaleConnectionFailure(int32_t result, const std::string& method) const;
    int32_t ReadResponse(CRemoteResource& request, CByteBuffer& head, int32_t& status,
                         bool skipInterim, ILog* log);
    int32_t ReadResponseHead(CByteBuffer& head, ILog* log);
    bool IsMoreComing();
    int32_t FollowRedirect(CRemoteResource& request, const std::string& location, ILog* log);
    // The field index of `head`: the one ReadResponse made when `head` is the answer it read.
    const CHeadFields& IndexReply(const CByteBuffer& head);
    void EvaluateKeepAlive(const CByteBuffer& head, ILog* log);
    void PrepareCookieHeader(CRemoteResource& request);
    void StoreSetCookie(CRemoteResource& request, const CHeadFields& fields);
    int32_t MapFinalStatus(int32_t status, ILog* log);

    // Bodies.
    int32_t ReceiveDownloadBody(const CHeadFields& fields, int32_t status, int32_t evaluation,
                                const SResponseBodyFacts& facts, IByteStream& output,
                                int64_t offset, int64_t length, ILog* log,
                                ITransferProgress* progress);
    // Reads the body that `reader` frames: the bytes already received, then the connection's.
    // `endsAtLength`: a plain body whose length is its announced end, so that the connection
    // is at the end of the answer afterwards.
    int32_t ReadHTTPRawBody(CHttpBodyReader& reader, bool endsAtLength, IByteStream& output,
                            ILog* log, ITransferProgress* progress);
    int32_t ConsumeBody(CHttpBodyReader& reader, const uint8_t* data, int32_t size,
                        IByteStream& output, ILog* log, ITransferProgress* progress, int32_t& used);
    int32_t ReceiveBodyBlocks(CHttpBodyReader& reader, IByteStream& output, ILog* log,
                              ITransferProgress* progress, bool& surplus);
    void LogBodyEnded(const CHttpBodyReader& reader, int32_t error, ILog* log);
    // Reads an unwanted body so that the connection can carry the next request; `bodiless`
    // for an answer that never has one (to HEAD, 1xx, 204, 304), whatever its head says.
    int32_t DrainResponseBody(const CByteBuffer& head, bool bodiless, ILog* log, bool logDetails);
    void EndAnswerWithoutBody();
    int32_t SendPostRequest(CRemoteResource& request, CByteBuffer& head, ILog* log,
                            const std::string* body, const IHttpAuthState* auth, int32_t& status);
    int32_t SendPostFile(CFileStream& file, const std::string& path, int64_t size, ILog* log);
    int32_t ReadEarlyAnswer(CRemoteResource& request, CByteBuffer& head, int32_t& status,
                            ILog* log);

    CConnection m_connection;
    // Bytes received that no reader has taken yet; only the session's thread touches it.
    CByteBuffer m_received;
    // The field lines of the answer head read last, found once for every reader of that head
    // (cookies, keep-alive, redirect, the resource's facts, the body's framing); only the
    // session's thread touches it.
    CHeadFields m_replyFields;
    // Whether the open connection has carried an answer (so the server may have closed it
    // while it was idle), and whether any byte of the answer now awaited has come. Only the
    // session's thread touches them.
    bool m_connectionAnswered = false;
    bool m_answerBegun = false;
    // Whether the kept connection was probed at m_probedAt (milliseconds since start) and has
    // carried nothing since; a Close from any thread clears it. Only the session's thread
    // touches m_probedAt.
    std::atomic<bool> m_probedIdle{false};
    // The settings that requests are built from, what was read of them and at which copy, and
    // the text of the request head, whose room each request reuses; only the session's thread
    // touches them.
    CSettingsCopy m_settings;
    SRequestSettings m_requestSettings;
    uint32_t m_requestSettingsCopy = 0;
    std::string m_requestHead;
    // "Connections/Connection Timeout" in milliseconds as Connect last read it.
    std::atomic<int32_t> m_timeoutMs;
    int64_t m_probedAt = 0;
};

// Writes the bytes of `buffer` up to its first zero byte as one entry at the received level.
void LogReceivedBytes(const CByteBuffer& buffer, ILog* log);

} // namespace tollaven
