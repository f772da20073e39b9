// The walker project's nodes: adding start items and their folder chains, registering and
// queueing nodes, stopping, restarting, removing and emptying.
#include <malloc.h>

#include <algorithm>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/files/local_path.h"
#include "core/log/log_registry.h"
#include "core/url/url_parts.h"
#include "core/url/url_scheme.h"
#include "links/extract/link_collector.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "links/tree/link_local_file.h"
#include "links/tree/link_stats.h"
#include "links/walk/mask_children.h"
#include "links/walk/walk_batch.h"
#include "links/walk/walk_project.h"
#include "net/transfer/transfer_manager.h"

namespace tollaven {
namespace {

// The node and all its descendants, each with a reference; the node first.
std::vector<CLinkItem*> CollectTree(CLinkItem* top) {
    class CCollector : public IDataItemVisitor {
    public:
        void Visit(CBaseDataItem* item) override {
            if (auto* link = CLinkItem::FromItem(item)) {
                link->AddRef();
                m_items.push_back(link);
            }
        }
        std::vector<CLinkItem*> m_items;
    };
    CCollector collector;
    top->AddRef();
    collector.m_items.push_back(top);
    top->VisitDescendants(collector);
    return std::move(collector.m_items);
}

void ReleaseAll(std::vector<CLinkItem*>& items) {
    for (CLinkItem* item : items)
        item->Release();
    items.clear();
}

// Takes the node and those after it in its duplicate chain out of the chain, from the chain's
// end. A node that leaves from the front renumbers every node after it, so nodes destroyed one
// by one in tree order would cost the square of a chain's length (a start page that every page
// links to has as many nodes as the site has pages). Only nodes among `leaving` go (made from
// `items`, all the nodes that go, when first needed); others stay in the chain.
void LeaveChainFromItsEnd(CLinkItem* link, const CDataItemArray& items,
                          std::unordered_set<const CBaseDataItem*>& leaving) {
    CScopedLock lock(GetDataItemLock());
    // A node that no other follows costs nothing when it leaves with its destruction (the
    // caller asks only for nodes that had a follower, but a chain may have changed since).
    if (link->GetNextDuplicate() == nullptr)
        return;
    if (leaving.empty())
        leaving.insert(items.begin(), items.end());
    CLinkItem* node = link;
    while (node->GetNextDuplicate() != nullptr)
        node = node->GetNextDuplicate();
    while (true) {
        CLinkItem* previous = node->GetPreviousDuplicate();
        if (leaving.count(node) != 0)
            node->DetachFromIndex();
        if (node == link)
            break;
        node = previous;
    }
}

// Below this many logs, letting them go on a thread of their own costs more than it saves.
constexpr size_t kLogsToLetGoAside = 1024;

// The logs of the duplicate chains among `items` (a node without duplicates is a chain of one)
// whose every node `leaves`: the nodes of a chain share the log of its first node. Takes the
// item lock.
template <typename Items, typename Leaves>
void CollectChainLogs(const Items& items, Leaves leaves, std::vector<uint32_t>& logs) {
    CScopedLock lock(GetDataItemLock());
    for (CBaseDataItem* item : items) {
        CLinkItem* head = CLinkItem::FromItem(item);
        if (head == nullptr || head->GetKind() == 0 || head->GetPreviousDuplicate() != nullptr)
            continue;
        bool whole = true;
        for (CLinkItem* node = head->GetNextDuplicate(); node != nullptr && whole;
             node = node->GetNextDuplicate())
            whole = leaves(node);
        if (whole)
            logs.push_back(static_cast<uint32_t>(head->GetKind()));
    }
}

// A URL mask's first run of children is small, so that the walk's first fetches start at
// once; later runs are larger, each joining in one hold of the queue lock.
constexpr size_t kFirstMaskRun = 32;
constexpr size_t kMaskRun = 256;

} // namespace

CWalkProject* CWalkProject::Create() {
    return new CWalkProject();
}

CWalkProject::CWalkProject() : m_items(CDataItemSet::Create()), m_stats(new CLinkStats()) {}

CWalkProject::~CWalkProject() {
    // The last release comes when the program or its queue document ends: memory given back
    // to the system now would only cost the time of giving it back.
    m_emptying.store(true);
    Stop();
    Empty();
    m_items->Release();
    m_stats->Release();
}

int32_t CWalkProject::AddRef() {
    return m_refCount.fetch_add(1) + 1;
}

int32_t CWalkProject::Release() {
    const int32_t count = m_refCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

// Read without the queue lock: nodes ask under the item lock, which comes after it. The index
// is only ever released under the item lock, so a caller holding that lock keeps it alive.
CLinkIndex* CWalkProject::GetLinkIndex() {
    return m_index.load();
}

CLinkStats* CWalkProject::GetLinkStats() {
    return m_stats;
}

void CWalkProject::SetOwnerCallback(OwnerCallback callback, void* context) {
    CScopedLock lock(m_ownerLock);
    m_owner = callback;
    m_ownerContext = context;
}

void CWalkProject::SetReportSinks(IWalkReportSink* first, IWalkReportSink* second) {
    {
        CScopedLock lock(m_queueLock);
        for (IWalkReportSink* sink : m_reportSinks) {
            if (sink != nullptr)
                sink->Release();
        }
        m_reportSinks[0] = first;
        m_reportSinks[1] = second;
    }
    if ((first != nullptr || second != nullptr) && !IsRunning())
        Start();
}

uint32_t CWalkProject::GetLastStartId() {
    CScopedLock lock(m_queueLock);
    return m_lastStartId;
}

uint32_t CWalkProject::GetWaitingCount() {
    CScopedLock lock(m_queueLock);
    return m_queue.GetCount();
}

int32_t CWalkProject::GetStartItemCount() {
    CScopedLock lock(m_queueLock);
    return static_cast<int32_t>(m_starts.size());
}

void CWalkProject::GetQueueIndexes(uint32_t& read, uint32_t& write, uint32_t& capacity) {
    CScopedLock lock(m_queueLock);
    read = m_queue.GetRead();
    write = m_queue.GetWrite();
    capacity = m_queue.GetCapacity();
}

// --- Adding ---

int32_t CWalkProject::AddSite(CSiteItem* site, bool clear) {
    if (site == nullptr)
        return 0;
    CScopedLock addLock(m_addLock);
    if (clear) {
        Stop();
        Clear();
    } else if (!IsNewStartUrl(site->GetTextOption(kSiteUri))) {
        return 0;
    }
    std::unique_ptr<CMaskChildren> children;
    CLinkItem* start = nullptr;
    uint32_t stops = 0;
    {
        CScopedLock lock(m_queueLock);
        const int32_t kind = site->GetIntOption(kSiteDownloadKind);
        const std::string uri = site->GetTextOption(kSiteUri);
        if (kind == kDownloadKindMyComputer) {
            if (!IsLocalPathString(uri) && GetUrlScheme(uri, false) != -1)
                site->SetURI("My Computer");
        } else if (uri.empty()) {
            return 0;
        }
        start = CreateStartItems(site, children);
        if (start == nullptr)
            return 0;
        const int32_t protocol = start->GetProtocol();
        start->AddRef();
        m_starts.push_back(start);
        if (kind >= 1 && kind <= kDownloadKindMyComputer &&
            (protocol == kLinkProtocolLocal || protocol == kLinkProtocolFtp) &&
            children == nullptr) {
            m_lastStartId = AddUrlPath(start)->GetId();
        } else {
            m_items->AddItem(start, nullptr, 0, children == nullptr);
            start->AddRef();
            m_roots.push_back(start);
            Enqueue(start);
            m_lastStartId = start->GetId();
        }
        if (children != nullptr) {
            if (m_masksJoining++ == 0)
                m_masksJoined.Reset();
            stops = m_stopRequests;
        }
    }
    if (children != nullptr)
        AddMaskChildren(start, *children, stops);
    else
        Wake();
    start->Release();
    return 1;
}

void CWalkProject::AddMaskChildren(CLinkItem* start, CMaskChildren& children, uint32_t stops) {
    const CSiteItem* site = start->GetSiteItem();
    CDataItemArray nodes;
    std::vector<SLocalFileQuery> queries;
    bool stopped = false;
    for (size_t run = kFirstMaskRun;; run = kMaskRun) {
        // Made, named and looked up on disk while no lock is held.
        children.MakeRun(run, stopped, nodes, queries);
        CPreparedLocalFiles files;
        files.Prepare(site, queries);
        const CPreparedLocalFiles::CScope prepared(files);
        bool ended = children.IsDone();
        {
            CScopedLock lock(m_queueLock);
            if (!JoinNewNodes(start, nodes)) {
                ended = true;
            } else if (!stopped && m_stopRequests != stops) {
                // A stop that came after this run was made missed it: the run is stopped
                // here, before the walker can take it (it takes queued nodes under this lock).
                stopped = true;
                for (CBaseDataItem* item : nodes) {
                    auto* node = static_cast<CLinkItem*>(item);
                    if (node->IsPrimary() && node->Stop(false) == 1)
                        node->SyncDuplicates();
                }
            }
            if (ended) {
                if (--m_masksJoining == 0)
                    m_masksJoined.Set();
                RenumberIfAdded(true);
            }
            // A stopped walk is not started again; a running one is woken in case it waits
            // for these nodes, or for the last run to end the walk.
            if (!stopped)
                Wake();
            if (m_batch != nullptr)
                m_batch->WakeIfRoom();
        }
        for (CBaseDataItem* item : nodes)
            item->Release();
        nodes.clear();
        queries.clear();
        if (ended)
            return;
    }
}

CLinkItem* CWalkProject::MakeFolderNode(CSiteItem* site, const std::string& address,
                                        const std::string& name, int32_t type) {
    CRemoteLinkItem* node = CRemoteLinkItem::Create(site, false, this);
    node->SetUrl(address);
    node->SetUri(address);
    node->SetName(name);
    node->SetCategory(kLinkCategoryOtherSite);
    node->SetType(type);
    node->SetStatus(kLinkStatusExternal);
    return node;
}

// Local chains start at "/" below the shell roots, FTP chains below the server's root.
CLinkItem* CWalkProject::AddUrlPath(CLinkItem* start) {
    CSiteItem* site = start->GetSiteItem();
    const bool myComputer =
        site != nullptr && site->GetIntOption(kSiteDownloadKind) == kDownloadKindMyComputer;
    std::vector<CLinkItem*> chain;
    if (start->GetProtocol() == kLinkProtocolLocal) {
        std::string path = ComparableAddress(start->GetLocalPath());
        for (size_t slash = path.find('/'); !path.empty() && slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
            const bool exists = FolderExists(folder);
            const size_t nameStart = folder.rfind('/');
            const std::string name = folder == "/" ? folder : folder.substr(nameStart + 1);
            CLinkItem* node = MakeFolderNode(site, folder, name,
                                             exists ? kLinkTypeLocalFolder : kLinkTypeUnknown);
            if (exists)
                node->SetDate(GetPathModifiedTime(folder));
            if (myComputer)
                node->SetStatus(kLinkStatusWaiting);
            chain.push_back(node);
        }
    } else {
        if (start->GetType() == kLinkTypeUnknown)
            start->SetType(kLinkTypeFtpList);
        const std::string url = ComparableAddress(start->GetUrl());
        const size_t pathStart = FindUrlPath(url);
        if (pathStart != std::string::npos) {
            for (size_t slash = url.find('/', pathStart + 1); slash != std::string::npos;
                 slash = url.find('/', slash + 1)) {
                const std::string folder = url.substr(0, slash + 1);
                const size_t nameStart = url.rfind('/', slash - 1);
                chain.push_back(MakeFolderNode(site, folder,
                                               url.substr(nameStart + 1, slash - nameStart - 1),
                                               kLinkTypeFtpList));
            }
        }
    }
    chain.push_back(start);
    start->AddRef();
    if (start->GetProtocol() == kLinkProtocolLocal) {
        // The shell roots stand above the folders, as a shell view shows them.
        CDataItemArray shellRoots;
        CLinkCollector::AddShellRoots(site, this, myComputer, shellRoots);
        for (CBaseDataItem* item : shellRoots) {
            auto* root = static_cast<CLinkItem*>(item);
            m_items->AddItem(root, nullptr, 0, false);
            root->AddRef();
            m_roots.push_back(root);
            Enqueue(root);
            root->Release();
        }
    }
    CLinkItem* top = chain.front();
    m_items->AddItem(top, nullptr, 0, false);
    top->AddRef();
    m_roots.push_back(top);
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i > 0)
            m_items->AddItem(chain[i - 1], reinterpret_cast<CBaseDataItem**>(&chain[i]), 1, false);
        Enqueue(chain[i]);
    }
    m_items->Renumber();
    ReleaseAll(chain);
    return top;
}

