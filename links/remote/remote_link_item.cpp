#include "links/remote/remote_link_item.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/base/result_code.h"
#include "core/text/date_text.h"
#include "core/url/link_type.h"
#include "links/remote/remote_link_time.h"
#include "links/tree/link_index.h"
#include "links/tree/link_project.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/resource/resource_info_cache.h"
#include "net/session/request_broker.h"
#include "net/transfer/transfer_manager.h"
#include "net/transfer/transfer_task.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

std::atomic<CTransferManager*> g_fetchManager{nullptr};
std::atomic<CRequestBroker*> g_fetchBroker{nullptr};

// The values a walk puts into a request before its transfer adds its own: the local path,
// referrer, POST text, task kind and flags and log id, with a few to spare.
constexpr size_t kWalkRequestValues = 8;
// The request goes to the task whole and the transfer adds to it: one block from the start, with
// room for the walk's own values beside the transfer's. A block that grows on the worker's thread
// is freed there into this thread's heap, whose lock both threads then wait for.
constexpr size_t kRequestRoom = CRemoteResource::kTransferValueRoom + kWalkRequestValues;
// Requests made ready at the end of a scope that started fetches: as many as a walk's pass
// starts at most, its batch.
constexpr size_t kSpareRequests = 20;

// This thread's wake scopes: how deep, whether a wake waits for the outermost one's end, the
// ended tasks whose requests wait for that end to be stored in the resource-info cache and the
// tasks that wait for it to be completed (each with a reference), and the requests made ready
// for the next scope's fetches.
struct SFetchWakeState {
    int depth = 0;
    bool pending = false;
    std::vector<CTransferTask*> toStore;
    std::vector<ITaskItem*> toComplete;
    std::vector<std::unique_ptr<CRemoteResource>> spareRequests;
    size_t requestsTaken = 0;
};
thread_local SFetchWakeState t_fetchWake;

// A request's block is larger than what the allocator hands out from its quick lists: before it
// the allocator first sorts the small blocks other threads gave back, which may take a tenth of a
// millisecond after a burst of them. So the requests of the next pass are made once this pass's
// fetches are with the engine.
void MakeSpareRequests() {
    if (t_fetchWake.requestsTaken == 0)
        return;
    t_fetchWake.requestsTaken = 0;
    while (t_fetchWake.spareRequests.size() < kSpareRequests)
        t_fetchWake.spareRequests.push_back(std::make_unique<CRemoteResource>(kRequestRoom));
}

// The address a transfer that ended was served from, composed in a block this thread keeps.
thread_local CAddressUrlComposer t_servedUrls;
thread_local std::string t_servedUrl;

// Completes the task and lets go of the reference given with it, now or as this thread's
// outermost scope ends.
void CompleteFetchTask(CTransferTask* task) {
    if (t_fetchWake.depth == 0) {
        task->Complete();
        task->Release();
        return;
    }
    t_fetchWake.toComplete.push_back(task);
}

// What an ended transfer learned answers later requests of the address: stored now, or once
// this thread's scope has handed its fetches to the engine (a pass's fetches wait for nothing
// but what decides them).
void StoreResourceInfo(CTransferTask* task) {
    if (t_fetchWake.depth == 0) {
        GetSingletonResourceInfo()->Store(task->GetRequest());
        return;
    }
    task->AddRef();
    t_fetchWake.toStore.push_back(task);
}

void StoreHeldResourceInfo() {
    for (CTransferTask* task : t_fetchWake.toStore) {
        GetSingletonResourceInfo()->Store(task->GetRequest());
        task->Release();
    }
    t_fetchWake.toStore.clear();
}

void CompleteHeldTasks() {
    std::vector<ITaskItem*>& tasks = t_fetchWake.toComplete;
    if (tasks.empty())
        return;
    GetFetchManager()->GetQueue().CompleteTasks(tasks);
    for (ITaskItem* task : tasks)
        task->Release();
    // Kept with its room: a walk fills it again at every pass.
    tasks.clear();
}

} // namespace

CFetchWakeScope::CFetchWakeScope() {
    ++t_fetchWake.depth;
}

CFetchWakeScope::~CFetchWakeScope() {
    if (--t_fetchWake.depth != 0)
        return;
    FlushFetchWake();
    StoreHeldResourceInfo();
    CompleteHeldTasks();
    MakeSpareRequests();
}

void WakeFetchManager() {
    if (t_fetchWake.depth > 0)
        t_fetchWake.pending = true;
    else
        GetFetchManager()->Wake();
}

void FlushFetchWake() {
    if (!t_fetchWake.pending)
        return;
    t_fetchWake.pending = false;
    GetFetchManager()->WakeIfRoom();
}

