#pragma once
// The node of the link tree: one address (a remote URL, a local file or folder, or a shell
// root) that a walk found, fetched or wants to fetch, with its level, link kind, category,
// type, protocol class, status, result code, sizes and date.
//
// A node knows whether it is the primary occurrence of its address or a duplicate (the
// project's CLinkIndex keeps the chain), counts itself into every statistics record attached to
// it, and stores itself field by field in the queue file.
//
// Every field is guarded by the item lock (GetDataItemLock); getters copy under it. Counted
// setters take the statistics-list lock inside it (lock order: item lock, statistics-list lock,
// statistics lock; the observer lock also comes after the item lock). Observers are told on the
// changing thread while the item lock is held, so they may only record or post.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/items/data_item.h"
#include "core/tasks/task_item.h"
#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "links/tree/link_stats.h"

namespace tollaven {

class CHtmlForm;
class CLinkIndex;
class CLinkStats;
class CLocalFileNamer;
class CSiteItem;
class CTransferTask;
class ILinkProject;
struct CLinkNodeCounts;
struct SLinkFilterFacts;
enum class ELinkCountDimension;

// Flag bits of a link node in the base flags word (all stored in the queue file).
constexpr uint32_t kLinkItemKeepExisting = 0x200; // full downloads keep the existing file
constexpr uint32_t kLinkItemFullDownload = 0x400; // the next fetch downloads the whole file
constexpr uint32_t kLinkItemInfoOnly = 0x800;     // the next fetch only asks about the file
// Set only while a project empties itself, on the nodes that leave it; never stored, since a
// node that carries it is gone once the emptying ends.
constexpr uint32_t kLinkItemLeaving = 0x80000000;
// The flags that only mean something while the program runs: a loaded node never takes them
// from its file.
constexpr uint32_t kLinkItemTransientFlags = kLinkItemLeaving;

// Notification codes of link nodes, on top of the base ones; views test them as bits.
constexpr int kLinkItemChangedParsed = 9; // the node became Downloaded & Parsed
constexpr int kLinkItemChildChanged = 64; // told to the parent: a child's status or category

// An address as nodes compare it: '\\' read as '/', trailing separators dropped.
std::string ComparableAddress(std::string_view address);

class CLinkItem : public CBaseDataItem {
public:
    // Holds a reference to `siteItem` (which may be null). With `classify` the node takes
    // name, start address and referrer from the site item and classifies the address: a shell
    // root ("My Computer", "Desktop", "Network Places", "My Documents") is a VIRTUALFOLDER, a
    // local path goes to the local path (absolute: "file:" addresses and "~/" are resolved;
    // Windows forms stay as written), anything else to the URL. Without it the node is empty
    // for the loader to fill.
    CLinkItem(CSiteItem* siteItem, bool classify);

    const char* GetRuntimeClass() const override { return "CLinkItem"; }
    // The node record of the queue file. Loading reads into an empty node whose site item
    // and project are set; it never recurses, checks every count against what is left before
    // anything is made, and on a bad record throws CArchiveException (kBadFormat) naming the
    // check, leaving this node as it was.
    void Serialize(CArchiveWriter* storing, CArchiveReader* loading) override;
    // An empty node of the same class with the same site item and project.
    CLinkItem* Create() const override;
    // A Broken child changes the count of broken children (without notifying).
    const void* GetItemFamily() const override;
    // The item as a link node, or null when it is not one (or is null).
    static CLinkItem* FromItem(CBaseDataItem* item);
    void OnChildAdded(CBaseDataItem* child) override;
    void OnChildRemoved(CBaseDataItem* child) override;

