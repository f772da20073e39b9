#include "net/transfer/transfer_task.h"

#include <cinttypes>

#include "core/base/result_code.h"
#include "core/log/log_registry.h"
#include "core/url/file_kind.h"
#include "core/url/link_type.h"
#include "core/url/url_scheme.h"
#include "net/resource/remote_property_ids.h"
#include "net/session/protocol_session.h"
#include "net/transfer/session_pool.h"
#include "net/transfer/task_log_pair.h"
#include "net/transfer/task_progress.h"

namespace tollaven {
namespace {

bool IsKnownLinkType(int32_t type) {
    return type >= 1 && type < kLinkTypeCount;
}

std::string GetSchemeText(int32_t scheme) {
    const CUrlSchemeRow* row = GetUrlSchemeRow(scheme);
    return row != nullptr ? std::string(row->prefix) : std::string("unknown://");
}

} // namespace

CTransferTask::CTransferTask() {
    m_request.AttachLock(&m_requestLock, false);
    m_hostKey = m_request.GetUrl(false, false, false);
}

CTransferTask::~CTransferTask() {
    ReleaseSession();
}

bool CTransferTask::SetRequest(const CRemoteResource& request) {
    // Room for what the transfer adds, so that the copy is not moved again while it runs.
    return StoreRequest(request, [&] {
        m_request.AssignSelected(request, {}, CRemoteResource::kTransferValueRoom);
    });
}

bool CTransferTask::SetRequest(CRemoteResource&& request) {
    return StoreRequest(request, [&] { m_request.AssignMoved(std::move(request)); });
}

bool CTransferTask::StoreRequest(const CRemoteResource& request,
                                 const std::function<void()>& store) {
    // The log is found or made before the state lock is taken: the registry has a lock of its
    // own, which a walk, setting a request for every file it fetches, would otherwise hold
    // the task's state lock around.
    int32_t logValue = 0;
    request.GetInt(kPropLogId, logValue);
    auto id = static_cast<uint32_t>(logValue);
    const bool madeLog = id == kNoLogId;
    if (madeLog) {
        id = GetLogRegistry()->CreateLog();
    } else if (id != kLogIdNone) {
        // The registry makes the log when it holds none of that id.
        if (CLog* log = GetLogRegistry()->GetLog(id))
            log->Release();
    }
    if (!ReplaceRequest(store, madeLog, id)) {
        if (madeLog)
            GetLogRegistry()->RemoveLog(id);
        return false;
    }
    NotifyListeners(madeLog ? kTaskRequestReplacedWithLog : kTaskRequestReplaced);
    return true;
}

bool CTransferTask::ReplaceRequest(const std::function<void()>& store, bool madeLog,
                                   uint32_t logId) {
    CScopedLock stateLock(GetStateLock());
    if (HasThread())
        return false;
    CScopedLock requestLock(m_requestLock);
    store();
    if (madeLog)
        m_request.SetInt(kPropLogId, static_cast<int32_t>(logId));
    SetLogId(logId);
    std::lock_guard hostKeyLock(m_hostKeyLock);
    m_hostKey = m_request.GetUrl(false, false, false);
    return true;
}

void CTransferTask::GetRequest(CRemoteResource& out) {
    out = m_request;
}

std::string CTransferTask::GetLocalPath() {
    return m_request.GetLocalPath();
}

std::string CTransferTask::GetUrl(bool withPath, bool withUser, bool withPassword) {
    return m_request.GetUrl(withPath, withUser, withPassword);
}

std::string CTransferTask::GetHostKey() {
    std::lock_guard lock(m_hostKeyLock);
    return m_hostKey;
}

void CTransferTask::CopyHostKey(std::string& out) {
    std::lock_guard lock(m_hostKeyLock);
    out.assign(m_hostKey);
}

CLog* CTransferTask::GetTaskLog() {
    const uint32_t id = GetLogId();
    if (id == kNoLogId || id == kLogIdNone)
        return nullptr;
    return GetLogRegistry()->GetLog(id);
}

void CTransferTask::Stop() {
    ITaskItem::Stop();
    AbortSession();
}

void CTransferTask::Complete() {
    ITaskItem::Complete();
    AbortSession();
}

void CTransferTask::AbortSession() {
    // Under the state lock, so that the session cannot go back to the pool (and on to another
    // task) between the look and the abort.
    CScopedLock lock(GetStateLock());
    if (m_session != nullptr)
        m_session->Abort();
}

bool CTransferTask::AcquireSession() {
    // Only the worker attaches a session, so the pool is asked without the state lock, which a
    // stop waits for; a stop that comes meanwhile is seen by the run's next look at its state.
    // What the pool needs of the request is read under one hold of the request lock; the
    // proxy choice, the search and a new session's log follow without it, since the readers
    // of the request wait for that lock.
    CSessionPool::SSessionQuery query;
    {
        CScopedLock requestLock(m_requestLock);
        query = CSessionPool::ReadSessionQuery(m_request);
    }
    CProtocolSession* session = GetSessionPool()->AcquireSession(query);
    if (session == nullptr)
        return false;
    session->AddRef();
    CScopedLock lock(GetStateLock());
    m_session = session;
    return true;
}

void CTransferTask::ReleaseSession() {
    // Detached under the state lock, so that a stop either aborts the session while the task
    // still holds it or finds none; the pool takes it back after, without that lock.
    CProtocolSession* session = nullptr;
    {
        CScopedLock lock(GetStateLock());
        session = m_session;
        if (session == nullptr)
            return;
        m_session = nullptr;
    }
    GetSessionPool()->ReleaseSession(session);
    session->Release();
}

void CTransferTask::LogLine(int level, const char* text) {
    if (m_log != nullptr)
        m_log->AddLine(level, text);
}

void CTransferTask::SetFigures(int64_t localBytes, int64_t remoteBytes, int32_t secondsLeft) {
    SetProgress(localBytes, remoteBytes, -1, 0, secondsLeft);
}

void CTransferTask::Run() {
    m_log = GetTaskLog();
    int32_t result = kResultNotSupported;
    if (!AcquireSession()) {
        // Only http and ftp have sessions; say why nothing happens.
        LogMessage(kLogError, 37, GetSchemeText(m_request.GetScheme()));
        SetResult(result);
    } else {
        CLog* sessionLog = m_session->GetSessionLog();
        m_sessionLog = CTaskLogPair::Create(m_log, sessionLog);
        if (sessionLog != nullptr)
            sessionLog->Release();

        CTaskProgress traffic(nullptr, nullptr, CTaskProgress::kDownload);
        m_session->SetTrafficObserver(&traffic);
        SetOperation(kTaskOperationNone);
        const int32_t kind = m_request.GetTaskKind();
        // A stop that came before the session was attached found nothing to abort.
        result = IsFinished() ? kResultStopped : RunKind(kind);
        if (result == kResultStopped && (kind == kTaskKindDownload || kind == kTaskKindUpload ||
                                         kind == kTaskKindFileInfo || kind == kTaskKindListing))
            LogMessage(kLogStatus, 58);
        m_session->SetTrafficObserver(nullptr);
        {
            CScopedLock requestLock(m_requestLock);
            m_request.SetInt64(kPropBytesSent, traffic.GetBytesSent());
            m_request.SetInt64(kPropBytesReceived, traffic.GetBytesReceived());
        }
        SetResult(result);
        m_sessionLog->Release();
        m_sessionLog = nullptr;
        ReleaseSession();
    }
    CLog* log = m_log;
    m_log = nullptr;
    OnThreadEnd();
    if (log != nullptr)
        log->Release();
}

int32_t CTransferTask::RunKind(int32_t kind) {
    switch (kind) {
    case kTaskKindDownload:
        SetOperation(kTaskOperationDownload);
        return Download();
    case kTaskKindUpload:
        SetOperation(kTaskOperationUpload);
        LogMessage(kLogError, 37, "<upload>");
        return kResultNotSupported;
    case kTaskKindFileInfo:
        SetOperation(kTaskOperationFileInfo);
        return RunFileInfo();
    case kTaskKindListing:
        return RunListing();
    case kTaskKindNone:
        LogMessage(kLogStatus, 57);
        return kResultOk;
    default:
        LogMessage(kLogError, 37, "<unknown>");
        return kResultNotSupported;
    }
}

int32_t CTransferTask::RunFileInfo() {
    m_session->GetFileInfo(m_request, m_sessionLog);
    const int32_t result = QueryRemoteInfo(true, 0);
    const int64_t localBytes = m_request.GetInt64Or(kPropLocalSize, 0);
    const int64_t remoteBytes = m_request.GetInt64Or(kPropRemoteSize, -1);
    SetFigures(localBytes, remoteBytes, 0);
    LogFormat(kLogStatus, "File info: local size: %" PRId64 ": remote size: %" PRId64, localBytes,
              remoteBytes);
    return result;
}

int32_t CTransferTask::RunListing() {
    SetOperation(kTaskOperationFileInfo);
    const int32_t scheme = m_request.GetScheme();
    if ((scheme == kSchemeHttp || scheme == kSchemeHttps) && m_request.Has(kPropPostData)) {
        SetOperation(kTaskOperationDownload);
        return Download();
    }
    const std::string path = m_request.GetPath();
    std::string contentType;
    m_request.GetText(kPropContentType, contentType);
    if (!path.empty() && GetFileKind(contentType, path) != kLinkTypeHtml &&
        path.find('?') == std::string::npos && path.back() != '/') {
        const int32_t result = QueryRemoteInfo(true, 0);
        if (result != kResultOk)
            return result;
        int32_t type = 0;
        m_request.GetInt(kPropLinkType, type);
        if (type != kLinkTypeFtpList && type != kLinkTypeHtml) {
            // A plain file: only its information was wanted.
            m_session->GetFileInfo(m_request, m_sessionLog);
            SetFigures(m_request.GetInt64Or(kPropLocalSize, 0),
                       m_request.GetInt64Or(kPropRemoteSize, -1), 0);
            return kResultOk;
        }
    }
    SetOperation(kTaskOperationDownload);
    return Download();
}

int32_t CTransferTask::QueryRemoteInfo(bool force, int errorLevel) {
    int32_t type = 0;
    m_request.GetInt(kPropLinkType, type);
    if (!force && !m_request.IsInfoStale() && IsKnownLinkType(type))
        return kResultOk;
    if (IsKnownLinkType(type))
        LogFormat(kLogStatus, "Available remote file info: %s.", m_request.Describe());
    int32_t result = m_session->ConnectWithRetries(m_request, m_sessionLog);
    if (result != kResultOk)
        return result;
    const std::string path = m_request.GetPath();
    LogMessage(kLogStatus, 15, path);
    result = m_session->QueryRemoteInfo(m_request, m_sessionLog);
    if (result == kResultOk || result == kResultStopped)
        return result;
    if (result == kResultRemoteNotFound)
        LogMessage(errorLevel != 0 ? kLogError : kLogStatus, 11, path);
    else
        LogMessage(kLogError, 14, m_request.GetUrl(true, false, false));
    return result;
}

} // namespace tollaven
