#pragma once
// The node of every tree that the views show while worker threads change it: the link tree of a
// download job is made of classes derived from CBaseDataItem.
//
// An item is reference counted, has a process-wide unique id, a parent (not referenced) and an
// ordered array of children (each referenced), observers, two change stamps by which a view
// finds what changed since it last looked, a checked flag and two 64-bit sizes. Every item
// keeps, for both sizes, the total over its checked children and over its checked descendants
// (at any depth, whatever the check state of the items between). Only positive sizes count.
//
// Locks: one process-wide item lock guards the structure, stamps, sizes and item sets of all
// trees; one observer lock guards every observer array; the id lock the id counter. Order: the
// item lock, then the observer lock (changes notify while holding the item lock). Observers are
// therefore called with both held, on the changing thread, and may only record or post. An item
// releases an observer only after it has left the observer lock, so an observer's last release
// may take the item lock.
//
// Walks over a subtree never recurse, so a very deep tree (a crafted queue file) cannot exhaust
// the stack.

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/kernel/critical_section.h"
#include "platform/kernel/date_time.h"

namespace tollaven {

class CArchiveReader;
class CArchiveWriter;
class CBaseDataItem;
class CDataItemSet;

// Notification codes of the base class; derived classes send codes above 4 of their own.
// Views test them as bits, so the numbers never change.
enum EDataItemChange : int {
    kDataItemChangedData = 1,
    kDataItemChangedChildren = 3,
    kDataItemChangedSizes = 4,
};

// Flag bits of the base class; derived classes use the higher bits.
constexpr uint32_t kDataItemChecked = 0x1;
constexpr uint32_t kDataItemNotify = 0x2;

// The bytes of a shell item id list: items each starting with their 16-bit size, ended by a
// zero size.
using CItemIdBytes = std::vector<uint8_t>;

class IDataItemObserver {
public:
    virtual ~IDataItemObserver() = default;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // False drops the observer (and the item's reference of it).
    virtual bool OnDataItemChanged(CBaseDataItem* item, int code) = 0;
};

// Decides which items GetChangedItems collects.
class IDataItemFilter {
public:
    virtual ~IDataItemFilter() = default;
    virtual bool Accepts(CBaseDataItem* item) = 0;
};

class IDataItemVisitor {
public:
    virtual ~IDataItemVisitor() = default;
    virtual void Visit(CBaseDataItem* item) = 0;
};

using CDataItemArray = std::vector<CBaseDataItem*>;
using CDataItemIdMap = std::unordered_map<uint32_t, CBaseDataItem*>;

// The lock that guards every data item tree and item set. Derived classes take it around
// changes of their own fields.
CCriticalSection& GetDataItemLock();
// The next item id: 1 upwards, never 0.
uint32_t GetNextDataItemId();

class CBaseDataItem {
public:
    CBaseDataItem();
    CBaseDataItem(const CBaseDataItem&) = delete;
    CBaseDataItem& operator=(const CBaseDataItem&) = delete;

    virtual const char* GetRuntimeClass() const { return "CBaseDataItem"; }
    // Exactly one of the two is given. Derived classes store their own fields.
    virtual void Serialize(CArchiveWriter* storing, CArchiveReader* loading);
    virtual int32_t AddRef();
    // Deletes the item when the count reaches 0.
    virtual int32_t Release();
    // Turns a pointer that holds no reference (the parent, a chain of duplicates) into one,
    // under the item lock. False for an item whose count has already reached 0: its destructor
    // unlinks it only once it gets the item lock, and a reference taken meanwhile would delete
    // it a second time.
    bool TryAddRef();
    // A new item of the same class with a reference count of 1.
    virtual CBaseDataItem* Create() const;
    // The family that a derived class and the classes below it answer (the address of a tag of
    // theirs), so that code can tell their items from others without a dynamic_cast, which walks
    // the class tree comparing type names: every node of a queue is asked when it is saved or
    // opened. Null for a plain item.
    virtual const void* GetItemFamily() const { return nullptr; }
    // Called, under the item lock, for each child that AddChildren attaches.
    virtual void OnChildAdded(CBaseDataItem* child);
    // Called, under the item lock, for each child detached by any removal.
    virtual void OnChildRemoved(CBaseDataItem* child);