    // The fetch slots of the remote node. Here: no task (state 0, an empty snapshot, null);
    // StartFetch makes the node Broken with kResultNotSupported and tells the parent.
    virtual int32_t GetTaskState();
    virtual void UpdateFromTask(CTaskStatus& status);
    virtual CTransferTask* GetTask(bool addRef);
    virtual void StartFetch();
    // A Waiting or Processing node becomes Stopped: 1; any other 0.
    virtual int32_t Stop(bool force);
    // Whether Stop would stop the node now: it is Waiting or Processing.
    bool CanStop() const;
    // Completes and lets go of the node's transfer task, with no lock held; nothing here.
    virtual void ReleaseTask() {}
    // For an owner that empties its project and then its statistics record: the node is stopped
    // with force, lets go of its task and drops `stats` (DropStats). A node that is neither
    // Waiting nor Processing and has no task does all of it under one hold of the item lock.
    // Whether a duplicate followed the node in its chain then.
    bool LeaveProject(CLinkStats* stats);
    // The first half of LeaveProject: a Waiting or Processing node, or one with a task, is
    // stopped with force and lets go of its task. Never under a lock of the tree.
    void EndFetch();
    // Whether EndFetch has anything to do.
    bool HasFetchToEnd();
    // For an owner that empties its project while no walk runs and lets go of the project's
    // whole index after its nodes: drops `stats` as DropStats does, and the index nodes and
    // duplicate chain without handing the primary on, renumbering or telling anyone, since
    // every node of the chain (all carry kLinkItemLeaving) and the index go too. Under the
    // item lock and the statistics-list lock; clears kLinkItemLeaving.
    void LeaveWithWholeIndex(CLinkStats* stats);
    // What a node needs before it can leave with the whole index.
    enum class ELeaveStep {
        kLeft,     // nothing: it has left (LeaveWithWholeIndex)
        kFetching, // its fetch ends first (EndFetch, with no lock held)
        kChained,  // it has duplicates, which must all be leaving too
    };
    // The first step of that owner for each node, under the item lock and the statistics-list
    // lock: marks the node with kLinkItemLeaving and lets a node that neither fetches nor has a
    // duplicate leave at once. `log` gets the log the node's chain shares when the node heads
    // it, else kNoLogId.
    ELeaveStep StartLeaving(CLinkStats* stats, uint32_t& log);

    // --- Fields ---
    void SetProject(ILinkProject* project);
    ILinkProject* GetProject() const;
    CSiteItem* GetSiteItem() const { return m_siteItem; }

    int32_t GetLevel() const;
    int32_t GetSiteLevel() const;
    void SetLevel(int32_t level, int32_t siteLevel);
    int32_t GetSourceColumn() const;
    int32_t GetSourceLine() const;
    void SetSourcePosition(int32_t column, int32_t line);
    int32_t GetLinkKind() const;
    int32_t GetCategory() const;
    int32_t GetType() const;
    int32_t GetError() const;
    int32_t GetStatus() const;
    int32_t GetProtocol() const;
    int32_t GetOccurrence() const;
    int32_t GetBrokenChildren() const;

    std::string GetName() const;
    std::string GetUrl() const;
    // Whether the address is `url`, without a copy of it.
    bool IsUrl(std::string_view url) const;
    std::string GetLocalPath() const;
    std::string GetTagMarkup() const;
    std::string GetUri() const;
    std::string GetNote() const;
    std::string GetReferrer() const;
    std::string GetFragment() const;
    std::string GetPostData() const;
    // The URL, or the local path when there is no URL.
    std::string GetAddress() const;
    // The duplicate index's key: the URL followed by "/" and the POST text when there is one;
    // the local path for a node without URL.
    std::string GetIndexKey() const;

    // --- Texts of the views (link_item_texts.h has the rest) ---
    // The name, followed by " (n)" for a duplicate when `withOccurrence` is set.
    std::string GetDisplayName(bool withOccurrence) const;
    // What the views sort names by: the path of a local folder that is a drive root, else the
    // name with a duplicate's occurrence.
    std::string GetDisplayText() const;
    // The status name with what went wrong, or, for a fetched node, what it holds.
    std::string GetResultText() const;

    void SetName(std::string_view name);
    void SetUri(std::string_view uri);
    void SetNote(std::string_view note);
    void SetReferrer(std::string_view referrer);
    void SetFragment(std::string_view fragment);
    // Stores the markup with each "\r\n", then "\n", then "\r" made one blank.
    void SetTagMarkup(std::string_view markup);

    // Takes every node of this address out of the index first, then stores a local path (and
    // empties the URL) or an address (and empties the local path), and sets the protocol.
    void SetUrl(std::string_view text);
    // Releases the local-path reservations of this address in the project's index.
    void SetLocalPath(std::string_view path);
    // From the site item's POST options: "data:" and the POST text, or "file:" and the POST
    // file's path, for an HTTP or HTTPS node; empty otherwise.
    void SetPostData(const CSiteItem* siteItem);
    // The form of a FORM node; null for other nodes. The form is guarded by the item lock:
    // hold it for as long as the form is used.
    CHtmlForm* GetForm() const;
    // Takes the form over; a form the node had is deleted.
    void SetForm(std::unique_ptr<CHtmlForm> form);
    // The protocol class of the type (MAILTO, SCRIPT) or of the URL's scheme; local without URL.
    void SetProtocolFromUrl();
    // The scheme id of the URL; -1 without one.
    int32_t GetScheme() const;
    // What the walk filter tests, read without taking the item lock: callers hold it, or the
    // node is new and no other thread can reach it yet. The address is a view of the node.
    SLinkFilterFacts GetFilterFactsLocked() const;