void CWalkProject::Enqueue(CLinkItem* node) {
    if (node == nullptr)
        return;
    node->AddStats(m_stats);
    CScopedLock lock(m_queueLock);
    if (node->GetStatus() == kLinkStatusWaiting)
        m_queue.Append(node->GetId());
    if (m_index.load() == nullptr)
        m_index.store(CLinkIndex::Create());
    node->RegisterInIndex(m_index.load());
    // Asked once registered: the index picks the primary, and drops a fetched file that is
    // gone to Stopped. A page fetched and not yet parsed is fetched again, as one that was
    // being parsed is: the queue file does not keep the address a redirect served it from,
    // against which its links are read.
    CScopedLock itemLock(GetDataItemLock());
    if (IsWaitingForParse(*node)) {
        node->SetStatus(kLinkStatusWaiting, true);
        m_queue.Append(node->GetId());
    }
}

bool CWalkProject::JoinNewNodes(CLinkItem* page, const CDataItemArray& nodes) {
    // A page taken out of the project meanwhile (Clear, RemoveItem) gets no children.
    if (IsItemMissing(page->GetId()))
        return false;
    // Each registration takes the item lock several times: held over a run, thousands of nodes
    // cost a few acquisitions, and the walk's other threads still get in between runs.
    for (size_t done = 0; done < nodes.size();) {
        CScopedLock itemLock(GetDataItemLock());
        for (size_t run = 0; run < kLinksPerLockHold && done < nodes.size(); ++run, ++done)
            EnqueueNew(static_cast<CLinkItem*>(nodes[done]));
    }
    m_items->AddItem(page, nodes.data(), static_cast<int32_t>(nodes.size()), false);
    m_added = m_added || !nodes.empty();
    return true;
}

