#pragma once
// The queue of site walks behind the document: the start items of every walk with their link
// trees, a queue of the ids of nodes waiting to be walked, the duplicate index, the project's
// statistics and one worker thread. The thread takes waiting nodes in batches of 20, starts
// their fetches, waits until one of them ends (at most 100 ms), turns the ends into statuses,
// has what was fetched parsed (on the threads of a parse pool) and queues the links found,
// until nothing waits or is being parsed, or it is told to stop.
//
// Locks, in this order where several are held: the add lock (held by AddSite and Restart
// throughout, so that a URL mask's children, which join in runs, are all there for a Restart
// and never interleave with another mask's), the queue lock (the queue, the start lists and
// the additions of nodes), then the item lock of the data items (every node field), then the
// statistics locks; the parse pool's lock comes after the queue lock. Lock A guards the owner
// callback, which runs under it and may only post.
// No lock of the project or the tree is held while a question waits for the user, while the
// thread waits for its batch, or across the transfer manager's AddTask and Wake or a task's
// Stop and Complete.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/items/data_item_set.h"
#include "core/tasks/worker_thread.h"
#include "links/tree/link_project.h"
#include "links/tree/link_view_filter.h"
#include "links/walk/walk_queue.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/event.h"

namespace tollaven {

class CArchiveReader;
class CArchiveWriter;
class CLinkIndex;
class CLinkItem;
class CLinkStats;
class CMaskChildren;
class CSiteItem;
class CRemoteLinkItem;
class CWalkBatch;
class CWalkParsePool;

// The set of the project's nodes: every start item with its whole tree.
using CWalkItemSet = CDataItemSet;

// Codes the owner callback gets when the thread ends.
enum EWalkFinish : int32_t {
    kWalkDone = 1,
    kWalkReportDone = 2,
    kWalkStopped = 3,
    kWalkReportStopped = 4,
};

enum class EQueueFileLoad : int32_t; // walk_project_file.h

// Modes of CWalkProject::Restart.
enum EWalkRestart : int32_t {
    kRestartStoppedAndExternal = 1, // Stopped and Is External nodes the filter accepts
    kRestartDeeper = 3,             // Stopped and Max recursion nodes, "Recursion" raised
    kRestartCount = 5,              // nothing changes; the nodes not Waiting are counted
};

// Where a report goes: one line at a time, with a number (its level) and a text.
class IWalkReportSink {
public:
    virtual void WriteLine(int32_t number, std::string_view text) = 0;
    virtual void Release() = 0;

protected:
    ~IWalkReportSink() = default;
};

class CWalkProject : public CWorkerThread, public ILinkProject {
public:
    // (context, finish code, 0); called on the walker thread under lock A.
    using OwnerCallback = void (*)(void* context, int32_t code, int32_t reserved);

    // The nodes a walk has in flight at once (CWalkBatch).
    static constexpr int32_t kBatchSize = 20;
    static constexpr uint32_t kBatchWaitMs = 100;

    // A new project with a reference count of 1 and no thread.
    static CWalkProject* Create();
    int32_t AddRef();
    // Stops, empties and deletes the project at 0 (never on its own thread).
    int32_t Release();

    // ILinkProject.
    CLinkIndex* GetLinkIndex() override;
    CLinkStats* GetLinkStats() override;
    // Puts the node's primary into the queue again when it is Waiting and wakes the thread.
    void Requeue(CLinkItem* item) override;

    // A walk of the site item's start address: 1 added, 0 refused (the address is already a
    // start item, or empty, or no start node could be made). With `clear` the project is
    // stopped and emptied first. A URL mask's children join in runs, and the walk starts with
    // the first run: it fetches while the rest are made, and does not end before the last has
    // joined. A Stop meanwhile leaves the children still to come Stopped; once the start node
    // has left the project (Clear, RemoveItem) no more join. All have joined when this returns.
    int32_t AddSite(CSiteItem* site, bool clear);
    // Registers a node with the project: statistics, the queue when Waiting, the index.
    void Enqueue(CLinkItem* node);
    // Enqueue for a page's new node, which no other thread can reach yet; callers hold the
    // queue lock and the item lock. The node joins the statistics once its state is settled.
    void EnqueueNew(CLinkItem* node);
    // Starts the thread when something waits and it is not running.
    void Wake();
    // While held, Wake starts no thread: a loaded queue can be looked at before its walks go
    // on. Releasing the hold does not wake the project.
    void HoldWake(bool held) { m_wakeHeld.store(held); }
    // Lets the next `allowed` fetched pages be parsed and holds the ones after them (still
    // Downloaded) until this is called again; a negative `allowed` holds none. A stop releases
    // them. Tests save a walk with pages fetched and not parsed this way.
    void HoldParses(int32_t allowed);
    // Stops every primary node and wakes the transfer manager.
    void StopItems();
    // Empties the project: queue, start items with their trees (stopped with force), index,
    // statistics; gives memory back to the system.
    void Clear();
    // Stop, then Clear.
    void Close();
    // Takes ended nodes up again (EWalkRestart); nothing while the thread runs. The number of
    // nodes made Waiting (mode 5: not Waiting).
    int32_t Restart(int32_t step, int32_t mode);

