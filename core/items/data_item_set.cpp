#include "core/items/data_item_set.h"

#include <algorithm>

namespace tollaven {

namespace {

// Holes left by removed items are closed once they outnumber the items.
constexpr size_t kMinHolesToCompact = 32;

} // namespace

CDataItemSet* CDataItemSet::Create() {
    return new CDataItemSet();
}

CDataItemSet::~CDataItemSet() {
    // An owner that forgot RemoveAll must not leak the items.
    RemoveAll();
}

int32_t CDataItemSet::AddRef() {
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CDataItemSet::Release() {
    const int32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

void CDataItemSet::AddItem(CBaseDataItem* item, CBaseDataItem* const* children, int32_t count,
                           bool renumber) {
    CScopedLock lock(GetDataItemLock());
    if (item != nullptr) {
        item->AddChildren(children, count);
        Insert(item);
    }
    // Every listed item joins, also one that AddChildren left where it was: the caller handed
    // it to the set.
    size_t joining = 0;
    for (int32_t i = 0; children != nullptr && i < count; ++i) {
        if (children[i] != nullptr)
            joining += static_cast<size_t>(children[i]->m_descendantCount) + 1;
    }
    MakeRoomFor(joining);
    for (int32_t i = 0; children != nullptr && i < count; ++i) {
        if (children[i] != nullptr)
            InsertSubtree(children[i]);
    }
    if (renumber)
        Renumber();
}

void CDataItemSet::Add(CBaseDataItem* item) {
    AddItem(nullptr, &item, 1);
}

void CDataItemSet::AddWithChildren(CBaseDataItem* item, const CDataItemArray& children) {
    AddItem(item, children.data(), static_cast<int32_t>(children.size()));
}

int32_t CDataItemSet::Remove(CBaseDataItem* item) {
    return RemoveItems(&item, 1);
}

int32_t CDataItemSet::RemoveArray(const CDataItemArray& items) {
    return RemoveItems(items.data(), static_cast<int32_t>(items.size()));
}

int32_t CDataItemSet::RemoveItems(CBaseDataItem* const* items, int32_t count) {
    if (items == nullptr || count <= 0)
        return 0;
    CScopedLock lock(GetDataItemLock());
    // Held for the whole call: removing an item may release another item of the list (its
    // descendant), which must stay readable until its turn.
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] != nullptr)
            items[i]->AddRef();
    }
    int32_t removed = 0;
    for (int32_t i = 0; i < count; ++i) {
        CBaseDataItem* item = items[i];
        if (item == nullptr)
            continue;
        if (CBaseDataItem* parent = item->m_parent) {
            parent->RemoveChildren(&item, 1, this);
            ++removed;
            continue;
        }
        // A root leaves by its id alone; its subtree stays attached to it, and in the set.
        if (Forget(item))
            ++removed;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] != nullptr)
            items[i]->Release();
    }
    return removed;
}

bool CDataItemSet::RemoveById(uint32_t id) {
    CScopedLock lock(GetDataItemLock());
    CBaseDataItem* item = Detach(id);
    if (item == nullptr)
        return false;
    item->Release();
    return true;
}

CBaseDataItem* CDataItemSet::DetachById(uint32_t id) {
    CScopedLock lock(GetDataItemLock());
    return Detach(id);
}

CBaseDataItem* CDataItemSet::Find(uint32_t id, bool addRef) {
    CScopedLock lock(GetDataItemLock());
    const uint32_t position = m_positions.Find(id);
    if (position == CItemIdTable::kNone)
        return nullptr;
    CBaseDataItem* item = m_items[position];
    if (addRef)
        item->AddRef();
    return item;
}

int32_t CDataItemSet::GetCount() const {
    CScopedLock lock(GetDataItemLock());
    return static_cast<int32_t>(m_positions.GetCount());
}

int32_t CDataItemSet::GetItems(CDataItemArray* items, CDataItemIdMap* idMap) const {
    CScopedLock lock(GetDataItemLock());
    if (items != nullptr)
        items->reserve(items->size() + m_positions.GetCount());
    for (CBaseDataItem* item : m_items) {
        if (item == nullptr)
            continue;
        if (items != nullptr) {
            item->AddRef();
            items->push_back(item);
        }
        if (idMap != nullptr && idMap->emplace(item->GetId(), item).second)
            item->AddRef();
    }
    return static_cast<int32_t>(m_positions.GetCount());
}

