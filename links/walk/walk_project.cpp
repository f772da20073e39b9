// The walker project's thread: batches, their fetches and waits, and what a fetch's end adds.
#include "links/walk/walk_project.h"

#include <algorithm>
#include <mutex>

#include "core/base/result_code.h"
#include "core/files/file_system.h"
#include "core/files/local_path.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/url/url_resolve.h"
#include "links/extract/link_collector.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "links/tree/link_stats.h"
#include "links/walk/redirect_target.h"
#include "links/walk/walk_batch.h"
#include "links/walk/walk_parse_pool.h"
#include "net/http/http_session.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/transfer/transfer_task.h"
#include "platform/kernel/clock.h"

namespace tollaven {
namespace {

// How many times as long as the last renumbering took a walk waits before the next.
constexpr int64_t kRenumberPause = 100;
// The threads that parse fetched pages beside the walker thread.
constexpr size_t kParseThreads = 2;

// The redirects that led to `node`, its own included: each redirect's target hangs under the
// Redirected node, so they are the Redirected nodes from it upwards.
int32_t CountRedirectHops(CLinkItem* node) {
    CScopedLock lock(GetDataItemLock());
    int32_t hops = 0;
    for (CLinkItem* item = node; item != nullptr && item->GetType() == kLinkTypeHttpRedirect;
         item = CLinkItem::FromItem(item->GetParent(false)))
        ++hops;
    return hops;
}

} // namespace

int32_t CWalkProject::Run() {
    IWalkReportSink* report = nullptr;
    {
        CScopedLock lock(m_queueLock);
        report = m_reportSinks[0] != nullptr ? m_reportSinks[0] : m_reportSinks[1];
    }
    if (IsStopRequested())
        return Finish(report != nullptr ? kWalkReportStopped : kWalkStopped);
    if (report != nullptr) {
        m_reportStartTick.store(GetTickCount32());
        m_reportEndTick.store(0xFFFFFFFF);
        report->WriteLine(0, "No report.");
        return Finish(kWalkReportDone);
    }
    m_walkStartTick.store(GetTickCount32());
    m_walkEndTick.store(0xFFFFFFFF);
    m_statsAtStart.store(m_stats->CountEnded(false));
    CWalkBatch batch(kBatchSize);
    // Destroyed before the batch, which its parses wake when it has room for the links they
    // queued.
    CWalkParsePool parsePool(
        kParseThreads, [this](CLinkItem* node) { ParseFetched(node); },
        [&batch] { batch.WakeIfRoom(); });
    {
        CScopedLock lock(m_queueLock);
        m_parsePool = &parsePool;
        m_batch = &batch;
    }
    while (!IsStopRequested()) {
        {
            CFetchWakeScope wakeOnce;
            FillBatch(batch);
        }
        if (batch.IsEmpty()) {
            batch.ReleaseLeft();
            if (EndWalkIfIdle()) {
                CallOwner(kWalkDone, true);
                return kWalkDone;
            }
            // Pages are being parsed, or only nodes whose earlier transfer still has its worker
            // wait: look again when a parse ends, or soon.
            batch.Wait(GetStopEvent(), kBatchWaitMs);
            continue;
        }
        ProcessBatch(batch);
    }
    batch.RemoveAll();
    // The parses see the stop at their next token. They end before the nodes are stopped, so
    // that links a parse queued just before the stop are stopped too.
    while (!parsePool.WaitIdle(kBatchWaitMs)) {
    }
    StopItems();
    {
        CScopedLock lock(m_queueLock);
        m_parsePool = nullptr;
        m_batch = nullptr;
    }
    return Finish(kWalkStopped);
}

bool CWalkProject::EndWalkIfIdle() {
    {
        CScopedLock lock(m_queueLock);
        // A page being parsed may still queue links, and so may a mask whose children are
        // still joining (its last run wakes the thread).
        if (m_queue.GetCount() != 0 || m_masksJoining != 0 ||
            (m_parsePool != nullptr && !m_parsePool->IsIdle()))
            return false;
        for (CLinkItem* start : m_starts) {
            if (CSiteItem* site = start->GetSiteItem())
                site->SetReplaceAnswer(0);
        }
        m_added = true;
        RenumberIfAdded(true);
        m_walkEndTick.store(GetTickCount32());
        m_finishCode.store(kWalkDone);
        // Before the next run, which a Wake may start from now on, sets its own.
        m_parsePool = nullptr;
        m_batch = nullptr;
        // Under the queue lock, so that a Wake that queues a node now starts a new thread.
        OnThreadExit(kWalkDone);
    }
    return true;
}

int32_t CWalkProject::Finish(int32_t code) {
    {
        CScopedLock lock(m_queueLock);
        if (IsStopRequested()) {
            code = m_reportSinks[0] != nullptr ? kWalkReportStopped : kWalkStopped;
            if (m_reportSinks[0] != nullptr)
                m_reportSinks[0]->WriteLine(6, "\r\nStopped...\r\n");
            if (m_reportSinks[1] != nullptr)
                m_reportSinks[1]->WriteLine(1, "Report generating stopped.");
        }
        if (m_reportSinks[0] != nullptr || m_reportSinks[1] != nullptr) {
            for (IWalkReportSink*& sink : m_reportSinks) {
                if (sink != nullptr)
                    sink->Release();
                sink = nullptr;
            }
            m_reportEndTick.store(GetTickCount32());
        } else {
            RenumberIfAdded(true);
            m_walkEndTick.store(GetTickCount32());
        }
        m_finishCode.store(code);
        OnThreadExit(code);
    }
    CallOwner(code, true);
    return code;
}

void CWalkProject::CallOwner(int32_t code, bool forced) {
    CScopedLock lock(m_ownerLock);
    if (m_owner == nullptr)
        return;
    const uint32_t now = GetTickCount32();
    if (!forced) {
        const auto wait = static_cast<uint32_t>(std::min(GetStartItemCount(), 1000));
        if (!m_ownerPending || now - m_ownerLastTick < wait)
            return;
    }
    m_ownerPending = false;
    m_ownerLastTick = now;
    m_owner(m_ownerContext, code, 0);
}

std::vector<CLinkItem*> CWalkProject::TakeQueued(size_t most) {
    std::vector<CLinkItem*> nodes;
    nodes.reserve(most);
    CScopedLock lock(m_queueLock);
    CScopedLock itemLock(GetDataItemLock());
    uint32_t id = 0;
    while (nodes.size() < most && m_queue.Take(id)) {
        if (CLinkItem* node = FindItem(id, true))
            nodes.push_back(node);
    }
    return nodes;
}

// Under the item lock.
bool CWalkProject::IsWaitingToWalk(CLinkItem* node) {
    if (node->GetStatus() == kLinkStatusMaxRecursion) {
        const CSiteItem* site = node->GetSiteItem();
        if (site != nullptr && site->GetIntOption(kSiteFinishOnMaxRec) != 0)
            node->SetStatus(kLinkStatusWaiting, true);
    }
    return node->GetStatus() == kLinkStatusWaiting;
}

bool CWalkProject::IsWaitingForParse(const CLinkItem& node) {
    // While a walk runs a Downloaded page is on its way to the parse pool; at rest it is one
    // that a saved queue caught before its parse, and its links are still to be found. A local
    // file of another type is Downloaded once registered, and read no further.
    if (node.GetStatus() != kLinkStatusDownloaded || !node.IsPrimary())
        return false;
    if (node.GetProtocol() != kLinkProtocolLocal)
        return IsReadForLinks(node);
    const int32_t type = node.GetType();
    return type == kLinkTypeLocalFolder || type == kLinkTypeVirtualFolder ||
           ((type == kLinkTypeHtml || type == kLinkTypeUrlList) && IsReadForLinks(node));
}

// Most nodes a walk queues are duplicates, whose whole step is to copy their primary: a run of
// queued nodes is taken in one hold of the queue lock and walked in one hold of the item lock,
// which is let go only to start a fetch or to parse, rather than taken several times a node.
bool CWalkProject::FillBatch(CWalkBatch& batch) {
    std::vector<uint32_t> later;
    std::vector<CLinkItem*> taken;
    std::vector<CLinkItem*> released;
    while (batch.GetCount() < static_cast<size_t>(kBatchSize)) {
        std::vector<CLinkItem*> run =
            TakeQueued(static_cast<size_t>(kBatchSize) - batch.GetCount());
        if (run.empty())
            break;
        {
            std::unique_lock itemLock(GetDataItemLock());
            for (CLinkItem* node : run) {
                if (!IsWaitingToWalk(node)) {
                    released.push_back(node);
                    continue;
                }
                if (node->ProcessUntilFetch()) {
                    itemLock.unlock();
                    node->StartFetch();
                    itemLock.lock();
                }
                CLinkItem* primary = node->GetPrimaryReference();
                released.push_back(primary);
                if (primary == node && node->GetStatus() == kLinkStatusWaiting) {
                    // Its earlier transfer still has a worker: taken again after this batch.
                    later.push_back(node->GetId());
                    released.push_back(node);
                    continue;
                }
                taken.push_back(node);
                if (primary->GetStatus() == kLinkStatusDownloaded) {
                    itemLock.unlock();
                    ParseContent(primary);
                    itemLock.lock();
                }
                primary->SyncDuplicates();
            }
        }
        // A node's last reference may go here, and the batch listens to tasks: neither under
        // the item lock.
        for (CLinkItem* node : released)
            node->Release();
        released.clear();
        for (CLinkItem* node : taken)
            batch.Add(node);
        taken.clear();
    }
    if (!later.empty()) {
        CScopedLock lock(m_queueLock);
        m_queue.Append(later.data(), static_cast<uint32_t>(later.size()));
    }
    // The engine is woken for the fetches started as soon as they are, not after the rest of
    // the pass.
    FlushFetchWake();
    return !batch.IsEmpty();
}

void CWalkProject::ProcessBatch(CWalkBatch& batch) {
    batch.SetConnectionLimit(GetSettingsStore()->GetIntValue(kSettingMaxConnects));
    Retire(batch, true);
    while (!batch.IsEmpty() && !IsStopRequested()) {
        // Until a task of the batch reaches an end, a stop is asked or 100 ms passed.
        const bool changed = batch.Wait(GetStopEvent(), kBatchWaitMs);
        if (IsStopRequested())
            return;
        Retire(batch, !changed);
    }
}

// Looks at the nodes whose task reached an end (with `all`, at every node), lets go of those
// that ended and refills the batch. Which entries are still in progress is read in one hold of
// the item lock for the whole batch; the tasks are asked without it.
void CWalkProject::Retire(CWalkBatch& batch, bool all) {
    // The fetches that end and start here wake the transfer manager once, as this returns.
    CFetchWakeScope wakeOnce;
    // The entries the last pass left: the workers that told of their ends are done with them.
    batch.ReleaseLeft();
    ITaskItem* waker = nullptr;
    const std::vector<ITaskItem*> changed = batch.TakeChanged(&waker);
    enum EVerdict : uint8_t { kKeep, kCheck, kLeave };
    std::vector<EVerdict> verdicts(batch.GetCount(), kLeave);
    {
        CScopedLock lock(GetDataItemLock());
        for (size_t i = 0; i < batch.GetCount(); ++i) {
            const CWalkBatch::SEntry& entry = batch[i];
            if (!entry.node->IsPrimary() || entry.node->GetStatus() != kLinkStatusProcessing)
                continue;
            const bool moved = all || entry.task == nullptr ||
                               std::binary_search(changed.begin(), changed.end(),
                                                  static_cast<ITaskItem*>(entry.task));
            verdicts[i] = moved ? kCheck : kKeep;
        }
    }
    // The task whose end woke this thread is completed last: its worker is likely still in
    // that end's notification, holding the task's lock that completing it takes.
    size_t last = verdicts.size();
    for (size_t i = 0; i < verdicts.size(); ++i) {
        if (verdicts[i] == kCheck && waker != nullptr && batch[i].task == waker)
            last = i;
    }
    const auto entryAt = [last, count = verdicts.size()](size_t step) {
        if (last == count)
            return step;
        if (step == count - 1)
            return last;
        return step < last ? step : step + 1;
    };
    bool left = false;
    for (size_t step = 0; step < verdicts.size(); ++step) {
        const size_t i = entryAt(step);
        if (verdicts[i] == kCheck) {
            CLinkItem* node = batch[i].node;
            CheckFetched(node);
            verdicts[i] = node->SyncDuplicatesIfEnded() == kLinkStatusProcessing ? kKeep : kLeave;
        }
        if (IsStopRequested())
            return;
        left = left || verdicts[i] == kLeave;
    }
    // From the back, so that the indexes of the entries still to go stay as they were.
    for (size_t i = verdicts.size(); i-- > 0;) {
        if (verdicts[i] == kLeave)
            batch.Leave(i);
    }
    if (left) {
        CScopedLock lock(m_ownerLock);
        m_ownerPending = true;
    }
    FillBatch(batch);
    RenumberIfAdded(false);
    CallOwner(0, false);
}

// Renumbering walks the whole tree while a walk adds links after nearly every fetch, which made
// a walk's time grow with the square of its size. So the walk renumbers again only once
// kRenumberPause times as long as the last renumbering took has passed: renumbering takes about
// one per cent of the walk's time (it holds the item lock, so every thread of the walk waits
// meanwhile), and the numbers lag the tree by no more than that pause (about a quarter of a
// second on a tree of a hundred thousand nodes). The end of a walk renumbers at once.
void CWalkProject::RenumberIfAdded(bool now) {
    CScopedLock lock(m_queueLock);
    if (!m_added)
        return;
    const int64_t start = GetMicrosecondsSinceStart();
    if (!now && start - m_renumberedAt < kRenumberPause * m_renumberCost)
        return;
    m_added = false;
    m_items->Renumber();
    m_renumberedAt = GetMicrosecondsSinceStart();
    m_renumberCost = m_renumberedAt - start;
}

void CWalkProject::CheckFetched(CLinkItem* node) {
    CTaskStatus status;
    node->UpdateFromTask(status);
    if (status.state == kTaskQueued || status.state == kTaskRunning)
        return;
    int32_t now = 0;
    bool hasLinksToRead = false;
    {
        // One hold for what the getters would each take the lock for.
        CScopedLock lock(GetDataItemLock());
        now = node->GetStatus();
        hasLinksToRead = now == kLinkStatusDownloaded && HasLinksToRead(*node);
    }
    if (now == kLinkStatusDownloaded) {
        // What has nothing to read ends at once: a hand-over would cost more.
        if (m_parsePool != nullptr && hasLinksToRead) {
            node->AddRef();
            m_parsePool->Submit(node);
        } else {
            ParseContent(node);
        }
    } else if (now == kLinkStatusRedirected) {
        AddRedirectTarget(node);
    }
}

void CWalkProject::ParseFetched(CLinkItem* node) {
    WaitForParseTurn();
    ParseContent(node);
    node->SyncDuplicates();
}

void CWalkProject::HoldParses(int32_t allowed) {
    CScopedLock lock(m_parseHoldLock);
    m_parsesAllowed = allowed;
    if (allowed == 0)
        m_parseGate.Reset();
    else
        m_parseGate.Set();
}

void CWalkProject::WaitForParseTurn() {
    for (;;) {
        {
            CScopedLock lock(m_parseHoldLock);
            if (m_parsesAllowed < 0)
                return;
            if (m_parsesAllowed > 0) {
                if (--m_parsesAllowed == 0)
                    m_parseGate.Reset();
                return;
            }
        }
        // A stopped walk parses what it holds at once: the parse sees the stop and ends it.
        if (WaitForEither(m_parseGate, GetStopEvent(), kInfinite) != 0)
            return;
    }
}

// A redirect to another server becomes the redirected node's only child link, one level deeper.
// A chain of them ends where one request's redirects end: two servers that send the walk to each
// other, or one that sends it on to ever new addresses, would otherwise keep it going for ever.
void CWalkProject::AddRedirectTarget(CLinkItem* node) {
    if (CountRedirectHops(node) > CHttpSession::kMaxRedirects) {
        node->SetBroken(kResultTooManyRedirects, true);
        return;
    }
    CTransferTask* task = node->GetTask(true);
    if (task == nullptr)
        return;
    CRemoteResource request;
    task->GetRequest(request);
    task->Release();
    std::string location;
    request.GetText(kPropResourceName, location);
    CRemoteLinkItem* child = MakeRedirectTarget(*node, location, this);
    CDataItemArray found{child};
    AddChildLinks(node, found);
}

void CWalkProject::WaitForMasksToJoin() {
    // A mask's children join in runs while the walk already fetches the first. A link that
    // joined before a later run would hold that run's address first, and the mask's own node
    // would join as its duplicate and take its state (a deeper level, Max recursion, Filtered)
    // instead of being fetched as the mask asks. The wait is bounded by the making of the
    // mask's nodes, which waits for nothing of the walk's.
    m_masksJoined.Wait(kInfinite);
}

void CWalkProject::AddChildLinks(CLinkItem* page, CDataItemArray& found) {
    WaitForMasksToJoin();
    if (GetLinkIndex() != nullptr && page->GetType() == kLinkTypeLocalFolder)
        DropVanishedLocalChildren(page);
    CDataItemArray kept;
    {
        // The queue lock is held over the whole page, so that the walker thread never takes a
        // queued node that is not in the set yet, and so that the page stays in the project
        // (Clear and RemoveItem take it too). The queue lock comes before the item lock.
        CScopedLock lock(m_queueLock);
        // The parse threads and the walker thread all take the item lock, which nearly every
        // call below takes again: held over a run of links, a page of a few links costs one
        // contended acquisition instead of several per link, and a page of thousands of links
        // still lets the other threads in between runs.
        std::unique_lock itemLock(GetDataItemLock());
        size_t inRun = 0;
        const auto nextLink = [&itemLock, &inRun] {
            if (++inRun < kLinksPerLockHold)
                return;
            inRun = 0;
            itemLock.unlock();
            itemLock.lock();
        };
        // A page taken out of the project meanwhile gets no children; only a page parsed
        // again has children that a link can be found among.
        const bool pageGone = IsItemMissing(page->GetId());
        const bool hasChildren = !pageGone && page->GetChildCount() != 0;
        for (size_t done = 0; done < found.size(); ++done) {
            CBaseDataItem* item = found[found.size() - 1 - done];
            CLinkItem* node = CLinkItem::FromItem(item);
            if (node == nullptr) {
                if (item != nullptr)
                    item->Release();
                continue;
            }
            CLinkItem* existing = hasChildren ? FindExistingChild(page, node) : nullptr;
            if (existing != nullptr) {
                existing->UpdateFromItem(node);
                existing->Release();
                node->Release();
                nextLink();
                continue;
            }
            kept.push_back(node);
            nextLink();
        }
        std::reverse(kept.begin(), kept.end());
        // A page of a few links joins them in the hold it has (the lock is re-entrant); a
        // larger one lets the other threads in between the runs in which they join.
        if (kept.size() > kLinksPerLockHold)
            itemLock.unlock();
        JoinNewNodes(page, kept);
    }
    found.clear();
    for (CBaseDataItem* item : kept)
        item->Release();
}

// The page's child of the node's address, with a reference; callers hold the item lock.
CLinkItem* CWalkProject::FindExistingChild(CLinkItem* page, CLinkItem* node) {
    if (node->GetShellItemId() != nullptr)
        return page->FindChildByAddress(node, false, true);
    CLinkIndex* index = GetLinkIndex();
    const std::string key = node->GetIndexKey();
    CLinkIndex* entry = key.empty() || index == nullptr
                            ? nullptr
                            : index->FindIndexNode(key, node->GetUrl().empty());
    return FindChildOfAddress(page, entry);
}

// The child of the page that has the address of the index entry, with a reference; null when
// there is none. A page linked from every other page has as many nodes as there are pages, so
// the shorter of its chain and the page's children is searched.
CLinkItem* CWalkProject::FindChildOfAddress(CLinkItem* page, CLinkIndex* entry) {
    if (entry == nullptr || entry->GetPrimary() == nullptr)
        return nullptr;
    CLinkItem* existing = nullptr;
    if (entry->GetCount() <= page->GetChildCount()) {
        for (CLinkItem* item = entry->GetPrimary(); item != nullptr && existing == nullptr;
             item = item->GetNextDuplicate()) {
            if (item->GetParent(false) == page)
                existing = item;
        }
    } else {
        for (int32_t i = 0; i < page->GetChildCount() && existing == nullptr; ++i) {
            CLinkItem* child = CLinkItem::FromItem(page->GetChild(i, false));
            if (child != nullptr && child->GetIndexNode() == entry)
                existing = child;
        }
    }
    if (existing != nullptr)
        existing->AddRef();
    return existing;
}

// Files that vanished since the folder was last listed leave the tree.
void CWalkProject::DropVanishedLocalChildren(CLinkItem* page) {
    CDataItemArray gone;
    {
        CScopedLock lock(GetDataItemLock());
        for (int32_t i = page->GetChildCount() - 1; i >= 0; --i) {
            CLinkItem* child = CLinkItem::FromItem(page->GetChild(i, false));
            if (child == nullptr || child->GetProtocol() != kLinkProtocolLocal)
                continue;
            CLinkIndex* entry = child->GetIndexNode();
            CLinkItem* first = entry != nullptr ? entry->GetPrimary() : nullptr;
            if (first == nullptr)
                continue;
            const std::string path = first->GetLocalPath();
            if (path.starts_with('/') && !PathExists(path, false))
                gone.push_back(child);
        }
    }
    if (!gone.empty()) {
        CScopedLock lock(m_queueLock);
        m_items->RemoveArray(gone);
    }
}

} // namespace tollaven