    // The start node of a site item, with a reference for the caller; null when none can be
    // made. For a URL mask `children` makes the start node's children.
    CLinkItem* CreateStartItems(CSiteItem* site, std::unique_ptr<CMaskChildren>& children);
    // Hangs the nodes found under a page (merging those it already has), registers and queues
    // them; takes over the references of `found`.
    void AddChildLinks(CLinkItem* page, CDataItemArray& found);
    // A Downloaded primary's content becomes its links: pages, link files, FTP listings, local
    // and shell folders. It ends Downloaded & Parsed, Broken (an unreadable file or folder) or
    // Stopped.
    void ParseContent(CLinkItem* node);
    // Whether ParseContent reads anything for the node (its content, or a folder or shell
    // listing); any other node ends Downloaded & Parsed at once.
    static bool HasLinksToRead(const CLinkItem& node);

    // The queue file (walk_project_file.h). Storing writes every tree under the item lock.
    // Loading stops the thread and empties the project first; a file that is refused in any
    // part leaves it empty. The loaded trees are registered again (Restart with mode 5), which
    // queues their Waiting nodes and wakes the thread. `inputRead` is called once the trees are
    // built and before they are registered, when the archive's bytes are needed no more: a large
    // file need not stay in memory beside the index that registration builds.
    void Serialize(CArchiveWriter& archive);
    EQueueFileLoad Serialize(CArchiveReader& archive, const std::function<void()>& inputRead = {});

    // Item access, under the item lock.
    CLinkItem* FindItem(uint32_t id, bool addRef);
    bool IsItemMissing(uint32_t id);
    int32_t GetItems(CDataItemArray* items, CDataItemIdMap* idMap);
    // The tops of the trees (start items, or the folders and shell roots above them), in the
    // order they came, each with a reference for the caller.
    void GetRootItems(CDataItemArray& items);
    // The first start item whose address (its URL, else its local path) is `address`; '\' and
    // '/' read alike and trailing ones dropped on both sides.
    CLinkItem* FindStartItem(std::string_view address, bool addRef);
    bool IsNewStartUrl(std::string_view address);
    // Stops the node's subtree, detaches the statistics from it and takes it out of the
    // project.
    void RemoveItem(CLinkItem* node);

    void SetOwnerCallback(OwnerCallback callback, void* context);
    // Both sinks are taken over (released at the report's end); with a sink set the thread
    // writes a report instead of walking.
    void SetReportSinks(IWalkReportSink* first, IWalkReportSink* second);

    uint32_t GetLastStartId();
    uint32_t GetWaitingCount();
    int32_t GetStartItemCount();
    // The code of the thread's last end; 0 before the first.
    int32_t GetLastFinishCode() const { return m_finishCode.load(); }
    // The queue's indexes under the queue lock: read, write, capacity.
    void GetQueueIndexes(uint32_t& read, uint32_t& write, uint32_t& capacity);

    // Counted first, so that a mask whose children are still joining sees the stop.
    void Stop() override;

protected:
    // Stops every tree; called on the thread that asks for the stop.
    void OnStopRequested() override;
    int32_t Run() override;

private:
    // Nodes whose stored files Restart looks up together.
    static constexpr size_t kStoredFilesRun = 4096;

    CWalkProject();
    ~CWalkProject() override;

    // Restart's step for one node of a tree; whether the node counts in Restart's answer.
    bool RestartNode(CLinkItem* node, int32_t mode);

    // The part of the queue file after the magic.
    void SerializeItems(CArchiveWriter& archive);
    EQueueFileLoad SerializeItems(CArchiveReader& archive);
    // Takes the trees read from a file into the project, with their references; callers hold
    // the queue lock.
    void AdoptLoadedTrees(std::vector<CLinkItem*>& roots);