void SetFetchServices(const CFetchServices& services) {
    g_fetchManager.store(services.manager);
    g_fetchBroker.store(services.broker);
}

CTransferManager* GetFetchManager() {
    CTransferManager* manager = g_fetchManager.load();
    return manager != nullptr ? manager : GetTransferManager();
}

CRequestBroker* GetFetchBroker() {
    CRequestBroker* broker = g_fetchBroker.load();
    return broker != nullptr ? broker : GetRequestBroker();
}

std::unique_ptr<CRemoteResource> CRemoteLinkItem::TakeRequest() {
    if (t_fetchWake.depth == 0)
        return std::make_unique<CRemoteResource>(kRequestRoom);
    ++t_fetchWake.requestsTaken;
    std::vector<std::unique_ptr<CRemoteResource>>& spares = t_fetchWake.spareRequests;
    if (spares.empty())
        return std::make_unique<CRemoteResource>(kRequestRoom);
    std::unique_ptr<CRemoteResource> request = std::move(spares.back());
    spares.pop_back();
    return request;
}

CRemoteLinkItem* CRemoteLinkItem::Create(CSiteItem* siteItem, bool classify,
                                         ILinkProject* project) {
    auto* item = new CRemoteLinkItem(siteItem, classify);
    item->SetProjectOfNew(project);
    return item;
}

CLinkItem* CRemoteLinkItem::Create() const {
    return Create(GetSiteItem(), false, GetProject());
}

CRemoteLinkItem::~CRemoteLinkItem() {
    if (m_task != nullptr) {
        m_task->Complete();
        m_task->Release();
    }
}

void CRemoteLinkItem::ReleaseTask() {
    CTransferTask* task = nullptr;
    {
        CScopedLock lock(GetDataItemLock());
        std::swap(task, m_task);
    }
    if (task != nullptr) {
        task->Complete();
        task->Release();
    }
}

int32_t CRemoteLinkItem::GetTaskState() {
    CTransferTask* task = GetTask(true);
    if (task == nullptr)
        return kTaskNew;
    const int32_t state = task->GetState();
    task->Release();
    return state;
}

CTransferTask* CRemoteLinkItem::GetTask(bool addRef) {
    CScopedLock lock(GetDataItemLock());
    if (m_task != nullptr && addRef)
        m_task->AddRef();
    return m_task;
}

std::string CRemoteLinkItem::GetServedUrl() const {
    CScopedLock lock(GetDataItemLock());
    return m_servedUrl;
}

void CRemoteLinkItem::UpdateFromTask(CTaskStatus& status) {
    status = CTaskStatus();
    CTransferTask* task = nullptr;
    {
        CScopedLock lock(GetDataItemLock());
        if (GetStatus() != kLinkStatusProcessing)
            return;
        if (m_task == nullptr || m_task->GetState() == kTaskCompleted) {
            // The task vanished or was completed without the walker seeing its end.
            if (m_task != nullptr)
                m_task->Release();
            m_task = nullptr;
            SetStatus(kLinkStatusStopped, true);
            return;
        }
        task = m_task;
        task->AddRef();
    }
    // The task's locks are taken without the item lock.
    task->GetStatus(status);
    const bool ended = status.state == kTaskStopped || status.state == kTaskFinished;
    SServedFacts end;
    if (ended) {
        // The cache and the node read the task's own request, each in one hold of its lock,
        // and copy only the facts they keep.
        StoreResourceInfo(task);
        task->GetRequest().ReadLocked([&end](const CRemoteResource& locked) {
            end = ReadServedFacts(locked);
            end.bytes = {locked.GetInt64Or(kPropBytesSent, 0),
                         locked.GetInt64Or(kPropBytesReceived, 0),
                         locked.GetInt64Or(kPropAttemptDownloaded, 0)};
            locked.ComposeRequestUrl(t_servedUrls, t_servedUrl);
        });
    }
    bool complete = false;
    {
        CScopedLock lock(GetDataItemLock());
        if (GetStatus() == kLinkStatusProcessing && m_task == task) {
            if (ended) {
                // Kept only when the transfer was served from another address.
                if (IsUrl(t_servedUrl))
                    m_servedUrl.clear();
                else
                    m_servedUrl = t_servedUrl;
            }
            ApplyEnd(status, ended ? &end : nullptr);
            const int32_t now = GetStatus();
            if (now == kLinkStatusDownloaded || now == kLinkStatusParsed) {
                m_task = nullptr; // its reference is released below
                complete = true;
            }
        }
    }
    if (complete) {
        CompleteFetchTask(task); // with the node's reference
        WakeFetchManager();
    }
    task->Release();
}

