#pragma once
// The link tree node whose content comes over the network. It owns the transfer task that
// fetches it: StartFetch builds the request, settles what happens to a local file that already
// exists (asking the user through the request broker when needed) and queues the task;
// UpdateFromTask turns the task's state and result into the node's status, sizes and
// statistics. Every node the walker makes comes from Create.
//
// Locks: the node's fields and its task pointer are guarded by the item lock. The item lock is
// never held while the request broker waits for an answer, nor across the transfer manager's
// AddTask and Wake or a task's Queue, Stop and Complete: those take locks of their own, and a
// question may wait a minute while the views want to read the tree.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "links/tree/link_item.h"

namespace tollaven {

class CRemoteResource;
class CTransferManager;
class CTransferTask;
class CRequestBroker;

// What a remote node fetches through: the process-wide transfer manager and request broker
// unless a test gives others.
struct CFetchServices {
    CTransferManager* manager = nullptr;
    CRequestBroker* broker = nullptr;
};
// Nulls stand for the process-wide ones.
void SetFetchServices(const CFetchServices& services);
CTransferManager* GetFetchManager();
CRequestBroker* GetFetchBroker();

// While one lives on a thread, the fetches that thread starts and ends wake the transfer
// manager once, when the outermost scope ends, rather than once each: the walker thread starts
// and ends many fetches in one pass, and its scheduler need not be woken for every one of them.
// That one wake is made only when a connection is free (CTransferManager::WakeIfRoom). The tasks
// of the fetches that ended are completed together after it, in one hold of the transfer queue's
// lock, which every worker takes at each start and end: by then the walker's fetches are with the
// engine, and the worker whose end woke the walker has had the pass's time to let go of its
// task's listeners, which completing the task waits for (it may not have yet: the walker, woken
// from inside that worker's listener call, can then still sleep on the task's lock). The scope
// must end with no lock held, as any wake.
class CFetchWakeScope {
public:
    CFetchWakeScope();
    ~CFetchWakeScope();
    CFetchWakeScope(const CFetchWakeScope&) = delete;
    CFetchWakeScope& operator=(const CFetchWakeScope&) = delete;
};
// Wakes the fetch manager now, or when this thread's wake scope ends.
void WakeFetchManager();
// A wake that this thread's scope holds back goes out now: before anything that may wait long,
// so that the fetches already queued start meanwhile.
void FlushFetchWake();

class CRemoteLinkItem : public CLinkItem {
public:
    // A node for `siteItem` (with `classify`, as CLinkItem's constructor) that belongs to
    // `project`, with a reference count of 1.
    static CRemoteLinkItem* Create(CSiteItem* siteItem, bool classify, ILinkProject* project);

    const char* GetRuntimeClass() const override { return "CRemoteLinkItem"; }
    CLinkItem* Create() const override;

    // The task's state, 0 without a task.
    int32_t GetTaskState() override;
    // Only for a node in Processing: the task's end becomes the node's status; while it runs
    // the sizes only grow. `status` gets the task's snapshot.
    void UpdateFromTask(CTaskStatus& status) override;
    CTransferTask* GetTask(bool addRef) override;
    // Only for a Waiting node. When the task still has a worker from an earlier fetch the node
    // stays Waiting, to be taken again later: two workers never write one file.
    void StartFetch() override;
    // A Waiting or Processing node becomes Stopped (1); its pending question is cancelled and
    // its task stopped, or completed with `force` or when it has finished.
    int32_t Stop(bool force) override;

    // Completes and lets go of the task, with no lock held (the project does this before it
    // drops nodes, whose last release may come under the item lock).
    void ReleaseTask() override;

    // Time (603), size (602), bytes present locally (702) and link type (604; 0, nothing known,
    // keeps the node's type; any other value outside 1..19 FILE) from what a server said.
    void UpdateFromResource(const CRemoteResource& resource);

    // The address the last transfer was answered from when a redirect within the server moved
    // it, else empty: the links of a page are relative to where it was served from.
    std::string GetServedUrl() const;

    // The number of the broker question pending for this node, 0 when none.
    uint32_t GetPendingRequest() const { return m_requestNumber.load(); }

protected:
    CRemoteLinkItem(CSiteItem* siteItem, bool classify) : CLinkItem(siteItem, classify) {}
    ~CRemoteLinkItem() override;

private:
    // What the replace question decided: go on with the fetch or not.
    bool SettleExistingFile(int32_t downloadKind);
    // Asks (or takes the remembered answer); 4 is only answered with a usable new path.
    int32_t AskReplace();
    bool TakeNumberedName();
    void CheckLocalCopy(CRemoteResource& request);
    // Fills the request and gives the node's task with a reference (made when the node has
    // none); null when nothing is to be queued.
    CTransferTask* PrepareRequest(CRemoteResource& request, int32_t cache);
    // A new request with room for what a fetch puts into it; inside a wake scope, one made
    // ready after an earlier pass.
    static std::unique_ptr<CRemoteResource> TakeRequest();
    struct SRequestFacts;
    // Takes the local path out of `facts`.
    static int32_t FillRequest(CRemoteResource& request, SRequestFacts& facts, int32_t cache);
    // Under the item lock: the name reserved for the coded copy of a decoded body, "" for none.
    std::string ReserveCodedCopy(const std::string& localPath);
    // What the node takes of a resource, or of its ended transfer's request.
    struct SServedFacts {
        bool hasRemoteTime = false;
        std::string remoteTime; // 603
        bool hasRemoteSize = false;
        int64_t remoteSize = 0; // 602
        bool hasLocalSize = false;
        int64_t localSize = 0; // 702
        int32_t type = 0;      // 604; 0 when the server told nothing
        // The body came gzip-coded, so a coded copy may have been kept beside the file.
        bool coded = false;
        // Of a transfer's request only: 800, 801 and 802.
        std::array<int64_t, 3> bytes{};
    };
    static SServedFacts ReadServedFacts(const CRemoteResource& resource);
    // Under the item lock.
    void ApplyServedFacts(const SServedFacts& facts);
    void ApplyEnd(const CTaskStatus& status, const SServedFacts* end);

    CTransferTask* m_task = nullptr; // referenced; guarded by the item lock
    std::string m_servedUrl;         // guarded by the item lock
    std::atomic<uint32_t> m_requestNumber{0};
};

} // namespace tollaven