    // Up to `most` nodes taken from the queue, each with a reference.
    std::vector<CLinkItem*> TakeQueued(size_t most);
    // Whether a node taken from the queue is to be walked now (a Max recursion node of a job
    // that finishes at the limit is made Waiting first); under the item lock.
    static bool IsWaitingToWalk(CLinkItem* node);
    bool FillBatch(CWalkBatch& batch);
    void ProcessBatch(CWalkBatch& batch);
    void Retire(CWalkBatch& batch, bool all);
    void CheckFetched(CLinkItem* node);
    // On a thread of the parse pool: ParseContent, then the duplicates follow the node.
    void ParseFetched(CLinkItem* node);
    // Returns once HoldParses lets this parse go, or a stop is asked.
    void WaitForParseTurn();
    // Whether a node read from a queue file was fetched and not yet parsed: the walk fetches it
    // again when it goes on. Under the item lock.
    static bool IsWaitingForParse(const CLinkItem& node);
    // Whether ParseContent reads the node's content: a page, link file or listing of a walk.
    static bool IsReadForLinks(const CLinkItem& node);
    void AddRedirectTarget(CLinkItem* node);
    // The folder nodes above a local or FTP start node; gives the top one.
    CLinkItem* AddUrlPath(CLinkItem* start);
    CLinkItem* MakeFolderNode(CSiteItem* site, const std::string& address, const std::string& name,
                              int32_t type);
    // Whether the start address is a URL mask (masks on for the job): the start node is made
    // its holder and `children` makes its addresses (none when the mask makes too many).
    bool IsUrlMask(CLinkItem* start, CSiteItem* site, std::unique_ptr<CMaskChildren>& children);
    // Makes the children and joins them to the start node a run at a time, waking the walk
    // after each; `stops` is m_stopRequests when the start node joined. Callers hold the add
    // lock and not the queue lock.
    void AddMaskChildren(CLinkItem* start, CMaskChildren& children, uint32_t stops);
    // Registers and queues new nodes that no other thread can reach yet and hangs them under
    // `page` (the tree takes references of its own); callers hold the queue lock. False, with
    // nothing done, when the page is no longer in the project.
    bool JoinNewNodes(CLinkItem* page, const CDataItemArray& nodes);
    CLinkItem* FindExistingChild(CLinkItem* page, CLinkItem* node);
    // Returns once no URL mask's children are joining; callers hold no lock.
    void WaitForMasksToJoin();
    CLinkItem* FindChildOfAddress(CLinkItem* page, CLinkIndex* entry);
    void DropVanishedLocalChildren(CLinkItem* page);
    // With `now`, or once the pause after the last renumbering has passed.
    void RenumberIfAdded(bool now);
    // Ends the walk when nothing waits: true when it ended.
    bool EndWalkIfIdle();
    int32_t Finish(int32_t code);
    void CallOwner(int32_t code, bool forced);
    void ForgetRoot(CLinkItem* node);
    // Clear without giving memory back: whether there was anything to let go of.
    bool Empty();
    bool LeaveWithWholeIndex(const CDataItemArray& items, std::vector<uint32_t>& logs);
    // Lets go of the nodes, trees and index of a project emptied with its whole index, and of
    // the logs of its addresses beside them; `logs` is left with those still to let go of.
    void ReleaseEmptied(const CDataItemArray& items, std::vector<CLinkItem*>& starts,
                        std::vector<CLinkItem*>& roots, CLinkIndex* index,
                        std::vector<uint32_t>& logs);

    std::atomic<int32_t> m_refCount{1};
    // The parse pool of the walker thread's run: only that thread uses it, and it changes
    // under the queue lock.
    CWalkParsePool* m_parsePool = nullptr;

    // Report block.
    CLinkViewFilter m_reportFilter;
    IWalkReportSink* m_reportSinks[2] = {nullptr, nullptr}; // guarded by the queue lock

    CCriticalSection m_ownerLock; // lock A
    OwnerCallback m_owner = nullptr;
    void* m_ownerContext = nullptr;
    bool m_ownerPending = false;
    uint32_t m_ownerLastTick = 0;

    CCriticalSection m_addLock;

    // Guarded by the queue lock.
    CCriticalSection m_queueLock;
    // The batch of the walker thread's run, woken when a mask's run of children joins.
    CWalkBatch* m_batch = nullptr;
    // Masks whose children are still joining: the walk does not end meanwhile.
    int32_t m_masksJoining = 0;
    // Set while no mask's children are joining (changed with m_masksJoining): a page's links and
    // a redirect's target join only then (WaitForMasksToJoin).
    CEvent m_masksJoined{true, true};
    // Calls of Stop so far.
    uint32_t m_stopRequests = 0;
    std::atomic<CLinkIndex*> m_index{nullptr}; // written under the queue lock
    CWalkQueue m_queue;
    uint32_t m_lastStartId = 0;
    std::vector<CLinkItem*> m_roots;  // tops of the trees, referenced
    std::vector<CLinkItem*> m_starts; // the start nodes themselves, referenced
    bool m_added = false;             // nodes came in since the last renumbering
    // The last renumbering: when it ended and how long it took (microseconds).
    int64_t m_renumberedAt = 0;
    int64_t m_renumberCost = 0;

    CWalkItemSet* m_items;
    CLinkStats* m_stats;

    std::atomic<uint32_t> m_walkStartTick{0};
    std::atomic<uint32_t> m_walkEndTick{0xFFFFFFFF};
    std::atomic<uint32_t> m_reportStartTick{0};
    std::atomic<uint32_t> m_reportEndTick{0xFFFFFFFF};
    std::atomic<int32_t> m_statsAtStart{0};
    std::atomic<int32_t> m_finishCode{0};
    std::atomic<bool> m_wakeHeld{false};
    // HoldParses: the parses still let through (negative: all), and the gate they wait at,
    // reset under the lock when none is.
    CCriticalSection m_parseHoldLock;
    int32_t m_parsesAllowed = -1; // guarded by m_parseHoldLock
    CEvent m_parseGate{true, true};
    std::atomic<bool> m_emptying{false}; // Close or the destructor stops the thread
};

} // namespace tollaven