    // --- Counted setters: 1 when the value changed, 0 when it was already so or is out of
    // range. Each moves the node's counts in every attached record, touches the stamp and
    // notifies (code 1). ---
    int32_t SetType(int32_t type);
    int32_t SetProtocol(int32_t protocol);
    int32_t SetLinkKind(int32_t kind);
    // Also tells the parent's observers (code 64).
    int32_t SetCategory(int32_t category);
    // Clears the error; entering or leaving Broken changes the parent's count of broken
    // children; notifies with code 9 for Downloaded & Parsed. With `notifyParent` the parent's
    // observers are told too (code 64).
    int32_t SetStatus(int32_t status, bool notifyParent = false);
    // 0 when already Broken (the first error stays); else the error and status Broken.
    int32_t SetBroken(int32_t error, bool notifyParent = false);
    int32_t AdjustBrokenChildren(int32_t delta);
    // `which` 0 is the total size, 1 the bytes present locally. A primary's change of the
    // counted value goes to byte counter 4 or 3 of its records.
    int32_t SetSize(int64_t value, int which);

    // --- A new node's fields in one step ---
    // What a node that no other thread can reach yet (not in a tree, an index, a queue or a
    // statistics record) is made of. Nobody observes such a node and nothing counts it, so it
    // needs neither the item lock nor a stamp and notification per field: FillNew sets them all
    // with one touch of the stamp, and the node is counted when it joins its project.
    struct CNewFields {
        // Stores `address` as SetUrl does: a local path (made absolute where it can be) with no
        // URL, or a URL with no local path. FillNew sets the protocol only after this was called.
        void SetAddress(std::string_view address);
        // The URL, or the local path when there is no URL, as GetAddress answers after FillNew.
        const std::string& GetAddress() const { return url.empty() ? localPath : url; }

        std::string name;
        std::string uri;
        std::string referrer;
        std::string fragment;
        std::string tagMarkup; // as written: FillNew makes line breaks blanks, as SetTagMarkup
        std::string url;
        std::string localPath;
        int32_t column = -1;
        int32_t line = -1;
        int32_t linkKind = kLinkKindNotTagged;
        int32_t level = 0;
        int32_t siteLevel = 0;
        int32_t type = kLinkTypeUnknown;
        int32_t category = kLinkCategoryNone;
        int32_t status = kLinkStatusUnknown;
        uint32_t flags = 0; // fetch flags to set (kLinkItemFullDownload, ...)
        bool hasAddress = false;
    };
    // Fills a node that no other thread can reach yet; with an address, the protocol follows
    // from the type and the URL (SetProtocolFromUrl). Values out of range leave their field as it
    // was, as the counted setters do.
    void FillNew(CNewFields&& fields);
    // The status and category of such a node after its walk filter has judged it, and fetch
    // flags to set.
    void FillNewState(int32_t status, int32_t category, uint32_t flags);
    // The protocol class of a node of this type and URL, as SetProtocolFromUrl sets it.
    static int32_t ProtocolOf(int32_t type, std::string_view url);

    // --- Statistics ---
    // Attaching takes the node's counts out of every attached record, adds the record (once)
    // and counts the node into all of them again; detaching likewise. Each holds a reference.
    void AddStats(CLinkStats* stats);
    void RemoveStats(CLinkStats* stats);
    // Detaches the record without taking the node's counts out of it: for an owner that is
    // about to empty the record (CLinkStats::Reset) with all its nodes.
    void DropStats(CLinkStats* stats);
    // Adds what a finished transfer moved to byte counters 0 to 2 of every attached record, all
    // three in one hold of the statistics lock.
    void AddStatsBytes(const std::array<int64_t, 3>& values);

    // --- Status questions ---
    bool IsPrimary() const;
    // The node itself unless it is a duplicate; no reference is added.
    CLinkItem* GetPrimary();
    // The primary with a reference for the caller, who holds one of this node. A primary that
    // is being destroyed heads the chain until its destructor gets the item lock; until then
    // the node itself (with a reference) stands in.
    CLinkItem* GetPrimaryReference();
    bool IsAvailable() const;
    bool IsEndedUnfetched() const;
    bool IsDone() const;
    bool CanFetch() const;
    bool CanDownload() const;
    // A local node whose file exists, or a Downloaded one.
    bool HasLocalContent() const;
    bool IsIndexable() const;
    // IsIndexable for a node of this status and type.
    static bool IsIndexableAs(int32_t status, int32_t type);
    // When the walker restarts a project: whether this node may be walked again. Never a node
    // of an external page; otherwise a Stopped or Max recursion node (the first) or a Stopped
    // or Is External node (the second) that the site item's walk filter accepts.
    bool AcceptOnRestartStopped() const;
    bool AcceptOnRestartExternal() const;

