// The local side of CProtocolSession: the folder of a download, the download into its file
// with the decode of a compressed body, and the facts of the local file.

#include <cstdio>
#include <string>

#include "core/files/file_stream.h"
#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/log/log.h"
#include "core/text/date_text.h"
#include "core/url/file_kind.h"
#include "net/encoding/decoded_size_limit.h"
#include "net/encoding/deflate_body.h"
#include "net/encoding/gzip_file_sink.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/session/protocol_session.h"
#include "net/session/transfer_progress.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

enum class EBodyCoding { kNone, kGzip, kDeflate };

bool IsTarArchive(std::string_view contentType) {
    return EqualsNoCase(contentType, "application/x-tar");
}

// "x-gzip" is an old name of "gzip"; a body still packed as a tar archive stays as it came.
EBodyCoding GetBodyCoding(const CRemoteResource& request, std::string_view contentType) {
    if (IsTarArchive(contentType))
        return EBodyCoding::kNone;
    std::string encoding;
    request.GetText(kPropContentEncoding, encoding);
    if (EqualsNoCase(encoding, "gzip") || EqualsNoCase(encoding, "x-gzip"))
        return EBodyCoding::kGzip;
    if (EqualsNoCase(encoding, "deflate"))
        return EBodyCoding::kDeflate;
    return EBodyCoding::kNone;
}

// Tasks for which a missing local file is the normal case, not worth an error line.
bool ExpectsMissingFile(int32_t kind) {
    return kind == kTaskKindDownload || kind == kTaskKindFileInfo || kind == kTaskKindListing;
}

// Decodes `source` into `target`; false on any failure, also when the output would pass
// `maxOutput` bytes.
bool DecodeBody(IByteStream& source, const std::string& target, EBodyCoding coding,
                int64_t maxOutput) {
    if (coding == EBodyCoding::kGzip) {
        CGzipFileSink sink(target);
        bool decoded = GunzipToStream(source, sink, maxOutput) == 1;
        return sink.Close() && decoded;
    }
    CFileStream output;
    if (!output.Open(target, kFileStreamWrite, 0))
        return false;
    bool decoded = InflateDeflateBody(source, output, maxOutput) == 1;
    return output.Close() && decoded;
}

// The common case first: the folder of the file is there (the task has just made it), so the
// file is opened without looking at the folder again. False, with nothing changed on disk, when
// that does not work out; the caller then makes the folder as it would have, and opens again.
bool OpenInExistingFolder(const std::string& path, CFileStream& file, bool& created) {
    created = false;
    // A path without a folder, or one written with '\\', goes the long way, which judges it.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.find('\\') != std::string::npos)
        return false;
    return file.OpenToAppend(path, created);
}

// What a look at a missing local file writes: nothing for the tasks that expect it missing.
void LogMissingFile(const CRemoteResource& request, const std::string& path, ILog* log) {
    int32_t kind = 0;
    request.GetInt(kPropTaskKind, kind);
    if (log != nullptr && !ExpectsMissingFile(kind))
        log->WriteMessage(kLogError, 11, path);
}

bool MoveFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Temporaries tried beside one file before a decode gives up.
constexpr int kMaxDecodeTargets = 100;

// Makes the decode's temporary beside `path` with an exclusive open, so that it never takes a
// file that is there (a site may hold a file of that very name): "x~.xed", else "x~1.xed",
// "x~2.xed" ... The name, or "" when none could be made.
std::string MakeDecodeTarget(const std::string& path) {
    CFileStream target;
    for (int i = 0; i < kMaxDecodeTargets; ++i) {
        std::string candidate = path + "~" + (i == 0 ? std::string() : std::to_string(i)) + ".xed";
        if (target.OpenNew(candidate)) {
            target.Close();
            return candidate;
        }
        if (!PathExists(candidate, false))
            break;
    }
    return {};
}

// Where the coded download of a gzip body goes once decoded: the name the request reserved
// for it ("" for none), else beside the file with ".gz".
std::string GetCodedCopyPath(const CRemoteResource& request, const std::string& path) {
    if (request.Has(kPropCodedCopyPath))
        return request.GetTextValue(kPropCodedCopyPath);
    return path + ".gz";
}

} // namespace