void CWalkProject::EnqueueNew(CLinkItem* node) {
    if (node->GetStatus() == kLinkStatusWaiting)
        m_queue.Append(node->GetId());
    if (m_index.load() == nullptr)
        m_index.store(CLinkIndex::Create());
    // Counted once it has registered: a duplicate copies its primary's state, which would
    // otherwise move its counts field by field.
    node->RegisterInIndex(m_index.load());
    node->AddStats(m_stats);
}

void CWalkProject::Requeue(CLinkItem* item) {
    if (item == nullptr)
        return;
    CLinkItem* primary = item->GetPrimaryReference();
    {
        CScopedLock lock(m_queueLock);
        if (primary->GetStatus() == kLinkStatusWaiting && !IsItemMissing(primary->GetId()))
            m_queue.Append(primary->GetId());
    }
    primary->Release();
    Wake();
}

void CWalkProject::Wake() {
    if (m_wakeHeld.load())
        return;
    CScopedLock lock(m_queueLock);
    if (m_reportSinks[0] != nullptr || m_reportSinks[1] != nullptr)
        return;
    if (m_queue.GetCount() == 0 || IsRunning())
        return;
    Start();
}

// --- Stopping and emptying ---

void CWalkProject::Stop() {
    {
        CScopedLock lock(m_queueLock);
        ++m_stopRequests;
    }
    CWorkerThread::Stop();
}