    // --- User commands: each acts on the primary, answers 1 when it acted, and then offers
    // the node to the project's queue. ---
    int32_t Reprocess();
    int32_t Refetch();
    int32_t Download();
    int32_t GetInfo();
    // The number of nodes stopped (the primary and its duplicates), 0 when nothing was.
    int32_t StopProcessing();

    // The walker's step for a node taken from its queue: a virtual node is finished, a
    // duplicate copies its primary, a local primary is checked on disk, a remote primary
    // starts its fetch (after the lock is released).
    void Process();
    // Process up to a fetch, all under the item lock (a caller may hold it over a run of nodes):
    // true when the node is a remote primary whose fetch the caller is to start (StartFetch)
    // with the lock released, since its replace question is never asked under the lock.
    bool ProcessUntilFetch();
    // On a primary whose fetch is no longer in progress: SyncDuplicates. The status it found
    // (Processing: nothing was done), in one hold of the item lock.
    int32_t SyncDuplicatesIfEnded();
    // Stop on this node and every descendant; how many answered 1.
    int32_t StopTree(bool force);
    // The first child with the same address (separators and trailing '/' aside; local nodes
    // case-sensitively, remote ones ignoring case when asked) and the same local state.
    CLinkItem* FindChildByAddress(const CLinkItem* item, bool ignoreCase, bool addRef);
    // Takes local path, URL, name, a set view state and the shell item id of `other`.
    void UpdateFromItem(const CLinkItem* other);
    // CopyState with notification off, then one notification when something changed.
    void CopyFrom(CLinkItem* other);
    // What a duplicate shows of its primary: the full-download flag, note, URL, local path, log
    // id, view state, sizes, date, type, status (or error) and protocol. Unchecks the node, so
    // a duplicate never adds its sizes to its ancestors.
    void CopyState(CLinkItem* other);
    // CopyState for a node in no tree and no statistics yet (a page's new link that became a
    // duplicate as it registered): nobody is told of its fields or counts them, so they are set
    // in one step, with one touch of the stamp. Callers hold the item lock.
    void CopyStateToNew(const CLinkItem& other);
    // On a primary: CopyFrom on every duplicate; their number.
    int32_t SyncDuplicates();

    // --- Duplicate index ---
    // Enters the node under its key: the first node of a key is its primary (a local one is
    // checked on disk, a remote one gets its local file), later ones are duplicates that copy
    // the primary's state. Nodes that are not indexable, or have an empty key, stay out.
    void RegisterInIndex(CLinkIndex* index);
    // Joins this node to the chain of `primary`. A node with children (a loaded subtree)
    // becomes the new primary instead.
    void AddDuplicate(CLinkItem* primary);
    // Takes the node out of its chain and releases its index nodes; the next duplicate takes
    // over as primary.
    void DetachFromIndex();
    // DetachFromIndex between a take-out and count-in of the statistics; notifies.
    void Unregister();
    // Unregisters every node of this address; with `items` they are appended there, each
    // with a reference, so that the caller can enter them again (all but those already being
    // destroyed).
    void UnregisterAddress(CDataItemArray* items);
    // Frees the local file reserved by every node of this address.
    void ReleasePathReservations();
    // Chooses and reserves the local file of a remote node without one: under the job's
    // destination (download kinds 4, 5, 6) or the cache folder (other kinds), always strictly
    // inside that folder; Broken 102 when no such path exists, 111 when every numbered
    // candidate is taken.
    void AssignLocalPath(CLinkIndex* index);
    // Makes `path` the node's local file when no other node of the project has reserved it,
    // giving up the node's own earlier reservation; false (nothing changed) when another node
    // holds it. Without an index the path is simply taken.
    bool ReserveLocalPath(std::string_view path);
    CLinkIndex* GetIndexNode() const;
    CLinkIndex* GetPathNode() const;
    CLinkItem* GetNextDuplicate() const;
    CLinkItem* GetPreviousDuplicate() const;

    // The queue file's record of a node, read and written in links/link_item_record*.cpp.
    struct CRecord;

protected:
    ~CLinkItem() override;