    uint32_t GetId() const { return m_id; }
    int32_t GetKind() const { return m_kind.load(std::memory_order_relaxed); }
    uint32_t GetFlags() const { return m_flags.load(std::memory_order_relaxed); }
    // Sets the bits of `set` and clears those of `clear` (derived classes' own bits).
    void ChangeFlags(uint32_t set, uint32_t clear);

    // Stamps are tick counts that only ever grow (by one when the clock has not moved), so
    // two changes are always told apart. Compare them with ChangedSince, never by order.
    void TouchStamp();
    void TouchChildrenStamp();
    uint32_t GetStamp() const { return m_stamp.load(std::memory_order_relaxed); }
    uint32_t GetChildrenStamp() const { return m_childrenStamp.load(std::memory_order_relaxed); }
    // False when the stamp is at or before `stamp`; else raises `newest` to it and true.
    bool ChangedSince(uint32_t stamp, uint32_t& newest) const;
    bool ChildrenChangedSince(uint32_t stamp, uint32_t& newest) const;

    // Null when there is none; with `addRef` the caller gets a reference, and null while the
    // parent is being destroyed.
    CBaseDataItem* GetParent(bool addRef);
    CBaseDataItem* GetChild(int32_t index, bool addRef);
    int32_t GetChildCount() const;
    int32_t GetDescendantCount() const;
    int32_t GetIndexInParent() const;
    int32_t GetOrderNumber() const;

    bool IsNotifyEnabled() const { return (GetFlags() & kDataItemNotify) != 0; }
    void EnableNotify(bool enable);

    int32_t GetViewState() const;
    void SetViewState(int32_t value);
    void SetKind(int32_t value);

    // Three values whose meaning belongs to the derived class (the link tree keeps its date
    // there); the third starts at 1.
    void SetTriple(int32_t a, int32_t b, int32_t c);
    void GetTriple(int32_t& a, int32_t& b, int32_t& c) const;
    // The triple read as a date: its double in the first two values, its status in the third
    // (0 valid, 1 invalid, 2 null), so a new item has a date that is not valid.
    void SetDate(const CDateTime& date);
    CDateTime GetDate() const;

    bool IsChecked() const { return (GetFlags() & kDataItemChecked) != 0; }
    // Carries the item's sizes into its parent's children totals and every ancestor's
    // descendants totals. Touches neither the item's own stamp nor its observers: callers
    // that show the check mark tell the item's observers themselves.
    void SetChecked(bool checked);

    // `which` 0 is the size, 1 the second size. Returns the change of the counted value (new
    // minus old, each negative value counted as 0); 0 and nothing changed for an equal value.
    int64_t SetSize(int64_t value, int which);
    int64_t GetSize(int which) const;
    int64_t GetCheckedChildrenTotal(int which) const;
    int64_t GetCheckedDescendantsTotal(int which) const;

    // Attaches the items as children, in order. The item itself, null entries, items that
    // already have a parent and the root of this item's own tree are skipped.
    void AddChildren(CBaseDataItem* const* items, int32_t count);
    void AddChildren(const CDataItemArray& items) {
        AddChildren(items.data(), static_cast<int32_t>(items.size()));
    }
    // Detaches the given children and takes their whole subtrees apart; every removed item
    // leaves `set` when one is given and is released. Entries that are not children are skipped.
    void RemoveChildren(CBaseDataItem* const* items, int32_t count, CDataItemSet* set = nullptr);
    void RemoveAllChildren(CDataItemSet* set = nullptr);

    // A null observer is ignored.
    void AddObserver(IDataItemObserver* observer);
    void RemoveObserver(IDataItemObserver* observer);
    // Calls the observers from the last to the first, each once; one that answers false is
    // dropped. One removed while another is told is not told any more; one added then is told
    // from the next change on.
    void NotifyObservers(int code);
    void NotifyParentObservers(int code);

