// The download of a transfer task: the skip, resume and overwrite decisions for an existing
// local file, and the attempts with their retries.

#include <cinttypes>

#include "core/base/result_code.h"
#include "core/files/file_copy.h"
#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/url/file_kind.h"
#include "core/url/link_type.h"
#include "core/url/url_scheme.h"
#include "net/resource/remote_property_ids.h"
#include "net/session/protocol_session.h"
#include "net/transfer/task_progress.h"
#include "net/transfer/transfer_task.h"
#include "platform/kernel/ascii.h"
#include "platform/net/socket_error.h"

namespace tollaven {
namespace {

constexpr const char* kCannotOverwriteFolder = "Cannot overwrite local directory, remove it first.";

// A link type read from the request; values outside the table count as unknown.
int32_t GetLinkTypeOf(const CRemoteResource& request, uint16_t id) {
    int32_t type = 0;
    request.GetInt(id, type);
    return type >= 0 && type < kLinkTypeCount ? type : kLinkTypeUnknown;
}

bool IsTextType(int32_t type) {
    return type == kLinkTypeText || type == kLinkTypeHtml || type == kLinkTypeUrlList;
}

// Whether the remote path names something that is never resumed: a page, a query or a folder.
bool IsNeverResumed(const std::string& remotePath, const std::string& contentType) {
    return remotePath.empty() || GetFileKind(contentType, remotePath) == kLinkTypeHtml ||
           remotePath.find('?') != std::string::npos || remotePath.back() == '/';
}

// "%XX" escapes decoded; anything else as it stands.
std::string DecodePercentEscapes(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            decoded +=
                static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// Failures on the local side: the next attempt would meet them again, and would resume into a
// file that is no prefix of the remote bytes (a coded body kept as it came when its decode
// failed), asking the server for a range of a body that its coding makes another.
bool IsLocalFailure(int32_t result) {
    return result == kResultAccessDenied || result == kResultNoDiskSpace ||
           result == kResultDecompressionFailed;
}

// A decoded name may only name a file in the check folder itself: "%2F..%2Fsecret" must not
// reach outside it.
bool IsSingleFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

} // namespace

CTransferTask::SLocalFile CTransferTask::ReadLocalFile(bool log) {
    SLocalFile local;
    local.exists = m_session->GetFileInfo(m_request, log ? m_sessionLog : nullptr) == kResultOk;
    return ReadLocalFacts(local);
}

CTransferTask::SLocalFile CTransferTask::ReadLocalFacts(SLocalFile local) {
    CScopedLock requestLock(m_requestLock);
    if (local.exists) {
        local.size = m_request.GetInt64Or(kPropLocalSize, 0);
        local.isFolder = GetLinkTypeOf(m_request, kPropLocalKind) == kLinkTypeLocalFolder;
    }
    local.remoteSize = m_request.GetInt64Or(kPropRemoteSize, -1);
    return local;
}

bool CTransferTask::DeleteLocalFile(const std::string& path) {
    if (ForceDeleteFile(path))
        return true;
    LogMessage(kLogError, 23, path);
    return false;
}

int32_t CTransferTask::Download() {
    const int32_t result = DownloadOrSkip();
    // A file made at the start that no attempt took (the connect failed, or a stop came) goes
    // again, as one made by a failed download does.
    m_session->DropUnusedLocalFile();
    return result;
}

int32_t CTransferTask::DownloadOrSkip() {
    std::string localPath;
    std::string remotePath;
    bool text = false;
    bool resume = false;
    bool binaryResume = false;
    bool skip = false;
    {
        CScopedLock requestLock(m_requestLock);
        localPath = m_request.GetLocalPath();
        remotePath = m_request.GetPath();
        int32_t textMode = 0;
        m_request.GetInt(kPropTextMode, textMode);
        text = textMode != 0;
        resume = m_request.TestTaskFlag(kTaskFlagResume);
        binaryResume = m_request.TestTaskFlag(kTaskFlagBinaryResume) && !text;
        skip = m_request.TestTaskFlag(kTaskFlagSkip);
        const int32_t scheme = m_request.GetScheme();
        // A request with a body, a page, a query or a folder is never resumed.
        if ((m_request.Has(kPropPostData) && (scheme == kSchemeHttp || scheme == kSchemeHttps)) ||
            IsNeverResumed(remotePath, m_request.GetTextValue(kPropContentType)))
            resume = binaryResume = false;
    }

    // Most downloads make a new file: the exclusive open that makes it also tells that nothing
    // was there, where a look first would cost one more search of the folder. A skip may copy a
    // file from the check folder in its place, so it looks first.
    SLocalFile local;
    if (!skip && m_session->CreateMissingLocalFile(m_request, m_sessionLog))
        local = ReadLocalFacts(local);
    else
        local = ReadLocalFile(true);
    SetFigures(local.size, local.remoteSize, 0);

    bool ended = false;
    int32_t result = skip ? CheckSkip(local, localPath, ended) : kResultOk;
    if (ended)
        return result;

    result = m_session->CreateLocalDir(localPath, m_sessionLog);
    if (result != kResultOk)
        return result;
    if (!resume && !binaryResume)
        return OverwriteByTask(local, text);
    if (!local.exists)
        return Transfer(text, -1);

    bool resumeFile = false;
    int64_t basisSize = -1;
    result = DecideResume(local, resume, binaryResume, text, resumeFile, basisSize, ended);
    if (ended)
        return result;
    return resumeFile ? Transfer(text, basisSize) : OverwriteByTask(local, text);
}

int32_t CTransferTask::CheckSkip(const SLocalFile& local, const std::string& localPath,
                                 bool& ended) {
    if (local.exists) {
        SetProgress(local.size, -1, -1, 0, -1);
        LogLine(kLogStatus, "Transfer skipped: file exists, option: skip.");
        ended = true;
        return kResultOk;
    }
    return CopyFromCheckFolder(localPath, ended);
}

int32_t CTransferTask::CopyFromCheckFolder(const std::string& localPath, bool& ended) {
    std::string folder;
    GetSettingsStore()->GetText(kSettingCheckFolder, folder);
    if (folder.empty() || !FolderExists(folder))
        return kResultOk;
    const size_t slash = localPath.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? localPath : localPath.substr(slash + 1);
    if (!IsSingleFileName(name))
        return kResultOk;
    if (folder.back() != '/')
        folder += '/';
    std::string candidates[2] = {folder + name, ""};
    const std::string decoded = DecodePercentEscapes(name);
    if (decoded != name && IsSingleFileName(decoded))
        candidates[1] = folder + decoded;
    for (const std::string& found : candidates) {
        if (found.empty() || !FileExists(found))
            continue;
        ended = true;
        if (!CopyLocalFile(found, localPath)) {
            LogMessage(kLogError, 32, found, localPath);
            return kResultAccessDenied;
        }
        SetProgress(GetPathSize(localPath), -1, -1, 0, -1);
        LogLine(kLogStatus, "Transfer skipped: check file exists, option: skip.");
        return kResultOk;
    }
    return kResultOk;
}

int32_t CTransferTask::DecideResume(const SLocalFile& local, bool resume, bool binaryResume,
                                    bool& text, bool& resumeFile, int64_t& basisSize, bool& ended) {
    // Resuming into a folder would mean removing a whole tree the user may want; refuse it
    // here as overwriting does.
    if (local.isFolder) {
        LogLine(kLogError, kCannotOverwriteFolder);
        ended = true;
        return kResultAccessDenied;
    }
    std::string oldTag;
    std::string oldType;
    {
        CScopedLock requestLock(m_requestLock);
        oldTag = m_request.GetTextValue(kPropEntityTag);
        oldType = m_request.GetTextValue(kPropContentType);
    }
    const int32_t result = QueryRemoteInfo(false, 1);
    if (result != kResultOk) {
        ended = true;
        return result;
    }
    bool tagChanged = false;
    bool typeChanged = false;
    int64_t remoteSize = -1;
    int32_t type = kLinkTypeUnknown;
    std::string path;
    {
        CScopedLock requestLock(m_requestLock);
        tagChanged =
            !oldTag.empty() && !EqualsNoCase(oldTag, m_request.GetTextValue(kPropEntityTag));
        typeChanged =
            !oldType.empty() && !EqualsNoCase(oldType, m_request.GetTextValue(kPropContentType));
        remoteSize = m_request.GetInt64Or(kPropRemoteSize, -1);
        type = GetLinkTypeOf(m_request, kPropLinkType);
        path = m_request.GetLocalPath();
    }

    if (!text && IsTextType(type)) {
        LogLine(kLogStatus, "File type updated to ASCII.");
        m_request.SetInt(kPropTextMode, 1);
        text = true;
    }
    const bool allowed = resume || (binaryResume && !text);

    std::string reason;
    if (tagChanged)
        reason = "Overwrite reason: E-Tag changed.";
    else if (typeChanged)
        reason = "Overwrite reason: Content Type changed.";
    else if (remoteSize == -1)
        reason = "Overwrite reason: remote size unknown.";
    else if (remoteSize < local.size)
        reason = FormatString("Overwrite reason: remote size %" PRId64 " < local size %" PRId64 ".",
                              remoteSize, local.size);
    else if (type == kLinkTypeFtpList)
        reason = "Overwrite reason: listing.";
    if (!reason.empty()) {
        LogLine(kLogStatus, reason.c_str());
        LogMessage(kLogStatus, 21, path);
        ended = true;
        if (!DeleteLocalFile(path))
            return kResultAccessDenied;
        return Transfer(text, -1);
    }
    if (!allowed)
        return kResultOk;
    if (remoteSize == local.size) {
        SetProgress(local.size, local.size, -1, 0, -1);
        LogLine(kLogStatus, binaryResume ? "Transfer skipped: size is same, option: resume binary."
                                         : "Transfer skipped: size is same, option: resume.");
        ended = true;
        return kResultOk;
    }
    LogLine(kLogStatus, binaryResume
                            ? "Binary transfer resumed: local size is smaller, option: resume."
                            : "Transfer resumed: local size is smaller, option: resume.");
    resumeFile = true;
    basisSize = remoteSize;
    return kResultOk;
}

int32_t CTransferTask::OverwriteByTask(const SLocalFile& local, bool text) {
    if (!local.exists)
        return Transfer(text, -1);
    if (local.isFolder) {
        LogLine(kLogError, kCannotOverwriteFolder);
        return kResultAccessDenied;
    }
    const std::string path = m_request.GetLocalPath();
    LogLine(kLogStatus, "Overwrite condition: by task.");
    LogMessage(kLogStatus, 21, path);
    if (!DeleteLocalFile(path))
        return kResultAccessDenied;
    return Transfer(text, -1);
}

bool CTransferTask::CountRetry(int32_t& retries) {
    ++retries;
    if (retries > GetSettingsStore()->GetIntValue(kSettingTransferRetries)) {
        LogMessage(kLogError, 17);
        return false;
    }
    LogMessage(kLogStatus, 48, retries);
    return true;
}

bool CTransferTask::IsMixedFile(const CTaskProgress& progress, const std::string& basisTag,
                                int64_t basisSize) {
    if (progress.GetStartPosition() <= 0)
        return false;
    const std::string tag = m_request.GetTextValue(kPropEntityTag);
    if (!basisTag.empty() && !tag.empty() && !EqualsNoCase(basisTag, tag)) {
        LogFormat(kLogStatus, "Remote file changed while resuming: E-Tag %s, was %s.", tag,
                  basisTag);
        return true;
    }
    // A decoded body, or one moved as text, has a size of its own; only a plain binary one must
    // match the size resumed to.
    int64_t size = -1;
    bool plain = false;
    {
        CScopedLock requestLock(m_requestLock);
        size = m_request.GetInt64Or(kPropLocalSize, -1);
        int32_t textMode = 0;
        m_request.GetInt(kPropTextMode, textMode);
        plain = textMode == 0 && m_request.GetTextValue(kPropContentEncoding).empty();
    }
    if (plain && basisSize >= 0 && size >= 0 && size != basisSize) {
        LogFormat(kLogStatus,
                  "Remote file changed while resuming: size %" PRId64 ", was %" PRId64 ".", size,
                  basisSize);
        return true;
    }
    return false;
}

int32_t CTransferTask::Transfer(bool text, int64_t basisSize) {
    std::string path;
    {
        CScopedLock requestLock(m_requestLock);
        path = m_request.GetLocalPath();
        m_request.SetInt(kPropTextMode, text ? 1 : 0);
        // Every later attempt, and a later run of the task, continues the partial file.
        m_request.SetTaskFlag(kTaskFlagResume);
    }
    LogMessage(kLogStatus, 18);

    int32_t retries = 0;
    // Attempts started at once because the one before moved bytes; they have a bound of their
    // own, or a stream that always breaks after some bytes would be tried without end.
    int32_t immediateRetries = 0;
    bool deleteFirst = false;
    for (;;) {
        if (deleteFirst && PathExists(path, false) && !DeleteLocalFile(path))
            return kResultAccessDenied;
        if (deleteFirst)
            basisSize = -1;
        deleteFirst = false;
        const std::string basisTag = m_request.GetTextValue(kPropEntityTag);
        CTaskProgress progress(this, &m_request, CTaskProgress::kDownload);
        int32_t result = m_session->ConnectWithRetries(m_request, m_sessionLog);
        if (result != kResultOk)
            return result;
        result = m_session->DownloadToFile(m_request, m_sessionLog, &progress);
        if (!m_session->TakeWrittenFileInfo(m_request, nullptr))
            ReadLocalFile(false);

        if (result == kResultOk && !IsFinished() && IsMixedFile(progress, basisTag, basisSize)) {
            // The new tail does not belong to the old head: the file starts again.
            deleteFirst = true;
            if (!CountRetry(retries))
                return kResultResumeNotHonoured;
            continue;
        }
        if (result == kResultOk) {
            CTaskStatus status;
            GetStatus(status);
            {
                CScopedLock requestLock(m_requestLock);
                m_request.SetInt64(kPropLocalSize, status.localBytes);
                m_request.SetInt64(kPropRemoteSize, status.remoteBytes);
            }
            LogMessage(kLogStatus, 16);
            return kResultOk;
        }
        if (IsFinished())
            return kResultStopped;
        if (result == kResultResumeNotHonoured) {
            deleteFirst = true;
            if (!m_request.TestTaskFlag(kTaskFlagRestart)) {
                LogMessage(kLogError, 17);
                return result;
            }
            if (!CountRetry(retries))
                return result;
            if (m_session->WaitRetryDelay(m_sessionLog) || IsFinished())
                return kResultStopped;
            continue;
        }
        if (IsLocalFailure(result)) {
            LogMessage(kLogError, 17);
            return result;
        }
        // An attempt that moved bytes made progress: the next one continues at once.
        if (progress.HasMoved()) {
            if (++immediateRetries <= GetSettingsStore()->GetIntValue(kSettingTransferRetries))
                continue;
            LogMessage(kLogError, 17);
            return result;
        }
        if (!IsRetriedNetworkResult(result)) {
            LogMessage(kLogError, 17);
            return result;
        }
        if (!CountRetry(retries))
            return result;
        if (m_session->WaitRetryDelay(m_sessionLog) || IsFinished())
            return kResultStopped;
    }
}

} // namespace tollaven