void CWalkProject::OnStopRequested() {
    // A project being emptied stops every node with force right after; only a running walk's
    // transfers are worth stopping first, so that they end while its thread is waited for.
    if (!m_emptying.load() || IsRunning())
        StopItems();
}

void CWalkProject::StopItems() {
    // Only a Waiting or Processing node stops: they are picked out under one hold of the item
    // lock instead of asking every node under a hold of its own. Every node is looked at: the
    // statistics could tell that none waits only if they always counted every node of the set,
    // and a loaded tree joins the set before it is counted.
    CDataItemArray items;
    std::vector<CLinkItem*> stopping;
    {
        CScopedLock lock(GetDataItemLock());
        m_items->GetItems(&items, nullptr);
        for (CBaseDataItem* item : items) {
            CLinkItem* link = CLinkItem::FromItem(item);
            if (link != nullptr && link->IsPrimary() && link->CanStop()) {
                link->AddRef();
                stopping.push_back(link);
            }
            item->Release();
        }
    }
    // Each stop reaches its transfer task, which is never done under a lock of the tree.
    for (CLinkItem* link : stopping) {
        if (link->Stop(false) == 1)
            link->SyncDuplicates();
    }
    ReleaseAll(stopping);
    GetFetchManager()->Wake();
}

bool CWalkProject::Empty() {
    CDataItemArray items;
    CLinkIndex* index = nullptr;
    std::vector<CLinkItem*> roots;
    std::vector<CLinkItem*> starts;
    bool walking = false;
    {
        CScopedLock lock(m_queueLock);
        walking = IsRunning();
        m_queue.Clear();
        m_lastStartId = 0;
        m_items->TakeAll(items);
        roots.swap(m_roots);
        starts.swap(m_starts);
        index = m_index.exchange(nullptr);
    }
    // The logs of the nodes go with them: nothing else names them.
    std::vector<uint32_t> logs;
    if (!walking && LeaveWithWholeIndex(items, logs)) {
        ReleaseEmptied(items, starts, roots, index, logs);
    } else {
        // A chain with a node outside the project keeps its log for that node, which takes it
        // along when it goes.
        logs.clear();
        const std::unordered_set<const CBaseDataItem*> inProject(items.begin(), items.end());
        CollectChainLogs(
            items, [&](const CLinkItem* node) { return inProject.count(node) != 0; }, logs);
        // The statistics are reset and the index let go of as a whole, so that the nodes leave
        // both without bookkeeping of their own.
        std::unordered_set<const CBaseDataItem*> leaving;
        for (CBaseDataItem* item : items) {
            CLinkItem* link = CLinkItem::FromItem(item);
            if (link != nullptr && link->LeaveProject(m_stats))
                LeaveChainFromItsEnd(link, items, leaving);
        }
        for (CBaseDataItem* item : items)
            item->Release();
        ReleaseAll(starts);
        ReleaseAll(roots);
        if (index != nullptr) {
            CScopedLock lock(GetDataItemLock());
            index->Release();
        }
    }
    RemoveProcessLogs(logs);
    m_stats->Reset();
    return !items.empty();
}