int32_t CProtocolSession::CreateLocalDir(const std::string& path, ILog* log) {
    std::string copy = path;
    for (char& c : copy) {
        if (c == '\\')
            c = '/';
    }
    size_t last = copy.rfind('/');
    if (last == std::string::npos) {
        if (log != nullptr)
            log->WriteFormat(kLogError, "Invalid name %s.", path);
        return kResultInvalidParameter;
    }
    copy.resize(last);
    // The tasks of one server mostly write into one folder: the folder found or made for the
    // task before needs no second look. DownloadToFile forgets it when a file does not open.
    if (copy.empty() || copy == m_knownFolder)
        return kResultOk;
    if (FolderExists(copy)) {
        m_knownFolder = std::move(copy);
        return kResultOk;
    }
    if (log != nullptr)
        log->WriteFormat(kLogStatus, "Creating new local dir %s.", copy);
    if (!CreateFolderPath(copy)) {
        if (log != nullptr)
            log->WriteFormat(kLogError, "Cant create local dir %s.", copy);
        return kResultAccessDenied;
    }
    m_knownFolder = std::move(copy);
    return kResultOk;
}

int32_t CProtocolSession::OpenDownloadFile(const std::string& path, ILog* log, bool& created) {
    created = false;
    if (!m_madePath.empty()) {
        if (m_madePath == path && m_file.GetMode() == kFileStreamWrite) {
            m_madePath.clear();
            created = true;
            return kResultOk;
        }
        DropUnusedLocalFile();
    }
    if (OpenInExistingFolder(path, m_file, created))
        return kResultOk;
    // The folder may have gone since it was last seen: look at it again.
    m_knownFolder.clear();
    int32_t result = CreateLocalDir(path, log);
    if (result != kResultOk)
        return result;
    if (!m_file.OpenToAppend(path, created)) {
        if (log != nullptr)
            log->WriteMessage(kLogError, 30, path);
        return m_file.GetLastError();
    }
    return kResultOk;
}

int32_t CProtocolSession::DownloadToFile(CRemoteResource& request, ILog* log,
                                         ITransferProgress* progress) {
    m_writtenFile.known = false;
    if (IsStopped())
        return kResultStopped;
    const std::string path = request.GetLocalPath();
    // Writing at the end keeps what an earlier attempt downloaded: the transfer resumes there.
    // A folder at the path does not open, so it is never touched.
    bool created = false;
    if (int32_t opened = OpenDownloadFile(path, log, created); opened != kResultOk)
        return opened;
    CFileStream& file = m_file;
    const int64_t offset = file.GetLength();
    int64_t expected = -1;
    if (request.Has(kPropRemoteSize))
        request.GetInt64(kPropRemoteSize, expected);
    if (progress != nullptr)
        progress->Begin(offset, expected);

    int32_t result = Download(request, file, offset, -1, log, progress);

    std::string modified;
    request.GetText(kPropRemoteTime, modified);
    CDateTime stamp;
    if (!modified.empty() && ParseDateText(modified, stamp))
        file.GetFile().SetCloseTime(stamp);
    // Bytes that never reached the disk (a full disk at the last flush) are no success.
    if (!file.Close() && result == kResultOk)
        result = file.GetLastError();
    const SClosedFileFacts& closed = file.GetFile().GetClosedFacts();
    int64_t size = closed.length;
    if (result != kResultOk) {
        if (created && GetPathSize(path) == 0)
            ForceDeleteFile(path);
        return result;
    }

    std::string contentType;
    request.GetText(kPropContentType, contentType);
    EBodyCoding coding = GetBodyCoding(request, contentType);
    if (coding == EBodyCoding::kNone) {
        if (IsTarArchive(contentType))
            size = GetPathSize(path);
        else
            RememberWrittenFile(path, closed);
    } else {
        if (log != nullptr)
            log->WriteMessage(kLogStatus, 54, path);
        CFileStream input;
        if (!input.Open(path, kFileStreamRead, 0)) {
            if (log != nullptr)
                log->WriteMessage(kLogError, 30, path);
            return input.GetLastError();
        }
        const std::string temporary = MakeDecodeTarget(path);
        if (temporary.empty()) {
            if (log != nullptr)
                log->WriteMessage(kLogError, 30, path + "~.xed");
            return kResultAccessDenied;
        }
        if (!DecodeBody(input, temporary, coding, GetDecodedSizeLimit(size))) {
            // The download stays as it came; the half-decoded file is of no use.
            ForceDeleteFile(temporary);
            if (log != nullptr)
                log->WriteFormat(kLogError, "Cannot decompress file %s.", path);
            result = kResultDecompressionFailed;
        } else {
            input.Close();
            // A gzip download is kept beside the result; a bare deflate stream is no
            // file anybody opens, so it is replaced.
            bool moved = true;
            const std::string packed =
                coding == EBodyCoding::kGzip ? GetCodedCopyPath(request, path) : std::string();
            if (!packed.empty()) {
                if (PathExists(packed, false))
                    moved = ForceDeleteFile(packed);
                moved = moved && MoveFile(path, packed);
            }
            if (!moved || !MoveFile(temporary, path))
                return kResultAccessDenied;
            size = GetPathSize(path);
        }
    }
    if (progress != nullptr)
        progress->SetPosition(size, size);
    request.SetInt64(kPropRemoteSize, size);
    return result;
}