void CDataItemSet::RemoveAll() {
    CScopedLock lock(GetDataItemLock());
    std::vector<CBaseDataItem*> items;
    items.swap(m_items);
    m_positions.Clear();
    for (CBaseDataItem* item : items) {
        if (item != nullptr)
            item->Release();
    }
}

void CDataItemSet::TakeAll(CDataItemArray& items) {
    CScopedLock lock(GetDataItemLock());
    items.reserve(items.size() + m_positions.GetCount());
    for (CBaseDataItem* item : m_items) {
        if (item != nullptr)
            items.push_back(item);
    }
    std::vector<CBaseDataItem*>().swap(m_items);
    m_positions.Clear();
}

void CDataItemSet::Renumber() {
    CScopedLock lock(GetDataItemLock());
    int32_t counter = 0;
    // Children join the set together, so the last parent looked up answers for most items.
    const CBaseDataItem* lastParent = nullptr;
    bool lastParentInSet = false;
    for (CBaseDataItem* item : m_items) {
        if (item == nullptr)
            continue;
        // An item whose parent is in the set gets its number from the parent's walk.
        const CBaseDataItem* parent = item->m_parent;
        if (parent != nullptr && parent != lastParent) {
            const uint32_t position = m_positions.Find(parent->m_id);
            lastParent = parent;
            lastParentInSet = position != CItemIdTable::kNone && m_items[position] == parent;
        }
        if (parent != nullptr && lastParentInSet)
            continue;
        item->m_orderNumber = counter++;
        item->NumberDescendants(counter);
    }
}

// A loaded queue joins with a million items at once: room is made in one step instead of in
// some twenty rehashes, each of which touches every entry again. Growth is by half at least,
// so that many small groups in a row still cost linear time.
void CDataItemSet::MakeRoomFor(size_t more) {
    const size_t items = m_items.size() + more;
    if (items > m_items.capacity())
        m_items.reserve(std::max(items, m_items.capacity() + m_items.capacity() / 2));
    const size_t entries = m_positions.GetCount() + more;
    m_positions.Reserve(std::max(entries, m_positions.GetCount() + m_positions.GetCount() / 2));
}

void CDataItemSet::Insert(CBaseDataItem* item) {
    if (!m_positions.Insert(item->m_id, static_cast<uint32_t>(m_items.size())))
        return;
    item->AddRef();
    m_items.push_back(item);
}

void CDataItemSet::InsertSubtree(CBaseDataItem* top) {
    std::vector<CBaseDataItem*> pending{top};
    while (!pending.empty()) {
        CBaseDataItem* item = pending.back();
        pending.pop_back();
        Insert(item);
        pending.insert(pending.end(), item->m_children.rbegin(), item->m_children.rend());
    }
}

CBaseDataItem* CDataItemSet::Detach(uint32_t id) {
    const uint32_t position = m_positions.Find(id);
    if (position == CItemIdTable::kNone)
        return nullptr;
    CBaseDataItem* item = m_items[position];
    m_items[position] = nullptr;
    m_positions.Erase(id);
    CompactIfSparse();
    return item;
}

bool CDataItemSet::Forget(CBaseDataItem* item) {
    const uint32_t position = m_positions.Find(item->m_id);
    if (position == CItemIdTable::kNone || m_items[position] != item)
        return false;
    Detach(item->m_id)->Release();
    return true;
}

void CDataItemSet::CompactIfSparse() {
    const size_t holes = m_items.size() - m_positions.GetCount();
    if (holes < kMinHolesToCompact || holes <= m_positions.GetCount())
        return;
    size_t target = 0;
    for (CBaseDataItem* item : m_items) {
        if (item == nullptr)
            continue;
        m_positions.Move(item->m_id, static_cast<uint32_t>(target));
        m_items[target++] = item;
    }
    m_items.resize(target);
}

} // namespace tollaven
