#pragma once
// The FTP client of the transfer engine: one session per server, proxy and login, made by the
// session pool and driven by a transfer task through the protocol-session base.
//
// It keeps a logged-in control connection between transfers and remembers the transfer type and
// the restart marker it set there, so that consecutive transfers send "TYPE I" and "REST 0" once.
// Logins may be anonymous, given in the address, stored, asked of the user or answered from a
// one-time-password challenge. Files are retrieved (from an offset with REST) and folders listed
// over a data connection that the session opens to the server (PASV, with the transfer command
// sent before or after the connect) or that the server opens to the session's own listener
// (PORT). Control and data connections go through SOCKS4, SOCKS5 and CONNECT proxies alike.
//
// The session works on its task's worker thread. Close and Abort may come from any thread: they
// set the stop flag and close every connection, the listener included, so that a wait for a
// reply, for data or for the server's data connection ends at once.

#include <cstdint>
#include <string>

#include "core/files/byte_buffer.h"
#include "net/session/protocol_session.h"
#include "net/socket/connection.h"

namespace tollaven {

// The result for a reply code when `expectedClass` was wanted: 0 for that class, 1015 for class
// 4, 1016 for class 5, 1017 for any other.
int32_t MapReplyClass(int32_t code, int32_t expectedClass);

class CFtpSession : public CProtocolSession {
public:
    static constexpr int32_t kReplyGrowthStep = 256;
    static constexpr int32_t kReplyReceiveSize = 256;
    // Data is received in blocks of this size straight into the output; a known length shrinks
    // the last one. The HTTP session's 1 MiB: beside 64 KiB blocks in the same runs it moved a
    // 1 GiB file from vsftpd on loopback faster and with less system time.
    static constexpr int32_t kBodyBlockSize = 1 << 20;
    // The smallest block of a retrieval read to the end of its data connection, whatever SIZE
    // said: a file that grew since comes in blocks worth a receive.
    static constexpr int32_t kMinBodyBlockSize = 64 * 1024;
    // Logins tried: the first with the given or stored password, then one per answer of the user.
    static constexpr int kMaxLoginRetries = 10;

    // `scheme` is the EUrlScheme of the requests served (3, ftp).
    explicit CFtpSession(int32_t scheme);

    void Close() override;
    void Abort() override;
    // Reuses the logged-in connection while it is alive, else connects and logs in: 0, 1 when
    // stopped, 100 for an ftp:// proxy (no way to name the target to it), 1006, 1015 to 1018,
    // or a socket error.
    int32_t Connect(CRemoteResource& request, ILog* log) override;
    // Lists a folder (604 is 9) or retrieves a file from `offset`, asking for the remote facts
    // first when the type is not known.
    int32_t Download(CRemoteResource& request, IByteStream& output, int64_t offset, int64_t length,
                     ILog* log, ITransferProgress* progress) override;
    int32_t Upload(CRemoteResource& request, IByteStream& input, ILog* log,
                   ITransferProgress* progress) override;
    // CWD, else SIZE and MDTM: 602, 603, 604, 605 and 610 of the request; 1001 when neither a
    // folder nor a file answers.
    int32_t QueryRemoteInfo(CRemoteResource& request, ILog* log) override;
    bool CheckAlive() override;

    // One command and its reply. The command may not hold CR, LF or NUL inside (102, message
    // 8). A "TYPE" or "REST 0" whose state is known is answered without the wire. The reply's
    // class is not judged.
    int32_t SendCommand(const std::string& command, ILog* log, std::string* text, int32_t* code);
    // SendCommand, then the class judged: 0 for `expectedClass`, 1015 for 4, 1016 for 5, else
    // 1017.
    int32_t SendCommandExpect(const std::string& command, ILog* log, std::string* text,
                              int32_t* code, int32_t expectedClass);
    // Whether the idle control connection can still carry a command; bytes that nobody asked
    // for (an idle time-out notice) make it unusable.
    bool CheckConnection(bool check, ILog* log);

    // -1 unknown, 0 "TYPE A" in force, 1 "TYPE I" in force.
    int32_t GetTypeState() const { return m_typeState; }
    // -1 unknown, 0 the server's restart marker is known to be 0.
    int32_t GetRestartState() const { return m_restartState; }

protected:
    ~CFtpSession() override;

private:
    // The control exchange.
    int32_t SendCommandLine(const std::string& command, ILog* log);
    int32_t ReadReply(ILog* log, std::string* text, int32_t* code);
    bool IsCommandRedundant(const std::string& command, int32_t& code) const;
    void UpdateCommandState(const std::string& command, int32_t code);
    // Closes every connection and clears the connected flag.
    void DropConnection();
    void ApplyTimeouts();
    std::string ProxyPasswordFor(const std::string& proxy) const;

    // The login.
    int32_t Login(CRemoteResource& request, ILog* log);
    int32_t SendUserPass(const std::string& user, const std::string& password, ILog* log);

    // Transfers.
    // Lists the folder, at most `length` bytes of it (-1: all).
    int32_t List(CRemoteResource& request, IByteStream& output, int64_t length, ILog* log,
                 ITransferProgress* progress);
    int32_t Retrieve(CRemoteResource& request, IByteStream& output, int64_t offset, int64_t length,
                     ILog* log, ITransferProgress* progress);
    // Opens the data connection of "FTP/Data Connection Type" and has the server accept the
    // transfer command, restarted at `offset` (-1 for no REST at all).
    int32_t OpenDataConnection(const std::string& command, int64_t offset, ILog* log);
    // PASV, with the command sent before the connect (`commandFirst`) or after it.
    int32_t OpenPassive(const std::string& command, int64_t offset, bool commandFirst, ILog* log);
    // PORT to the session's own listener, which takes the server's connection.
    int32_t OpenActive(const std::string& command, int64_t offset, ILog* log);
    // "REST n" when the marker must change; 1020 when the server refuses an offset above 0.
    int32_t SendRestartIfNeeded(int64_t offset, ILog* log);
    // The preliminary reply to the transfer command restarted at `offset`: 0 for class 1.
    int32_t ReadTransferStart(int64_t offset, ILog* log);
    // Reads the data connection to its end, or only up to `expected` bytes with
    // `stopAtExpected`; fewer than `expected` (when not -1) is a transfer cut short.
    int32_t ReceiveBody(IByteStream& output, int64_t expected, bool stopAtExpected, ILog* log,
                        bool listing, ITransferProgress* progress);
    // Reads the reply after the data, which keeps the control connection in step. A failed body
    // keeps its result; else the reply is judged: 0 for class 2, 1015, 1016 or 1017 otherwise.
    // A reply that does not come after the whole known length (`wholeLength`) arrived costs the
    // kept connection only.
    int32_t FinishTransfer(int32_t bodyResult, bool wholeLength, ILog* log);
    // Closes the data connection after a failed connect or accept on `connection`: 1 when
    // stopped, else that connection's last error.
    int32_t DataFailure(CConnection& connection);

    CConnection m_control;
    CConnection m_data;
    // The listener of an active data connection; a member so that Close ends its accept.
    CConnection m_listener;
    // Control bytes received and not yet taken as a reply; only the session's thread touches it.
    CByteBuffer m_reply;
    int32_t m_typeState = -1;
    int32_t m_restartState = -1;
    // The address the control connection reached: a passive data connection goes there.
    uint32_t m_controlPeer = 0;
    // The host named in the request; through a proxy, data connections go there as well.
    std::string m_targetHost;
    // The bytes the last ReceiveBody took.
    int64_t m_received = 0;
};

} // namespace tollaven