// Lets every node leave the statistics and the index together when all the duplicates of each
// node leave with it: a node that is out of the project but still held (a view's, a parse's)
// would be left in a chain with nodes that are gone. False when one such node is found; the
// nodes that had no duplicate have left all the same, which leaving again finds done. `logs`
// gets the log of each chain (and of each node without duplicates) that has one.
bool CWalkProject::LeaveWithWholeIndex(const CDataItemArray& items, std::vector<uint32_t>& logs) {
    // Nodes that neither fetch nor have a duplicate leave in the first pass; the others are
    // marked, so that a chain can be seen to leave whole, and stay for after the stops.
    std::vector<CLinkItem*> fetching;
    std::vector<CLinkItem*> chained;
    {
        CScopedLock lock(GetDataItemLock());
        CScopedLock listLock(GetLinkStatsListLock());
        for (CBaseDataItem* item : items) {
            CLinkItem* link = CLinkItem::FromItem(item);
            if (link == nullptr)
                continue;
            uint32_t log = kNoLogId;
            const CLinkItem::ELeaveStep step = link->StartLeaving(m_stats, log);
            if (step == CLinkItem::ELeaveStep::kFetching)
                fetching.push_back(link);
            else if (step == CLinkItem::ELeaveStep::kChained)
                chained.push_back(link);
            if (log != kNoLogId)
                logs.push_back(log);
        }
    }
    for (CLinkItem* link : fetching)
        link->EndFetch();
    chained.insert(chained.end(), fetching.begin(), fetching.end());
    CScopedLock lock(GetDataItemLock());
    CScopedLock listLock(GetLinkStatsListLock());
    const auto leaves = [](const CLinkItem* node) {
        return node == nullptr || (node->GetFlags() & kLinkItemLeaving) != 0;
    };
    const bool whole = std::all_of(chained.begin(), chained.end(), [&](const CLinkItem* link) {
        return leaves(link->GetPreviousDuplicate()) && leaves(link->GetNextDuplicate());
    });
    for (CLinkItem* link : chained) {
        if (whole)
            link->LeaveWithWholeIndex(m_stats);
        else
            link->ChangeFlags(0, kLinkItemLeaving);
    }
    return whole;
}

