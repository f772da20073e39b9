#pragma once
// One queued transfer: a request that says what to fetch and where to keep it, a log, and,
// while it runs, a session lent by the session pool. Its run dispatches on the task kind; the
// download decides from the task flags and what is known of the local and the remote file
// whether to skip, resume or overwrite, and retries failed attempts. Every decision is written
// to the task's log.
//
// The request is guarded by the task's own request lock, the session pointer by the task state
// lock. Lock order: the task state lock, then the task's request lock, then the session pool's
// lock. Each task has its own request lock, so the workers and the threads that read requests
// do not wait for one another; no code holds two tasks' request locks at once (a request copy
// reads one resource under its lock and writes the other under its own). The run still reads
// and writes the request in groups under one hold rather than one property at a time.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/log/log.h"
#include "core/tasks/task_item.h"
#include "net/resource/remote_resource.h"

namespace tollaven {

class CProtocolSession;
class CTaskProgress;

// Bits of the task flags (property 53) that belong to the transfer task.
enum ETransferTaskFlag : int {
    kTaskFlagResume = 11,       // an existing local file may be continued
    kTaskFlagSkip = 12,         // an existing local file ends the task
    kTaskFlagBinaryResume = 13, // resume, but only a transfer that is not text
    kTaskFlagRestart = 14,      // when the server refuses the resume offset, start again
};

class CTransferTask : public ITaskItem {
public:
    // A task with an empty request and no log.
    CTransferTask();

    // False, changing nothing, while the task has a worker. Otherwise takes a copy of the
    // request and its log: property 56 0xFFFFFFFF means none, 0 makes a new log (its id goes
    // back into property 56), any other id names the log to use. Listeners are told with code
    // 48 when a log was made, else 32.
    bool SetRequest(const CRemoteResource& request);
    // The same, taking the request's values instead of copying them: `request` is left without
    // values when the task took it, and as it was when the task refused.
    bool SetRequest(CRemoteResource&& request);
    // The request itself, for a reader of a few facts that wants no copy: each of its
    // operations holds the request lock for its whole run.
    const CRemoteResource& GetRequest() const { return m_request; }
    // Copies, taken under the task's request lock.
    void GetRequest(CRemoteResource& out);
    std::string GetLocalPath();
    std::string GetUrl(bool withPath, bool withUser, bool withPassword);

    // Also abort the session the run holds, which makes its blocking calls return.
    void Stop() override;
    void Complete() override;
    void Run() override;
    // The request's scheme, host and port.
    std::string GetHostKey() override;
    void CopyHostKey(std::string& out) override;

    // The task's log with a reference for the caller, or null when it has none.
    CLog* GetTaskLog();

protected:
    ~CTransferTask() override;

private:
    // What the local file is, from the session's local-file information.
    struct SLocalFile {
        bool exists = false;
        bool isFolder = false;
        int64_t size = 0;
        int64_t remoteSize = -1; // what the request says of the remote file meanwhile
    };

    // Finds or makes the log `request` names and has `store` put the request in place under the
    // state lock; false while the task has a worker.
    bool StoreRequest(const CRemoteResource& request, const std::function<void()>& store);
    // Runs `store` under the state lock, with `logId` as the request's log (written into the
    // request's property 56 when `madeLog`); false while the task has a worker.
    bool ReplaceRequest(const std::function<void()>& store, bool madeLog, uint32_t logId);
    // Keeps a session from the pool with a reference; false when there is none for the request.
    bool AcquireSession();
    void ReleaseSession();
    void AbortSession();

    int32_t RunKind(int32_t kind);
    int32_t RunFileInfo();
    int32_t RunListing();
    int32_t QueryRemoteInfo(bool force, int errorLevel);

    // transfer_task_download.cpp
    int32_t Download();
    int32_t DownloadOrSkip();
    // Looks at the local file (with GetFileInfo's log lines when `log`) and reads its facts.
    SLocalFile ReadLocalFile(bool log);
    // `local` with the sizes that the request holds filled in.
    SLocalFile ReadLocalFacts(SLocalFile local);
    // With the skip flag: 0 and `ended` when the transfer is over (108 when a copy failed).
    int32_t CheckSkip(const SLocalFile& local, const std::string& localPath, bool& ended);
    int32_t CopyFromCheckFolder(const std::string& localPath, bool& ended);
    // The resume decision for an existing file. `ended` when the transfer is over (its
    // result returned); otherwise `resumeFile` tells whether to continue the file, and
    // `basisSize` is the remote size that justified it.
    int32_t DecideResume(const SLocalFile& local, bool resume, bool binaryResume, bool& text,
                         bool& resumeFile, int64_t& basisSize, bool& ended);
    int32_t OverwriteByTask(const SLocalFile& local, bool text);
    // The attempts and their retries. `basisSize` (-1 unknown) is the remote size a resumed
    // file must reach.
    int32_t Transfer(bool text, int64_t basisSize);
    // Counts a retry: false (after message 17) once there were more than the setting allows.
    bool CountRetry(int32_t& retries);
    // Whether a resumed attempt joined the file to a tail of another version of the resource.
    bool IsMixedFile(const CTaskProgress& progress, const std::string& basisTag, int64_t basisSize);
    bool DeleteLocalFile(const std::string& path);
    void SetFigures(int64_t localBytes, int64_t remoteBytes, int32_t secondsLeft);

    // Null-safe writes to the task's log.
    template <typename... Args>
    void LogMessage(int level, CCheckedLogMessage<Args...> number, const Args&... args);
    template <typename... Args>
    void LogFormat(int level, CCheckedFormat<Args...> format, const Args&... args);
    void LogLine(int level, const char* text);

    // Declared before the request, which holds a pointer to it, so that it outlives the request.
    CCriticalSection m_requestLock;
    CRemoteResource m_request;
    // The request's server, kept apart from it: the queue asks at every move between its lists
    // without waiting for a run that holds the request lock.
    std::mutex m_hostKeyLock;
    std::string m_hostKey; // guarded by m_hostKeyLock
    // Guarded by the task state lock; changed only by the worker.
    CProtocolSession* m_session = nullptr;

    // The worker's own, during Run.
    CLog* m_log = nullptr;
    ILog* m_sessionLog = nullptr; // the log pair given to the session
};

template <typename... Args>
void CTransferTask::LogMessage(int level, CCheckedLogMessage<Args...> number, const Args&... args) {
    if (m_log != nullptr)
        m_log->WriteMessage(level, number, args...);
}

template <typename... Args>
void CTransferTask::LogFormat(int level, CCheckedFormat<Args...> format, const Args&... args) {
    if (m_log != nullptr)
        m_log->WriteFormat(level, format, args...);
}

} // namespace tollaven
