#pragma once
// The base of the HTTP and FTP sessions. The session pool makes one per server, proxy and login,
// lends it to one transfer at a time and keeps it between transfers for reuse. The base holds
// what both protocols share: the reference count, the flags and clocks that the pool and the
// task read, the login and proxy texts, the download of a request into its local file (resuming
// at the file's length, with the local folder made first and a compressed body decoded
// afterwards), the local file's facts, the question to the user for a login, and the wait
// between retries.
//
// A session works on one worker thread at a time. The pool's thread and a task's stop reach it
// through the atomic flags and the lock-guarded texts; Close and Abort may come from any thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/files/file_stream.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {

class CLog;
class CRemoteResource;
struct SClosedFileFacts;
class IByteStream;
class IClockSource;
class ILog;
class ITrafficObserver;
class ITransferProgress;

// Results after which a connect or a transfer is worth trying again: the connection closed or
// timed out, or the network, the host or the server did not answer.
bool IsRetriedNetworkResult(int32_t result);

// Whether a proxy text means going direct: an empty text, or "no" in any letter case.
bool IsNoProxyText(std::string_view proxy);

class CProtocolSession {
public:
    CProtocolSession(const CProtocolSession&) = delete;
    CProtocolSession& operator=(const CProtocolSession&) = delete;

    // A new session holds one reference; the last Release deletes it.
    int32_t AddRef();
    int32_t Release();

    // Cancels a question the session waits for at the request broker. The derived sessions
    // also close their connections and set the stop flag, and call this.
    virtual void Close();
    virtual void Abort();

    // Connects and logs in for the request: a result code (0 connected, 1 stopped).
    virtual int32_t Connect(CRemoteResource& request, ILog* log) = 0;
    // Downloads the request into its local path, continuing a file that is there (Download
    // from the file's length), then decodes a gzip or deflate body. The progress object may be
    // null.
    virtual int32_t DownloadToFile(CRemoteResource& request, ILog* log,
                                   ITransferProgress* progress);
    // Writes the resource's bytes from `offset` (`length` -1: all that follows) into the
    // stream, and sets the response properties 600 (content type), 602 (size), 603 (modified
    // time) and 609 (content encoding) that it learns.
    virtual int32_t Download(CRemoteResource& request, IByteStream& output, int64_t offset,
                             int64_t length, ILog* log, ITransferProgress* progress) = 0;
    // Makes the folder of a local file path (both '/' and '\' count as separators): 0, 102 for
    // a path without a folder part, 108 when the folder cannot be made.
    virtual int32_t CreateLocalDir(const std::string& path, ILog* log);
    virtual int32_t Upload(CRemoteResource& request, IByteStream& input, ILog* log,
                           ITransferProgress* progress) = 0;
    // Fills 700 (""), 702 (size), 703 (modified, "%m/%d/%Y %H:%M:%S" local time) and 704 (11
    // for a folder, else the kind of the file's name) from the local file; 106 when there is
    // none.
    virtual int32_t GetFileInfo(CRemoteResource& request, ILog* log);
    // Fills what GetFileInfo fills, from the facts that the last DownloadToFile learnt when it
    // closed the file of this request's local path, without looking at the file again: true
    // then. False (nothing set) when that download learnt none (it failed, or decoded the body
    // into another file) or wrote another path, or the facts were taken already.
    bool TakeWrittenFileInfo(CRemoteResource& request, ILog* log);
    // A download's first look at its local file, for the common case of a file that is not
    // there yet: makes it with one exclusive open, which also says it was missing, and keeps it
    // open for the next DownloadToFile of the same path. True then, and the file counts as not
    // found: nothing is set and the log gets what GetFileInfo writes for a missing file. False
    // (nothing made or changed) when something is at the path or its folder is missing; the
    // caller then looks with GetFileInfo.
    bool CreateMissingLocalFile(CRemoteResource& request, ILog* log);
    // Closes the file CreateMissingLocalFile made when no download took it, and removes it
    // while it is empty, as a failed download removes the file it made.
    void DropUnusedLocalFile();
    // The remote facts of the request without its body.
    virtual int32_t QueryRemoteInfo(CRemoteResource& request, ILog* log) = 0;
    // Whether the kept connection can still carry a request (a peek that waits for nothing).
    virtual bool CheckAlive() = 0;
    // Asks the user for a login through the request broker and blocks until the answer; Close
    // from another thread cancels the question. 0 answered (both texts updated), 1 cancelled.
    virtual int32_t PromptCredentials(const std::string& url, std::string& userName,
                                      std::string& password, ILog* log);