bool CProtocolSession::CreateMissingLocalFile(CRemoteResource& request, ILog* log) {
    DropUnusedLocalFile();
    std::string path = request.GetLocalPath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.find('\\') != std::string::npos || !m_file.OpenNew(path))
        return false;
    LogMissingFile(request, path, log);
    // The task makes the folder next; it was just found.
    m_knownFolder.assign(path, 0, slash);
    m_madePath = std::move(path);
    return true;
}

void CProtocolSession::DropUnusedLocalFile() {
    if (m_madePath.empty())
        return;
    const std::string path = std::move(m_madePath);
    m_madePath.clear();
    m_file.Close();
    if (GetPathSize(path) == 0)
        ForceDeleteFile(path);
}

int32_t CProtocolSession::GetFileInfo(CRemoteResource& request, ILog* log) {
    const std::string path = request.GetLocalPath();
    // A missing "a*.bin" is missing even when "ab.bin" is there: the name is a name, not a mask.
    CFindFile find;
    if (!find.FindExact(path)) {
        LogMissingFile(request, path, log);
        return kResultNotFound;
    }
    SetLocalFileFacts(request, path, find.GetLength(), find.IsDirectory(),
                      FormatFixedTime(find.GetModifiedTime()), log);
    return kResultOk;
}

void CProtocolSession::SetLocalFileFacts(CRemoteResource& request, const std::string& path,
                                         int64_t size, bool isFolder, const std::string& time,
                                         ILog* log) {
    request.SetText(kPropBodyContentType, "");
    request.SetInt64(kPropLocalSize, size);
    request.SetInt(kPropLocalKind,
                   isFolder ? kLinkTypeLocalFolder : static_cast<int32_t>(GetFileKind("", path)));
    request.SetText(kPropLocalTime, time);
    if (log != nullptr)
        log->WriteMessage(kLogStatus, 45, path, size, time);
}

void CProtocolSession::RememberWrittenFile(const std::string& path,
                                           const SClosedFileFacts& closed) {
    m_writtenFile.known = closed.length >= 0 && closed.timeKnown;
    if (!m_writtenFile.known)
        return;
    m_writtenFile.path = path;
    m_writtenFile.size = closed.length;
    m_writtenFile.time = FormatFixedTime(LocalTimeOfFileTime(closed.modified));
}

bool CProtocolSession::TakeWrittenFileInfo(CRemoteResource& request, ILog* log) {
    if (!m_writtenFile.known || m_writtenFile.path != request.GetLocalPath())
        return false;
    m_writtenFile.known = false;
    SetLocalFileFacts(request, m_writtenFile.path, m_writtenFile.size, false, m_writtenFile.time,
                      log);
    return true;
}

} // namespace tollaven
