#pragma once
// A reference-counted set of data items indexed by id, with which the walker and the views hand
// groups of items around. The set holds one reference of each item it contains, keeps the order
// in which items came in, and works under the item lock of the data items.

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/items/data_item.h"
#include "core/items/item_id_table.h"

namespace tollaven {

class CDataItemSet {
public:
    // An empty set with a reference count of 1.
    static CDataItemSet* Create();
    int32_t AddRef();
    // Deletes the set at 0; the items it still holds are released then.
    int32_t Release();

    // With an item: attaches `children` to it (AddChildren), then puts the item into the set.
    // With or without one, puts each of `children` and its subtree into the set, also a child
    // that AddChildren skipped (one that has a parent elsewhere stays there and joins all the
    // same). An item whose id is already there is not added again. Then renumbers, unless the
    // caller adds many groups in a row and renumbers once at the end (Renumber walks the whole
    // set, so a walk that renumbered after every page would take quadratic time).
    void AddItem(CBaseDataItem* item, CBaseDataItem* const* children, int32_t count,
                 bool renumber = true);
    // The item and its subtree.
    void Add(CBaseDataItem* item);
    void AddWithChildren(CBaseDataItem* item, const CDataItemArray& children);

    // An item with a parent is removed through the parent's RemoveChildren (its subtree is
    // taken apart and leaves the set); a root leaves the set by its id alone: its subtree stays
    // attached to it and in the set (an owner that wants it out removes the root's children
    // first). Returns how many of the given items went.
    int32_t Remove(CBaseDataItem* item);
    int32_t RemoveArray(const CDataItemArray& items);
    int32_t RemoveItems(CBaseDataItem* const* items, int32_t count);

    // Takes the item of that id out of the set and releases it; true when found.
    bool RemoveById(uint32_t id);
    // Takes the item out without releasing it: the caller gets the set's reference.
    CBaseDataItem* DetachById(uint32_t id);
    CBaseDataItem* Find(uint32_t id, bool addRef);

    int32_t GetCount() const;
    // Every item, in the set's order; each output holds a reference of every item it gets.
    int32_t GetItems(CDataItemArray* items, CDataItemIdMap* idMap) const;
    // Releases every item and empties the set.
    void RemoveAll();
    // Empties the set and hands its reference of every item to the caller, in the set's order:
    // RemoveAll for an owner that goes on to let go of the items itself.
    void TakeAll(CDataItemArray& items);
    // Gives the items whose parent is not in the set, in the set's order, and their descendants
    // (depth first) consecutive order numbers from 0.
    void Renumber();

private:
    friend class CBaseDataItem;

    CDataItemSet() = default;
    ~CDataItemSet();

    // Under the item lock.
    void Insert(CBaseDataItem* item);
    void InsertSubtree(CBaseDataItem* top);
    // Makes room for `more` items beyond those held.
    void MakeRoomFor(size_t more);
    CBaseDataItem* Detach(uint32_t id);
    // Takes the item out and releases it; false when the set does not hold it.
    bool Forget(CBaseDataItem* item);
    void CompactIfSparse();

    std::vector<CBaseDataItem*> m_items; // null where an item left; compacted when sparse
    CItemIdTable m_positions;
    std::atomic<int32_t> m_refCount{1};
};

} // namespace tollaven