void CWalkProject::ReleaseEmptied(const CDataItemArray& items, std::vector<CLinkItem*>& starts,
                                  std::vector<CLinkItem*>& roots, CLinkIndex* index,
                                  std::vector<uint32_t>& logs) {
    // The logs were made and written on other threads than the nodes, so they come apart beside
    // the nodes without the two waiting for each other in the allocator.
    std::jthread logsGo;
    if (logs.size() >= kLogsToLetGoAside) {
        try {
            logsGo = std::jthread([&logs] { RemoveProcessLogs(logs); });
        } catch (const std::system_error&) {
            // No thread to be had: the logs go after the nodes.
        }
    }
    {
        // Every node went without bookkeeping of its own; the trees, the index and the nodes
        // come apart under one hold of the lock that each of them would otherwise take.
        CScopedLock lock(GetDataItemLock());
        for (CBaseDataItem* item : items)
            item->Release();
        ReleaseAll(starts);
        ReleaseAll(roots);
        if (index != nullptr)
            index->Release();
    }
    if (logsGo.joinable()) {
        logsGo.join();
        logs.clear();
    }
}

void CWalkProject::Clear() {
    // A large walk leaves much freed memory in the allocator's arenas; an empty project none.
    if (Empty())
        malloc_trim(0);
}

void CWalkProject::Close() {
    m_emptying.store(true);
    Stop();
    Clear();
    m_emptying.store(false);
}

void CWalkProject::RemoveItem(CLinkItem* node) {
    if (node == nullptr)
        return;
    std::vector<CLinkItem*> tree = CollectTree(node);
    // Duplicates elsewhere in the project follow their stopped primary: left Waiting, they
    // would stay so unqueued once the primary is gone and one of them takes its place.
    for (CLinkItem* item : tree) {
        if (item->Stop(false) == 1)
            item->SyncDuplicates();
        item->ReleaseTask();
    }
    // The logs of the chains that go whole go with them; a chain with a node elsewhere keeps
    // its log for that node.
    const std::unordered_set<const CLinkItem*> gone(tree.begin(), tree.end());
    std::vector<uint32_t> logs;
    {
        CScopedLock lock(m_queueLock);
        CScopedLock itemLock(GetDataItemLock());
        CollectChainLogs(
            tree, [&](const CLinkItem* item) { return gone.count(item) != 0; }, logs);
        for (auto it = tree.rbegin(); it != tree.rend(); ++it)
            (*it)->RemoveStats(m_stats);
        node->RemoveAllChildren(m_items);
        m_items->Remove(node);
        ForgetRoot(node);
        for (auto it = m_starts.begin(); it != m_starts.end();) {
            if (gone.count(*it) != 0) {
                (*it)->Release();
                it = m_starts.erase(it);
            } else {
                ++it;
            }
        }
    }
    ReleaseAll(tree);
    RemoveProcessLogs(logs);
}