    // SetProject for a node being made, which no other thread can reach yet: without the lock.
    void SetProjectOfNew(ILinkProject* project) { m_project = project; }

    // Turns the node's notification off for a scope and back to what it was (not simply on:
    // the caller may have turned it off itself).
    class CNotifyPause {
    public:
        explicit CNotifyPause(CLinkItem& item) : m_item(item), m_was(item.IsNotifyEnabled()) {
            item.EnableNotify(false);
        }
        ~CNotifyPause() { m_item.EnableNotify(m_was); }
        CNotifyPause(const CNotifyPause&) = delete;
        CNotifyPause& operator=(const CNotifyPause&) = delete;

    private:
        CLinkItem& m_item;
        bool m_was;
    };

private:
    static bool IsDiskPath(std::string_view path);
    // Callers hold the item lock.
    CLinkNodeCounts GetCountsLocked() const;
    // Takes the node's counts out of (false) or into (true) every attached record.
    void CountInto(bool add);
    // Moves the node's counts in every attached record from `before` (GetCountsLocked before a
    // change) to what it counts as now; nothing when the two are the same.
    void MoveCounts(const CLinkNodeCounts& before);
    // The index key; `joined` holds it when it is made of two fields. Callers hold the item lock.
    std::string_view GetIndexKeyLocked(std::string& joined) const;
    // Detaches one record, with `countOut` after taking the node's counts out of it.
    void DetachStats(CLinkStats* stats, bool countOut);
    // DetachStats for callers that hold the item lock and the statistics-list lock.
    void DetachStatsLocked(CLinkStats* stats, bool countOut);
    static bool IsStoppable(int32_t status) {
        return status == kLinkStatusWaiting || status == kLinkStatusProcessing;
    }
    int32_t ChangeCounted(int32_t& field, int32_t value, ELinkCountDimension dimension,
                          int32_t limit);
    bool ChangeBrokenChildren(int32_t delta);
    void TellParentBroken(bool wasBroken);
    // The local path stored for a local address: absolute where it can be.
    static std::string LocalPathOf(std::string_view text);
    // An address as the node stores it: a local path and no URL, or a URL and no local path.
    static void StoreAddress(std::string_view text, std::string& url, std::string& localPath);
    std::string MakeLocalName(int32_t& error);
    void ReserveStoredPath(CLinkIndex* index);
    void CheckLocalPrimary();
    void CheckRemotePrimary(CLinkIndex* index);
    void ReleaseIndexNode(CLinkIndex*& node);
    int32_t Offer(int32_t acted);
    template <typename May, typename Prepare>
    int32_t RunCommand(May may, Prepare prepare);
    void WriteRecord(CArchiveWriter& archive);
    void ReadRecord(CArchiveReader& archive);
    static void ReadRecordFields(CArchiveReader& archive, CRecord& record);
    // Reads and checks a whole stored tree without making anything; throws on a bad record.
    static void CheckRecords(CArchiveReader& archive);
    // Reads a checked tree into this node and new nodes below it.
    void BuildFromRecords(CArchiveReader& archive);
    // `namer` is that of the node's job, for checking the stored local file.
    void ApplyRecord(const CRecord& record, const CLocalFileNamer& namer);

    int32_t m_level = 0;
    int32_t m_siteLevel = 0;
    int32_t m_sourceColumn = -1;
    int32_t m_sourceLine = -1;
    int32_t m_linkKind = kLinkKindNotTagged;
    int32_t m_category = kLinkCategoryNone;
    int32_t m_type = kLinkTypeUnknown;
    int32_t m_error = 0;
    int32_t m_status = kLinkStatusUnknown;
    int32_t m_protocol = kLinkProtocolUnknown;
    int32_t m_occurrence = 1;
    int32_t m_brokenChildren = 0;
    std::string m_name;
    std::string m_url;
    std::string m_localPath;
    std::string m_tagMarkup;
    std::string m_uri;
    std::string m_note;
    std::string m_referrer;
    std::string m_fragment;
    std::string m_postData;
    std::unique_ptr<CHtmlForm> m_form;
    CLinkStatsList m_statsList;        // referenced; guarded by the statistics-list lock too
    CLinkIndex* m_indexNode = nullptr; // referenced
    CLinkIndex* m_pathNode = nullptr;  // referenced
    ILinkProject* m_project = nullptr;
    CSiteItem* m_siteItem = nullptr; // referenced
    CLinkItem* m_nextDuplicate = nullptr;
    CLinkItem* m_prevDuplicate = nullptr;
};

} // namespace tollaven