// Under the item lock.
void CRemoteLinkItem::ApplyEnd(const CTaskStatus& status, const SServedFacts* end) {
    const uint32_t before = GetStamp();
    const int32_t statusBefore = GetStatus();
    {
        CNotifyPause pause(*this);
        if (end != nullptr) {
            // A finished download counts what it fetched as well: end is set at every end.
            const bool downloaded =
                status.state == kTaskFinished && status.operation == kTaskOperationDownload;
            AddStatsBytes({end->bytes[0], end->bytes[1], downloaded ? end->bytes[2] : 0});
            ApplyServedFacts(*end);
            // A body that came without a coding kept no copy: its name is free again.
            CLinkIndex* pathNode = GetPathNode();
            if (!end->coded && pathNode != nullptr)
                pathNode->ReleaseDerivedPath();
        }
        if (status.state == kTaskFinished) {
            if (status.operation == kTaskOperationDownload) {
                SetStatus(kLinkStatusDownloaded);
            } else if (status.operation == kTaskOperationFileInfo) {
                SetStatus(kLinkStatusInfoOnly);
            } else {
                // The code reads as "too many redirects" in the texts; kept for a finished
                // task that did neither of the two things a walk asks for.
                SetBroken(kResultTooManyRedirects);
            }
        } else if (status.state == kTaskStopped) {
            switch (status.result) {
            case kResultStopped:
                SetStatus(kLinkStatusStopped);
                break;
            case kResultNotSupported:
                SetStatus(kLinkStatusNotSupported);
                break;
            case kResultHttpRedirectOutside:
                SetType(kLinkTypeHttpRedirect);
                SetStatus(kLinkStatusRedirected);
                break;
            default:
                SetBroken(status.result);
                break;
            }
        } else {
            // While the transfer runs the sizes only grow.
            SetSize(status.localBytes, 1);
            if (status.remoteBytes > CBaseDataItem::GetSize(0))
                SetSize(status.remoteBytes, 0);
        }
    }
    if (GetStamp() != before)
        NotifyObservers(kDataItemChangedData);
    if (GetStatus() != statusBefore)
        NotifyParentObservers(kLinkItemChildChanged);
}

int32_t CRemoteLinkItem::Stop(bool force) {
    CTransferTask* task = nullptr;
    uint32_t question = 0;
    {
        CScopedLock lock(GetDataItemLock());
        if (!CanStop())
            return 0;
        SetStatus(kLinkStatusStopped, true);
        question = m_requestNumber.load();
        if (m_task != nullptr) {
            task = m_task;
            task->AddRef();
        }
    }
    if (question != 0)
        GetFetchBroker()->CancelRequest(question);
    if (task != nullptr) {
        const int32_t state = task->GetState();
        if (!force && state != kTaskFinished) {
            task->Stop();
        } else {
            task->Complete();
            if (!force && state == kTaskFinished) {
                // A finished transfer that nobody will look at again: the node lets it go.
                CScopedLock lock(GetDataItemLock());
                if (m_task == task) {
                    m_task = nullptr;
                    task->Release();
                }
            }
        }
        task->Release();
    }
    GetFetchManager()->Wake();
    return 1;
}

void CRemoteLinkItem::UpdateFromResource(const CRemoteResource& resource) {
    SServedFacts facts;
    resource.ReadLocked(
        [&facts](const CRemoteResource& locked) { facts = ReadServedFacts(locked); });
    CScopedLock lock(GetDataItemLock());
    ApplyServedFacts(facts);
}

CRemoteLinkItem::SServedFacts CRemoteLinkItem::ReadServedFacts(const CRemoteResource& resource) {
    SServedFacts facts;
    facts.hasRemoteTime = resource.GetText(kPropRemoteTime, facts.remoteTime);
    facts.hasRemoteSize = resource.GetInt64(kPropRemoteSize, facts.remoteSize);
    facts.hasLocalSize = resource.GetInt64(kPropLocalSize, facts.localSize);
    if (!resource.GetInt(kPropLinkType, facts.type))
        facts.type = kLinkTypeUnknown;
    const std::string encoding = resource.GetTextValue(kPropContentEncoding);
    facts.coded = EqualsNoCase(encoding, "gzip") || EqualsNoCase(encoding, "x-gzip");
    return facts;
}

void CRemoteLinkItem::ApplyServedFacts(const SServedFacts& facts) {
    CDateTime date;
    if (facts.hasRemoteTime && ReadRemoteTime(facts.remoteTime, date))
        SetDate(date);
    if (facts.hasRemoteSize)
        SetSize(facts.remoteSize, 0);
    if (facts.hasLocalSize)
        SetSize(facts.localSize, 1);
    // 0 says the server told nothing of the type: a listing or page that failed keeps its own.
    const int32_t type = facts.type;
    if (type != kLinkTypeUnknown)
        SetType(type >= 1 && type < kLinkTypeCount ? type : kLinkTypeFile);
}

} // namespace tollaven