// Callers hold the queue lock.
void CWalkProject::ForgetRoot(CLinkItem* node) {
    auto found = std::find(m_roots.begin(), m_roots.end(), node);
    if (found != m_roots.end()) {
        m_roots.erase(found);
        node->Release();
    }
}

int32_t CWalkProject::Restart(int32_t step, int32_t mode) {
    int32_t count = 0;
    // A mask's children still joining are all there first, and are taken up with the rest.
    CScopedLock addLock(m_addLock);
    {
        // Under the queue lock no thread starts or ends (Wake and the thread's end take it), so
        // the site items change while no walk reads them.
        CScopedLock lock(m_queueLock);
        if (IsRunning())
            return 0;
        for (CLinkItem* root : std::vector<CLinkItem*>(m_roots)) {
            CSiteItem* site = root->GetSiteItem();
            if (mode == kRestartDeeper) {
                if (site == nullptr)
                    continue;
                const int32_t recursion = site->GetIntOption(kSiteRecursion);
                const int32_t raised = std::min(recursion + std::max(step, 0), 1000);
                if (recursion >= 1000 || raised == recursion)
                    continue;
                site->SetInt(kSiteRecursion, raised);
            }
            std::vector<CLinkItem*> tree = CollectTree(root);
            // The files the nodes name are looked up a run at a time: one run of a whole large
            // tree would hold every address and path twice while it is registered.
            for (size_t from = 0; from < tree.size(); from += kStoredFilesRun) {
                const std::span<CLinkItem* const> run(
                    tree.data() + from, std::min(kStoredFilesRun, tree.size() - from));
                CPreparedLocalFiles stored;
                stored.PrepareStored(run);
                const CPreparedLocalFiles::CScope prepared(stored);
                for (CLinkItem* node : run)
                    count += RestartNode(node, mode) ? 1 : 0;
            }
            ReleaseAll(tree);
        }
    }
    Wake();
    return count;
}

bool CWalkProject::RestartNode(CLinkItem* node, int32_t mode) {
    bool counted = false;
    if (mode == kRestartStoppedAndExternal || mode == kRestartDeeper) {
        const bool take = mode == kRestartDeeper ? node->AcceptOnRestartStopped()
                                                 : node->AcceptOnRestartExternal();
        if (take) {
            node->SetStatus(kLinkStatusWaiting, true);
            counted = true;
        }
    } else if (mode == kRestartCount && node->GetStatus() != kLinkStatusWaiting) {
        counted = true;
    }
    Enqueue(node);
    return counted;
}

// --- Item access ---

CLinkItem* CWalkProject::FindItem(uint32_t id, bool addRef) {
    return CLinkItem::FromItem(m_items->Find(id, addRef));
}

bool CWalkProject::IsItemMissing(uint32_t id) {
    return m_items->Find(id, false) == nullptr;
}

int32_t CWalkProject::GetItems(CDataItemArray* items, CDataItemIdMap* idMap) {
    return m_items->GetItems(items, idMap);
}

void CWalkProject::GetRootItems(CDataItemArray& items) {
    CScopedLock lock(m_queueLock);
    items.reserve(items.size() + m_roots.size());
    for (CLinkItem* root : m_roots) {
        root->AddRef();
        items.push_back(root);
    }
}

CLinkItem* CWalkProject::FindStartItem(std::string_view address, bool addRef) {
    const std::string wanted = ComparableAddress(address);
    CScopedLock lock(m_queueLock);
    for (CLinkItem* start : m_starts) {
        if (ComparableAddress(start->GetAddress()) == wanted) {
            if (addRef)
                start->AddRef();
            return start;
        }
    }
    return nullptr;
}

bool CWalkProject::IsNewStartUrl(std::string_view address) {
    return FindStartItem(address, false) == nullptr;
}

} // namespace tollaven