    // Collects the children (with `recursive`, all descendants) whose stamp is later than
    // `stamp` and that the filter accepts (a refused item's subtree is still searched); each
    // output holds a reference of every item it gets. `stamp` returns the newest stamp met.
    int32_t GetChangedItems(uint32_t& stamp, CDataItemArray* items, CDataItemIdMap* idMap,
                            bool recursive, IDataItemFilter* filter);
    // Gives the descendants depth-first order numbers from `counter` upwards.
    void NumberDescendants(int32_t& counter);
    // Visits all descendants level by level (children, then grandchildren, ...). The visitor
    // runs without the item lock; each item is held by a reference meanwhile.
    void VisitDescendants(IDataItemVisitor& visitor);

    // Null unless the item stands for a local folder.
    std::shared_ptr<const CItemIdBytes> GetShellItemId() const;
    // Copies the list, or drops it for null.
    void SetShellItemId(const CItemIdBytes* list);

protected:
    // The destructor's work: takes the subtree apart, leaves the parent, releases observers.
    // Observers are no longer told anything by then, and OnChildRemoved reaches only this
    // class: a derived class that must hear of its children going removes them in its own
    // destructor.
    virtual ~CBaseDataItem();
    void Init();
    // TouchStamp for an item that no other thread can reach yet, which needs no lock.
    void TouchNewStamp();
    // Both sizes and the triple in one change, as a loader sets them: carried to the ancestors
    // as SetSize does, with one touch of the stamp.
    void SetSizesAndTriple(const int64_t (&sizes)[2], const int32_t (&triple)[3]);
    // The children, for a caller that holds the item lock for as long as it uses them.
    const std::vector<CBaseDataItem*>& GetChildrenLocked() const { return m_children; }
    // GetSize for a caller that holds the item lock; `which` is 0 or 1.
    int64_t GetSizeLocked(int which) const { return m_size[which]; }
    // GetTriple for a caller that holds the item lock (a saved tree asks every node).
    void GetTripleLocked(int32_t& a, int32_t& b, int32_t& c) const {
        a = m_triple[0];
        b = m_triple[1];
        c = m_triple[2];
    }

private:
    friend class CDataItemSet;

    struct CTotals {
        int64_t children[2] = {0, 0};
        int64_t descendants[2] = {0, 0};
        int32_t descendantCount = 0;
    };

    void TakeContributionOf(CBaseDataItem& child, CTotals& totals) const;
    void ApplyToAncestors(const CTotals& totals, int sign);
    void ApplyToSelf(const CTotals& totals, int sign);
    void CarryToAncestors(int which, int64_t difference, bool touchAndNotify);
    // Sets a size that differs and carries the change of its counted value; no touch.
    int64_t ChangeSize(int64_t value, int which);
    void DetachChildAt(size_t index, CTotals& totals);
    void DismantleSubtree(CBaseDataItem* top, CDataItemSet* set);
    void CompactChildren(size_t from);
    void LeaveParent();

    std::atomic<int32_t> m_refCount{1};
    uint32_t m_id = 0;
    std::atomic<int32_t> m_kind{0};
    std::atomic<uint32_t> m_flags{0};
    std::atomic<uint32_t> m_stamp{0};
    std::atomic<uint32_t> m_childrenStamp{0};
    int32_t m_descendantCount = 0;
    int32_t m_orderNumber = -1;
    int32_t m_indexInParent = -1;
    int32_t m_viewState = -1;
    int64_t m_size[2] = {-1, -1};
    int64_t m_checkedChildren[2] = {0, 0};
    int64_t m_checkedDescendants[2] = {0, 0};
    int32_t m_triple[3] = {0, 0, 1};
    std::shared_ptr<const CItemIdBytes> m_shellItemId;
    CBaseDataItem* m_parent = nullptr;
    std::vector<CBaseDataItem*> m_children;
    std::vector<IDataItemObserver*> m_observers;
    std::atomic<size_t> m_observerCount{0}; // the array's size, readable without the lock
};

} // namespace tollaven
