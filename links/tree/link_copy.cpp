#include "links/tree/link_copy.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "core/files/file_copy.h"
#include "core/files/file_identity.h"
#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/files/local_path.h"
#include "core/log/log.h"
#include "core/text/date_text.h"
#include "links/tree/link_item.h"
#include "net/session/request_broker.h"

namespace tollaven {
namespace {

// The answers of a replace question, as the request broker gives them.
enum EReplaceAnswer : int32_t {
    kAnswerReplace = 0,
    kAnswerSkip = 1,
    kAnswerReplaceAll = 2,
    kAnswerCancel = 3,
    kAnswerRename = 4,
    kAnswerNumber = 5,
    kAnswerNumberAll = 6,
};

constexpr int32_t kFirstFreeNumber = 1;
constexpr int32_t kLastFreeNumber = 10000;
// A user who keeps naming files that exist is asked again, but not without end.
constexpr int kMaxQuestions = 100;

// What the copy needs of the node, read under the item lock.
struct CCopySource {
    std::string path;
    std::string address;
    int64_t size = -1;
    int32_t type = 0;
    CDateTime date;
};

// False when the node has no file to copy: a local node whose file is missing or a folder, a
// remote node that is not downloaded.
bool ReadSource(const CLinkItem& node, CCopySource& out) {
    int32_t status = 0;
    int32_t protocol = 0;
    {
        CScopedLock lock(GetDataItemLock());
        out.path = node.GetLocalPath();
        out.address = node.GetAddress();
        out.size = node.GetSize(0);
        out.type = node.GetType();
        out.date = node.GetDate();
        status = node.GetStatus();
        protocol = node.GetProtocol();
    }
    if (out.path.empty())
        return false;
    if (protocol == kLinkProtocolLocal)
        return FileExists(out.path);
    return status == kLinkStatusParsed || status == kLinkStatusDownloaded;
}

// The folder of a path ("/" for a name in the root, empty for a bare name) and its last part.
std::string GetFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string GetNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Anything with that name, a dangling symbolic link included.
bool IsNameTaken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool AsksUser(int32_t storedAnswer) {
    return storedAnswer == kAnswerReplace || storedAnswer == kAnswerSkip ||
           storedAnswer == kAnswerRename || storedAnswer == kAnswerNumber;
}

// The user's answer; `renamed` gets the name typed for a rename. The question offers no resume
// (it means nothing for a copy), and any answer not known here counts as a skip.
int32_t AskUser(CRequestBroker& broker, std::atomic<uint32_t>* requestNumber,
                const CCopySource& source, const std::string& destination, std::string& renamed) {
    const CRequestDetail newFile(source.address, 0, source.size, FormatDateTime(source.date, ""),
                                 source.type);
    CRequestDetail existing(destination, 0, GetPathSize(destination),
                            FormatDateTime(GetPathModifiedTime(destination), ""), source.type);
    const int32_t answer = broker.PostRequest(requestNumber, newFile, existing, 0);
    renamed = existing.m_path;
    return answer >= kAnswerReplace && answer <= kAnswerNumberAll ? answer : kAnswerSkip;
}

// The copy is made under a free hidden name beside the file it replaces and takes its place only
// once it is whole, so a copy that fails leaves the existing file as it was.
bool ReplaceWithCopy(const std::string& source, const std::string& destination) {
    const std::string temporary = MakeUniqueFileName(
        MakeAbsolutePath(GetFolderOf(destination), "." + GetNameOf(destination) + ".part"),
        kFirstFreeNumber, kLastFreeNumber);
    if (temporary.empty() || !CopyLocalFile(source, temporary))
        return false;
    if (::rename(temporary.c_str(), destination.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

void WriteCopyFailure(ILog* log, const CCopySource& source, const std::string& destination) {
    if (log != nullptr)
        log->WriteMessage(kLogError, 32, source.address, destination);
}

} // namespace

bool CopyToLocal(CLinkItem& node, std::string_view target, std::atomic<uint32_t>* requestNumber,
                 ILog* log, CRequestBroker* asker, int32_t& storedAnswer) {
    CCopySource source;
    if (!ReadSource(node, source))
        return false;
    std::string destination = FolderExists(target)
                                  ? MakeAbsolutePath(target, GetNameOf(source.path))
                                  : std::string(target);
    if (destination.empty())
        return false;
    CRequestBroker& broker = asker != nullptr ? *asker : *GetRequestBroker();
    bool replace = false;
    for (int questions = 0; IsNameTaken(destination);) {
        if (IsSameFile(source.path, destination)) {
            WriteCopyFailure(log, source, destination);
            return false;
        }
        if (AsksUser(storedAnswer)) {
            if (++questions > kMaxQuestions)
                return false;
            std::string renamed;
            storedAnswer = AskUser(broker, requestNumber, source, destination, renamed);
            if (storedAnswer == kAnswerRename) {
                if (renamed.empty())
                    return false;
                destination = MakeAbsolutePath(GetFolderOf(destination), renamed);
                continue;
            }
        }
        if (storedAnswer == kAnswerReplace || storedAnswer == kAnswerReplaceAll) {
            replace = true;
        } else if (storedAnswer == kAnswerNumber || storedAnswer == kAnswerNumberAll) {
            std::string numbered =
                MakeUniqueFileName(destination, kFirstFreeNumber, kLastFreeNumber);
            if (numbered.empty()) {
                WriteCopyFailure(log, source, destination);
                return false;
            }
            destination = std::move(numbered);
        } else {
            // Skip, cancel, and any stored answer that is not known here.
            return false;
        }
        break;
    }
    const bool copied = replace ? ReplaceWithCopy(source.path, destination)
                                : CopyLocalFile(source.path, destination);
    if (!copied)
        WriteCopyFailure(log, source, destination);
    return copied;
}

} // namespace tollaven