    // The stop flag: set by the derived Close and Abort (a task's stop), cleared by the pool
    // when a connected session comes back.
    bool IsStopped() const { return m_stopped.load(); }
    void SetStopped(bool stopped) { m_stopped.store(stopped); }
    bool IsConnected() const { return m_connected.load(); }
    void SetConnected(bool connected) { m_connected.store(connected); }
    // Set while a transfer task holds the session; a session in use is never lent again.
    bool IsInUse() const { return m_inUse.load(); }
    void SetInUse(bool inUse) { m_inUse.store(inUse); }

    void Touch();
    // Whole seconds since the last Touch (or since the session was made); never negative.
    int32_t GetIdleSeconds() const;
    int64_t GetCreatedTime() const { return m_created.load(); }

    // The session's own log from the log registry with a reference for the caller, or null.
    CLog* GetSessionLog() const;
    void RemoveSessionLog();
    uint32_t GetLogId() const { return m_logId.load(); }
    void SetLogId(uint32_t id) { m_logId.store(id); }

    void SetCredentials(const std::string& userName, const std::string& password);
    std::string GetUserName() const;
    std::string GetPassword() const;
    std::string GetProxyUrl() const;
    void SetProxyUrl(const std::string& proxyUrl);
    std::string GetServerKey() const;
    void SetServerKey(const std::string& serverKey);
    // Whether the session may serve a request with this user name: the same name in any
    // letter case; an empty name takes a session that is anonymous ("", "anonymous" or "ftp");
    // "$" (the mark that asks the user for a login) takes none.
    bool MatchesLogin(const std::string& userName) const;

    // The pause before a retry: "Connections/Connection Delay" seconds (message 47), ended
    // early by the stop flag, which it returns.
    bool WaitRetryDelay(ILog* log);
    // Connect, repeated after network failures up to "Connections/Connection Retries" times
    // with WaitRetryDelay between: 1 when stopped, else the last result (message 19 for a
    // failure).
    int32_t ConnectWithRetries(CRemoteResource& request, ILog* log);

    // The traffic observer of the transfer using the session (null between transfers); the
    // derived sessions pass it to their connections.
    ITrafficObserver* GetTrafficObserver() const { return m_observer.load(); }
    void SetTrafficObserver(ITrafficObserver* observer) { m_observer.store(observer); }

    int32_t GetScheme() const { return m_scheme; }
    uint32_t GetSerialNumber() const { return m_serialNumber; }
    // The number of the question the session waits for at the request broker, 0 when none.
    uint32_t GetPendingQuestion() const { return m_pendingQuestion.load(); }

    // The clock of the created and last-used times, which restart at its present time; tests
    // give one they move by hand. It must outlive the session.
    void SetClockSource(IClockSource* clock);

protected:
    // `scheme` is the EUrlScheme of the requests served (1 http, 3 ftp).
    explicit CProtocolSession(int32_t scheme);
    virtual ~CProtocolSession();

    // Guards the four texts below.
    mutable CCriticalSection m_lock;

private:
    // The facts of the file that DownloadToFile last closed; only the session's thread
    // touches them.
    struct SWrittenFile {
        bool known = false;
        std::string path;
        int64_t size = 0;
        std::string time;
    };

    int64_t Now() const;
    void SetLocalFileFacts(CRemoteResource& request, const std::string& path, int64_t size,
                           bool isFolder, const std::string& time, ILog* log);
    void RememberWrittenFile(const std::string& path, const SClosedFileFacts& closed);
    // Opens the local file of a download into m_file: the one CreateMissingLocalFile made, or
    // the file at the path (made when missing, with its folder when that went). `created` says
    // whether this download made the file.
    int32_t OpenDownloadFile(const std::string& path, ILog* log, bool& created);

    std::atomic<int32_t> m_refCount{1};
    std::atomic<ITrafficObserver*> m_observer{nullptr};
    const uint32_t m_serialNumber;
    std::atomic<uint32_t> m_logId{0};
    std::atomic<uint32_t> m_pendingQuestion{0};
    std::atomic<IClockSource*> m_clock;
    std::atomic<int64_t> m_created;
    std::atomic<int64_t> m_lastUsed;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_stopped{false};
    const int32_t m_scheme;
    std::atomic<bool> m_inUse{false};
    std::string m_serverKey; // guarded by m_lock
    std::string m_userName;  // guarded by m_lock
    std::string m_password;  // guarded by m_lock
    std::string m_proxyUrl;  // guarded by m_lock
    // The folder that CreateLocalDir last found or made; only the session's thread touches it.
    std::string m_knownFolder;
    SWrittenFile m_writtenFile;
    // The stream every download of the session writes through, kept so that its buffer serves
    // file after file; only the session's thread touches it. Between downloads it is closed, or
    // holds the file that CreateMissingLocalFile made at m_madePath.
    CFileStream m_file;
    std::string m_madePath;
};

} // namespace tollaven
