// How a remote node starts its fetch: the request, the question about a local file that
// already exists, the task and its queueing.
#include <memory>
#include <string>
#include <utility>

#include "core/base/result_code.h"
#include "core/files/file_copy.h"
#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/files/local_path.h"
#include "core/log/log_registry.h"
#include "core/text/date_text.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_project.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/resource/resource_info_cache.h"
#include "net/session/request_broker.h"
#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_task.h"

namespace tollaven {
namespace {

// The replace answers of the request broker's question.
enum EReplaceAnswer : int32_t {
    kReplace = 0,
    kSkip = 1,
    kReplaceAll = 2,
    kSkipAll = 3,
    kRename = 4,
    kNumerate = 5,
    kNumerateAll = 6,
    kResume = 7,
    kResumeAll = 8,
};

// The answers that are not asked again for every file of a walk once given.
bool IsRememberedAnswer(int32_t answer) {
    return answer == kReplaceAll || answer == kSkipAll || answer == kNumerateAll ||
           answer == kResumeAll;
}

} // namespace

void CRemoteLinkItem::StartFetch() {
    CSiteItem* site = GetSiteItem();
    const int32_t cache = site != nullptr ? site->GetIntOption(kSiteCache) : 0;
    int32_t kind = site != nullptr ? site->GetIntOption(kSiteDownloadKind) : 0;
    if (kind == kDownloadKindMyComputer)
        kind = kDownloadKindSite;
    std::string url;
    {
        CScopedLock lock(GetDataItemLock());
        if (GetStatus() != kLinkStatusWaiting)
            return;
        url = GetUrl();
    }
    const std::unique_ptr<CRemoteResource> made = TakeRequest();
    CRemoteResource& request = *made;
    if (!request.SetUrl(url)) {
        SetBroken(kResultInvalidParameter, true);
        return;
    }
    if (kind == kDownloadKindLocalCheck) {
        CheckLocalCopy(request);
        return;
    }
    CTransferTask* queued = nullptr;
    if (SettleExistingFile(kind)) {
        CTransferTask* task = PrepareRequest(request, cache);
        // A worker still running from an earlier fetch keeps its request: the node stays
        // Waiting and the walker takes it again later.
        if (task != nullptr && task->SetRequest(std::move(request))) {
            CScopedLock lock(GetDataItemLock());
            if (GetStatus() == kLinkStatusWaiting && m_task == task) {
                SetStatus(kLinkStatusProcessing);
                queued = task;
                task = nullptr;
            }
        }
        if (task != nullptr)
            task->Release();
    }
    if (queued != nullptr) {
        // Queued before the manager holds it, so that its queue files it once, among the
        // queued, and takes its lock once rather than twice.
        queued->Queue();
        GetFetchManager()->AddTask(queued);
    }
    bool stopped = false;
    {
        CScopedLock lock(GetDataItemLock());
        // A stop that came between the status and the queueing found a task not queued yet.
        stopped = queued != nullptr && GetStatus() != kLinkStatusProcessing;
        NotifyObservers(kDataItemChangedData);
    }
    if (queued != nullptr) {
        if (stopped)
            queued->Stop();
        queued->Release();
    }
    NotifyParentObservers(kLinkItemChildChanged);
    WakeFetchManager();
}

bool CRemoteLinkItem::SettleExistingFile(int32_t downloadKind) {
    {
        CScopedLock lock(GetDataItemLock());
        if ((GetFlags() & kLinkItemFullDownload) == 0 || CBaseDataItem::GetSize(1) <= 0)
            return true;
        if (downloadKind == kDownloadKindNone) {
            ChangeFlags(0, kLinkItemKeepExisting);
            return true;
        }
        if ((GetFlags() & kLinkItemKeepExisting) != 0)
            return true;
    }
    const int32_t answer = AskReplace();
    CSiteItem* site = GetSiteItem();
    if (GetStatus() == kLinkStatusStopped)
        return false;
    bool fetch = true;
    switch (answer) {
    case kResume:
    case kResumeAll:
        ChangeFlags(kLinkItemKeepExisting, 0);
        break;
    case kReplace:
    case kReplaceAll:
        ChangeFlags(0, kLinkItemKeepExisting);
        break;
    case kNumerate:
    case kNumerateAll:
        fetch = TakeNumberedName();
        break;
    case kRename:
        break;
    default: // skip, skip all and anything unknown
        fetch = false;
        break;
    }
    if (IsRememberedAnswer(answer) && site != nullptr)
        site->SetReplaceAnswer(answer);
    if (!fetch)
        SetStatus(kLinkStatusStopped, true);
    return fetch;
}

int32_t CRemoteLinkItem::AskReplace() {
    CSiteItem* site = GetSiteItem();
    const int32_t remembered = site != nullptr ? site->GetReplaceAnswer() : kReplace;
    if (remembered != kReplace && remembered != kSkip && remembered != kRename &&
        remembered != kNumerate)
        return remembered;
    for (;;) {
        CRequestDetail newFile;
        CRequestDetail existing;
        {
            CScopedLock lock(GetDataItemLock());
            newFile = CRequestDetail(GetDisplayText(), 0, CBaseDataItem::GetSize(0),
                                     FormatDateTime(GetDate(), "?"), GetType());
            const std::string local = GetLocalPath();
            existing = CRequestDetail(local, 0, CBaseDataItem::GetSize(1),
                                      FormatDateTime(GetPathModifiedTime(local), "?"), GetType());
        }
        // Nothing of the tree is locked while the user thinks, and the fetches queued before
        // run meanwhile.
        FlushFetchWake();
        const int32_t answer =
            GetFetchBroker()->PostRequest(&m_requestNumber, newFile, existing, 1);
        if (answer != kRename || GetStatus() == kLinkStatusStopped)
            return answer;
        // A new name must be a free absolute path that no other node has taken.
        const std::string& path = existing.m_path;
        if (path.starts_with('/') && !PathExists(path, false) && ReserveLocalPath(path)) {
            SetSize(-1, 1);
            return answer;
        }
    }
}

// The first numbered variant of the local file that is neither on disk nor reserved by
// another node of the project.
bool CRemoteLinkItem::TakeNumberedName() {
    const std::string path = GetLocalPath();
    for (int32_t number = 1; number <= kMaxLocalNameCandidates; ++number) {
        const std::string candidate = MakeUniqueFileName(path, number, number);
        if (!candidate.empty() && ReserveLocalPath(candidate)) {
            SetSize(-1, 1);
            return true;
        }
    }
    return false;
}

// A job that only checks what is already on disk compares the local file with what the last
// transfer of the address learned; nothing is fetched.
void CRemoteLinkItem::CheckLocalCopy(CRemoteResource& request) {
    const bool known = GetSingletonResourceInfo()->Lookup(request) == 1;
    {
        CScopedLock lock(GetDataItemLock());
        {
            CNotifyPause pause(*this);
            if (known)
                UpdateFromResource(request);
            const std::string local = GetLocalPath();
            const int64_t size =
                local.starts_with('/') && FileExists(local) ? GetPathSize(local) : -1;
            int32_t status = kLinkStatusOffline;
            if (known && size < 0)
                status = kLinkStatusInfoOnly;
            else if (known)
                status =
                    size == CBaseDataItem::GetSize(0) ? kLinkStatusDownloaded : kLinkStatusInfoOnly;
            SetStatus(status);
        }
        NotifyObservers(kDataItemChangedData);
    }
    NotifyParentObservers(kLinkItemChildChanged);
}

// What the request takes of the node, read in one hold of the item lock.
struct CRemoteLinkItem::SRequestFacts {
    std::string localPath;
    std::string slashedUrl; // the URL with a '/' added, when the request's path is empty
    std::string referrer;
    std::string post;
    uint32_t flags = 0;
    int32_t category = 0;
    uint32_t logId = kNoLogId;
    bool hasTask = false;
    // Where a gzip body's coded download may be kept: a name reserved beside the local file,
    // or "" when none could be.
    std::string codedCopy;
};

// Under the item lock. A decoded page keeps its coded download beside itself: that name is
// reserved like the node's own, so that it never takes the file of another address ("x.gz"
// of the same site) and no later address is given it.
std::string CRemoteLinkItem::ReserveCodedCopy(const std::string& localPath) {
    ILinkProject* project = GetProject();
    CLinkIndex* index = project != nullptr ? project->GetLinkIndex() : nullptr;
    std::string reserved;
    if (index != nullptr && !localPath.empty())
        index->ReserveDerivedPath(GetPathNode(), localPath + ".gz", reserved);
    return reserved;
}

// Fills the request from the node's facts; gives the task kind.
int32_t CRemoteLinkItem::FillRequest(CRemoteResource& request, SRequestFacts& facts,
                                     int32_t cache) {
    request.AdoptLocalPath(std::move(facts.localPath));
    if (!facts.slashedUrl.empty())
        request.SetUrl(facts.slashedUrl);
    if (!facts.referrer.empty() && !IsLocalPathString(facts.referrer))
        request.SetText(kPropReferrer, facts.referrer);
    int32_t taskKind = kTaskKindListing;
    if ((facts.flags & kLinkItemFullDownload) != 0) {
        taskKind = kTaskKindDownload;
        request.SetText(kPropCodedCopyPath, facts.codedCopy);
        if (!facts.post.empty())
            request.SetBlob(kPropPostData, facts.post.data(),
                            static_cast<int32_t>(facts.post.size()));
    } else if ((facts.flags & kLinkItemInfoOnly) != 0 || facts.category == kLinkCategoryOtherSite ||
               facts.category == kLinkCategoryExternal) {
        taskKind = kTaskKindFileInfo;
    }
    const bool binaryResume = cache == 1 || (facts.flags & kLinkItemKeepExisting) != 0;
    request.SetTaskKind(taskKind, binaryResume ? 1 << kTaskFlagBinaryResume : 0);
    return taskKind;
}

CTransferTask* CRemoteLinkItem::PrepareRequest(CRemoteResource& request, int32_t cache) {
    // The cache is asked without the item lock; what it knows goes into the node below.
    const bool known = cache == 1 && GetSingletonResourceInfo()->Lookup(request) == 1;
    SRequestFacts facts;
    {
        CScopedLock lock(GetDataItemLock());
        if (GetStatus() != kLinkStatusWaiting)
            return nullptr;
        if (known) {
            CNotifyPause pause(*this);
            UpdateFromResource(request);
        }
        facts.localPath = GetLocalPath();
        if ((GetFlags() & kLinkItemFullDownload) != 0)
            facts.codedCopy = ReserveCodedCopy(facts.localPath);
        if (!request.HasPath())
            facts.slashedUrl = GetUrl() + "/";
        facts.referrer = GetReferrer();
        facts.flags = GetFlags();
        if ((facts.flags & kLinkItemFullDownload) != 0)
            facts.post = GetPostData();
        facts.category = GetCategory();
        facts.logId = static_cast<uint32_t>(GetKind());
        facts.hasTask = m_task != nullptr;
    }
    // The request, the log and the task are made between the node's two holds: the walker
    // thread starts every fetch, and the log registry and the allocator have locks of their
    // own, which every thread of the walk would otherwise wait for behind the item lock.
    const int32_t taskKind = FillRequest(request, facts, cache);
    uint32_t logId = facts.logId;
    // Each fetched node keeps one log of its own for all its fetches.
    uint32_t madeLog = logId == kNoLogId ? GetLogRegistry()->CreateLog() : kNoLogId;
    CTransferTask* madeTask = facts.hasTask ? nullptr : new CTransferTask();
    CTransferTask* task = nullptr;
    {
        CScopedLock lock(GetDataItemLock());
        if (GetStatus() == kLinkStatusWaiting) {
            CNotifyPause pause(*this);
            // A later fetch of a downloaded node continues its file without asking.
            if (taskKind == kTaskKindDownload)
                ChangeFlags(kLinkItemKeepExisting, 0);
            logId = static_cast<uint32_t>(GetKind());
            if (logId == kNoLogId) {
                logId = std::exchange(madeLog, kNoLogId);
                SetKind(static_cast<int32_t>(logId));
            }
            // A task let go of since the first hold leaves the node waiting for its next turn.
            if (m_task == nullptr)
                m_task = std::exchange(madeTask, nullptr);
            task = m_task;
            if (task != nullptr)
                task->AddRef();
        }
    }
    if (madeLog != kNoLogId)
        GetLogRegistry()->RemoveLog(madeLog);
    if (madeTask != nullptr)
        madeTask->Release();
    if (task != nullptr)
        request.SetInt(kPropLogId, static_cast<int32_t>(logId));
    return task;
}

} // namespace tollaven
