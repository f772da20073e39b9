#include "core/items/data_item.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "core/items/data_item_set.h"
#include "platform/kernel/clock.h"

namespace tollaven {

namespace {

// Made on first use and never destroyed: items may still be released by static destructors.
CCriticalSection& ItemLock() {
    static CCriticalSection* section = new CCriticalSection;
    return *section;
}

CCriticalSection& ObserverLock() {
    static CCriticalSection* section = new CCriticalSection;
    return *section;
}

std::atomic<uint32_t> s_nextId{1};

// Holds the observer lock. An observer's last release may run its owner's code, which may take
// the item lock; the item lock comes first, so observers let go of while the lock is held are
// released only when this thread's outermost hold ends, with the observer lock left.
class CObserverLockHold {
public:
    CObserverLockHold() {
        ObserverLock().Lock();
        if (t_outermost == nullptr)
            t_outermost = this;
    }
    ~CObserverLockHold() {
        if (t_outermost != this) {
            ObserverLock().Unlock();
            return;
        }
        t_outermost = nullptr;
        const std::vector<IDataItemObserver*> released = std::move(m_released);
        ObserverLock().Unlock();
        for (IDataItemObserver* observer : released)
            observer->Release();
    }
    CObserverLockHold(const CObserverLockHold&) = delete;
    CObserverLockHold& operator=(const CObserverLockHold&) = delete;

    // Drops the item's reference of `observer` once the outermost hold ends.
    void ReleaseLater(IDataItemObserver* observer) { t_outermost->m_released.push_back(observer); }

private:
    // A plain pointer: it must be usable from static destructors, after thread-local objects
    // with destructors of their own are gone.
    static thread_local CObserverLockHold* t_outermost;
    std::vector<IDataItemObserver*> m_released;
};

thread_local CObserverLockHold* CObserverLockHold::t_outermost = nullptr;

int64_t Counted(int64_t size) {
    return size > 0 ? size : 0;
}

// Stamps only ever grow, by one when the clock has not moved past the last one.
void Touch(std::atomic<uint32_t>& stamp) {
    stamp.store(NextChangeStamp(stamp.load(std::memory_order_relaxed)), std::memory_order_relaxed);
}

bool IsLater(uint32_t stamp, uint32_t than) {
    return static_cast<int32_t>(stamp - than) > 0;
}

} // namespace

CCriticalSection& GetDataItemLock() {
    return ItemLock();
}

// Every node of a loaded queue takes one, so no lock: 0 is skipped when the count wraps.
uint32_t GetNextDataItemId() {
    uint32_t id = 0;
    while (id == 0)
        id = s_nextId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

CBaseDataItem::CBaseDataItem() {
    Init();
}

CBaseDataItem::~CBaseDataItem() {
    CScopedLock lock(GetDataItemLock());
    // Nobody may be told about an item that is going away.
    ChangeFlags(0, kDataItemNotify);
    // A whole tree that goes is taken apart from its top, so most items have neither children
    // nor a parent left here, and almost none has an observer: those take no further locks.
    if (!m_children.empty())
        RemoveAllChildren(nullptr);
    LeaveParent();
    // Nobody adds an observer to an item whose last reference is gone.
    if (m_observerCount.load(std::memory_order_relaxed) != 0) {
        CObserverLockHold hold;
        for (IDataItemObserver* observer : m_observers)
            hold.ReleaseLater(observer);
        m_observers.clear();
        m_observerCount.store(0, std::memory_order_relaxed);
    }
    m_shellItemId.reset();
}

// Only the constructor calls it: nobody else can see the item yet.
void CBaseDataItem::Init() {
    m_size[0] = m_size[1] = -1;
    m_checkedChildren[0] = m_checkedChildren[1] = 0;
    m_checkedDescendants[0] = m_checkedDescendants[1] = 0;
    m_flags.store(kDataItemNotify, std::memory_order_relaxed);
    m_parent = nullptr;
    m_descendantCount = 0;
    m_orderNumber = m_indexInParent = m_viewState = -1;
    m_id = GetNextDataItemId();
    m_triple[0] = m_triple[1] = 0;
    m_triple[2] = 1;
    m_shellItemId.reset();
    // One clock read for both: a new item's stamps mark the same moment.
    Touch(m_stamp);
    m_childrenStamp.store(m_stamp.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void CBaseDataItem::Serialize(CArchiveWriter*, CArchiveReader*) {}

int32_t CBaseDataItem::AddRef() {
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CBaseDataItem::Release() {
    const int32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

bool CBaseDataItem::TryAddRef() {
    int32_t count = m_refCount.load(std::memory_order_relaxed);
    while (count > 0) {
        if (m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

CBaseDataItem* CBaseDataItem::Create() const {
    return new CBaseDataItem();
}

void CBaseDataItem::OnChildAdded(CBaseDataItem*) {}

void CBaseDataItem::OnChildRemoved(CBaseDataItem*) {}

void CBaseDataItem::ChangeFlags(uint32_t set, uint32_t clear) {
    uint32_t flags = m_flags.load(std::memory_order_relaxed);
    while (!m_flags.compare_exchange_weak(flags, (flags & ~clear) | set, std::memory_order_relaxed))
        ;
}

void CBaseDataItem::TouchStamp() {
    CScopedLock lock(GetDataItemLock());
    Touch(m_stamp);
}

void CBaseDataItem::TouchNewStamp() {
    Touch(m_stamp);
}

void CBaseDataItem::TouchChildrenStamp() {
    CScopedLock lock(GetDataItemLock());
    Touch(m_childrenStamp);
}

bool CBaseDataItem::ChangedSince(uint32_t stamp, uint32_t& newest) const {
    const uint32_t current = GetStamp();
    if (!IsLater(current, stamp))
        return false;
    if (IsLater(current, newest))
        newest = current;
    return true;
}

bool CBaseDataItem::ChildrenChangedSince(uint32_t stamp, uint32_t& newest) const {
    const uint32_t current = GetChildrenStamp();
    if (!IsLater(current, stamp))
        return false;
    if (IsLater(current, newest))
        newest = current;
    return true;
}

CBaseDataItem* CBaseDataItem::GetParent(bool addRef) {
    CScopedLock lock(GetDataItemLock());
    if (m_parent != nullptr && addRef && !m_parent->TryAddRef())
        return nullptr;
    return m_parent;
}

CBaseDataItem* CBaseDataItem::GetChild(int32_t index, bool addRef) {
    CScopedLock lock(GetDataItemLock());
    if (index < 0 || static_cast<size_t>(index) >= m_children.size())
        return nullptr;
    CBaseDataItem* child = m_children[static_cast<size_t>(index)];
    if (addRef)
        child->AddRef();
    return child;
}

int32_t CBaseDataItem::GetChildCount() const {
    CScopedLock lock(GetDataItemLock());
    return static_cast<int32_t>(m_children.size());
}

int32_t CBaseDataItem::GetDescendantCount() const {
    CScopedLock lock(GetDataItemLock());
    return m_descendantCount;
}

int32_t CBaseDataItem::GetIndexInParent() const {
    CScopedLock lock(GetDataItemLock());
    return m_indexInParent;
}

int32_t CBaseDataItem::GetOrderNumber() const {
    CScopedLock lock(GetDataItemLock());
    return m_orderNumber;
}

void CBaseDataItem::EnableNotify(bool enable) {
    if (enable)
        ChangeFlags(kDataItemNotify, 0);
    else
        ChangeFlags(0, kDataItemNotify);
}

int32_t CBaseDataItem::GetViewState() const {
    CScopedLock lock(GetDataItemLock());
    return m_viewState;
}

void CBaseDataItem::SetViewState(int32_t value) {
    CScopedLock lock(GetDataItemLock());
    if (m_viewState == value)
        return;
    m_viewState = value;
    Touch(m_stamp);
    NotifyObservers(kDataItemChangedData);
}

void CBaseDataItem::SetKind(int32_t value) {
    if (m_kind.exchange(value, std::memory_order_relaxed) == value)
        return;
    TouchStamp();
    NotifyObservers(kDataItemChangedData);
}

void CBaseDataItem::SetTriple(int32_t a, int32_t b, int32_t c) {
    CScopedLock lock(GetDataItemLock());
    m_triple[0] = a;
    m_triple[1] = b;
    m_triple[2] = c;
    Touch(m_stamp);
    NotifyObservers(kDataItemChangedData);
}

void CBaseDataItem::GetTriple(int32_t& a, int32_t& b, int32_t& c) const {
    CScopedLock lock(GetDataItemLock());
    GetTripleLocked(a, b, c);
}

void CBaseDataItem::SetDate(const CDateTime& date) {
    const double days = date.GetDays();
    uint64_t bits = 0;
    std::memcpy(&bits, &days, sizeof bits);
    SetTriple(static_cast<int32_t>(static_cast<uint32_t>(bits)),
              static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)),
              static_cast<int32_t>(date.GetStatus()));
}

CDateTime CBaseDataItem::GetDate() const {
    int32_t low = 0, high = 0, status = 0;
    GetTriple(low, high, status);
    const uint64_t bits =
        (uint64_t{static_cast<uint32_t>(high)} << 32) | uint64_t{static_cast<uint32_t>(low)};
    double days = 0.0;
    std::memcpy(&days, &bits, sizeof days);
    if (status < 0 || status > static_cast<int32_t>(EDateTimeStatus::kNull))
        status = static_cast<int32_t>(EDateTimeStatus::kInvalid);
    return CDateTime(days, static_cast<EDateTimeStatus>(status));
}

void CBaseDataItem::SetChecked(bool checked) {
    CScopedLock lock(GetDataItemLock());
    if (IsChecked() == checked)
        return;
    if (checked)
        ChangeFlags(kDataItemChecked, 0);
    else
        ChangeFlags(0, kDataItemChecked);
    if (m_parent == nullptr)
        return;
    const int64_t sign = checked ? 1 : -1;
    const int64_t sizes[2] = {Counted(m_size[0]) * sign, Counted(m_size[1]) * sign};
    m_parent->m_checkedChildren[0] += sizes[0];
    m_parent->m_checkedChildren[1] += sizes[1];
    const bool counts = sizes[0] != 0 || sizes[1] != 0;
    for (CBaseDataItem* ancestor = m_parent; ancestor != nullptr; ancestor = ancestor->m_parent) {
        ancestor->m_checkedDescendants[0] += sizes[0];
        ancestor->m_checkedDescendants[1] += sizes[1];
        if (counts) {
            Touch(ancestor->m_stamp);
            ancestor->NotifyObservers(kDataItemChangedSizes);
        }
    }
}

int64_t CBaseDataItem::SetSize(int64_t value, int which) {
    if (which != 0 && which != 1)
        return 0;
    CScopedLock lock(GetDataItemLock());
    if (m_size[which] == value)
        return 0;
    const int64_t difference = ChangeSize(value, which);
    Touch(m_stamp);
    NotifyObservers(kDataItemChangedSizes);
    return difference;
}

int64_t CBaseDataItem::ChangeSize(int64_t value, int which) {
    const int64_t difference = Counted(value) - Counted(m_size[which]);
    m_size[which] = value;
    if (difference != 0 && IsChecked() && m_parent != nullptr) {
        m_parent->m_checkedChildren[which] += difference;
        CarryToAncestors(which, difference, true);
    }
    return difference;
}

void CBaseDataItem::SetSizesAndTriple(const int64_t (&sizes)[2], const int32_t (&triple)[3]) {
    CScopedLock lock(GetDataItemLock());
    const bool sizesChange = m_size[0] != sizes[0] || m_size[1] != sizes[1];
    for (int which = 0; which < 2; ++which) {
        if (m_size[which] != sizes[which])
            ChangeSize(sizes[which], which);
    }
    std::copy(std::begin(triple), std::end(triple), m_triple);
    Touch(m_stamp);
    if (sizesChange)
        NotifyObservers(kDataItemChangedSizes);
    NotifyObservers(kDataItemChangedData);
}

int64_t CBaseDataItem::GetSize(int which) const {
    CScopedLock lock(GetDataItemLock());
    return which == 0 || which == 1 ? m_size[which] : -1;
}

int64_t CBaseDataItem::GetCheckedChildrenTotal(int which) const {
    CScopedLock lock(GetDataItemLock());
    return which == 0 || which == 1 ? m_checkedChildren[which] : 0;
}

int64_t CBaseDataItem::GetCheckedDescendantsTotal(int which) const {
    CScopedLock lock(GetDataItemLock());
    return which == 0 || which == 1 ? m_checkedDescendants[which] : 0;
}

void CBaseDataItem::CarryToAncestors(int which, int64_t difference, bool touchAndNotify) {
    for (CBaseDataItem* ancestor = m_parent; ancestor != nullptr; ancestor = ancestor->m_parent) {
        ancestor->m_checkedDescendants[which] += difference;
        if (touchAndNotify) {
            Touch(ancestor->m_stamp);
            ancestor->NotifyObservers(kDataItemChangedSizes);
        }
    }
}

// What a child brings to its parent: itself and its descendants to the count, its own sizes
// when it is checked, and its checked descendants' totals whatever its own check state (so the
// totals come out the same in whatever order a tree is built).
void CBaseDataItem::TakeContributionOf(CBaseDataItem& child, CTotals& totals) const {
    totals.descendantCount += child.m_descendantCount + 1;
    for (int which = 0; which < 2; ++which) {
        if (child.IsChecked()) {
            totals.children[which] += Counted(child.m_size[which]);
            totals.descendants[which] += Counted(child.m_size[which]);
        }
        totals.descendants[which] += child.m_checkedDescendants[which];
    }
}

void CBaseDataItem::ApplyToSelf(const CTotals& totals, int sign) {
    m_descendantCount += sign * totals.descendantCount;
    for (int which = 0; which < 2; ++which) {
        m_checkedChildren[which] += sign * totals.children[which];
        m_checkedDescendants[which] += sign * totals.descendants[which];
    }
}

void CBaseDataItem::ApplyToAncestors(const CTotals& totals, int sign) {
    for (CBaseDataItem* ancestor = m_parent; ancestor != nullptr; ancestor = ancestor->m_parent) {
        ancestor->m_descendantCount += sign * totals.descendantCount;
        for (int which = 0; which < 2; ++which)
            ancestor->m_checkedDescendants[which] += sign * totals.descendants[which];
        Touch(ancestor->m_stamp);
    }
}

void CBaseDataItem::AddChildren(CBaseDataItem* const* items, int32_t count) {
    if (items == nullptr || count <= 0)
        return;
    CScopedLock lock(GetDataItemLock());
    const CBaseDataItem* root = this;
    while (root->m_parent != nullptr)
        root = root->m_parent;
    const size_t before = m_children.size();
    m_children.reserve(before + static_cast<size_t>(count));
    CTotals totals;
    for (int32_t i = 0; i < count; ++i) {
        CBaseDataItem* child = items[i];
        // A child of another item, or this tree's own root, would break the tree.
        if (child == nullptr || child == this || child->m_parent != nullptr || child == root)
            continue;
        child->AddRef();
        child->m_indexInParent = static_cast<int32_t>(m_children.size());
        child->m_parent = this;
        m_children.push_back(child);
        TakeContributionOf(*child, totals);
        OnChildAdded(child);
    }
    if (m_children.size() == before)
        return;
    ApplyToSelf(totals, 1);
    Touch(m_stamp);
    Touch(m_childrenStamp);
    ApplyToAncestors(totals, 1);
    NotifyObservers(kDataItemChangedChildren);
}

void CBaseDataItem::DetachChildAt(size_t index, CTotals& totals) {
    CBaseDataItem* child = m_children[index];
    OnChildRemoved(child);
    TakeContributionOf(*child, totals);
    child->m_parent = nullptr;
    child->m_indexInParent = -1;
    m_children[index] = nullptr;
}

void CBaseDataItem::RemoveChildren(CBaseDataItem* const* items, int32_t count, CDataItemSet* set) {
    if (items == nullptr || count <= 0)
        return;
    CScopedLock lock(GetDataItemLock());
    // First detach every child found, so that an item listed twice is seen once and nothing is
    // released while the list is still being read.
    std::vector<CBaseDataItem*> removed;
    size_t lowest = m_children.size();
    CTotals totals;
    for (int32_t i = 0; i < count; ++i) {
        CBaseDataItem* child = items[i];
        if (child == nullptr || child->m_parent != this)
            continue;
        size_t index = static_cast<size_t>(child->m_indexInParent);
        if (child->m_indexInParent < 0 || index >= m_children.size() ||
            m_children[index] != child) {
            index = m_children.size();
            while (index > 0 && m_children[index - 1] != child)
                --index;
            if (index-- == 0)
                continue;
        }
        DetachChildAt(index, totals);
        removed.push_back(child);
        lowest = std::min(lowest, index);
    }
    if (removed.empty())
        return;
    for (CBaseDataItem* child : removed) {
        DismantleSubtree(child, set);
        if (set != nullptr)
            set->Forget(child);
        child->Release();
    }
    CompactChildren(lowest);
    ApplyToSelf(totals, -1);
    ApplyToAncestors(totals, -1);
    Touch(m_stamp);
    Touch(m_childrenStamp);
    NotifyObservers(kDataItemChangedChildren);
}

void CBaseDataItem::RemoveAllChildren(CDataItemSet* set) {
    CScopedLock lock(GetDataItemLock());
    const std::vector<CBaseDataItem*> children = m_children;
    RemoveChildren(children.data(), static_cast<int32_t>(children.size()), set);
}

// Takes a detached subtree apart from the top down: each item loses its children before it is
// released, so no release ever reaches a subtree and the depth of the tree costs no stack.
void CBaseDataItem::DismantleSubtree(CBaseDataItem* top, CDataItemSet* set) {
    std::vector<CBaseDataItem*> pending{top};
    while (!pending.empty()) {
        CBaseDataItem* item = pending.back();
        pending.pop_back();
        std::vector<CBaseDataItem*> children;
        children.swap(item->m_children);
        if (!children.empty()) {
            item->m_descendantCount = 0;
            for (int which = 0; which < 2; ++which)
                item->m_checkedChildren[which] = item->m_checkedDescendants[which] = 0;
            Touch(item->m_stamp);
            Touch(item->m_childrenStamp);
        }
        for (CBaseDataItem* child : children) {
            item->OnChildRemoved(child);
            child->m_parent = nullptr;
            child->m_indexInParent = -1;
            if (set != nullptr)
                set->Forget(child);
            pending.push_back(child); // the reference moves from the child array to here
        }
        if (item != top)
            item->Release();
    }
}

void CBaseDataItem::CompactChildren(size_t from) {
    size_t target = from;
    for (size_t i = from; i < m_children.size(); ++i) {
        CBaseDataItem* child = m_children[i];
        if (child == nullptr)
            continue;
        child->m_indexInParent = static_cast<int32_t>(target);
        m_children[target++] = child;
    }
    m_children.resize(target);
}

// Only reached when an item is deleted while its parent still lists it (a reference released
// once too often); the parent must not keep a dangling child.
void CBaseDataItem::LeaveParent() {
    CBaseDataItem* parent = m_parent;
    if (parent == nullptr)
        return;
    auto found = std::find(parent->m_children.begin(), parent->m_children.end(), this);
    if (found == parent->m_children.end()) {
        m_parent = nullptr;
        return;
    }
    const size_t index = static_cast<size_t>(found - parent->m_children.begin());
    CTotals totals;
    parent->DetachChildAt(index, totals);
    parent->CompactChildren(index);
    parent->ApplyToSelf(totals, -1);
    parent->ApplyToAncestors(totals, -1);
    Touch(parent->m_childrenStamp);
    parent->NotifyObservers(kDataItemChangedChildren);
}

void CBaseDataItem::AddObserver(IDataItemObserver* observer) {
    if (observer == nullptr)
        return;
    CScopedLock lock(ObserverLock());
    observer->AddRef();
    m_observers.push_back(observer);
    m_observerCount.store(m_observers.size(), std::memory_order_relaxed);
}

void CBaseDataItem::RemoveObserver(IDataItemObserver* observer) {
    CObserverLockHold hold;
    for (size_t i = m_observers.size(); i-- > 0;) {
        if (m_observers[i] == observer) {
            m_observers.erase(m_observers.begin() + static_cast<ptrdiff_t>(i));
            m_observerCount.store(m_observers.size(), std::memory_order_relaxed);
            hold.ReleaseLater(observer);
        }
    }
}

void CBaseDataItem::NotifyObservers(int code) {
    // Most items have no observers; they need not take the observer lock to learn that.
    if (!IsNotifyEnabled() || m_observerCount.load(std::memory_order_relaxed) == 0)
        return;
    CObserverLockHold hold;
    // An observer may add or remove observers (itself too) while it is told: the round goes
    // over the observers there were when it began, and skips one that has been removed since.
    // A removed observer stays alive until the hold ends, so its pointer can still be compared.
    const std::vector<IDataItemObserver*> round = m_observers;
    for (size_t i = round.size(); i-- > 0;) {
        IDataItemObserver* observer = round[i];
        if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
            continue;
        if (observer->OnDataItemChanged(this, code))
            continue;
        auto found = std::find(m_observers.rbegin(), m_observers.rend(), observer);
        if (found != m_observers.rend()) {
            m_observers.erase(std::next(found).base());
            m_observerCount.store(m_observers.size(), std::memory_order_relaxed);
            hold.ReleaseLater(observer);
        }
    }
}

void CBaseDataItem::NotifyParentObservers(int code) {
    CBaseDataItem* parent = GetParent(true);
    if (parent == nullptr)
        return;
    parent->NotifyObservers(code);
    parent->Release();
}

int32_t CBaseDataItem::GetChangedItems(uint32_t& stamp, CDataItemArray* items,
                                       CDataItemIdMap* idMap, bool recursive,
                                       IDataItemFilter* filter) {
    CScopedLock lock(GetDataItemLock());
    uint32_t newest = stamp;
    int32_t count = 0;
    std::vector<CBaseDataItem*> pending(m_children.rbegin(), m_children.rend());
    while (!pending.empty()) {
        CBaseDataItem* item = pending.back();
        pending.pop_back();
        if (item->ChangedSince(stamp, newest) && (filter == nullptr || filter->Accepts(item))) {
            if (items != nullptr) {
                item->AddRef();
                items->push_back(item);
            }
            if (idMap != nullptr && idMap->emplace(item->m_id, item).second)
                item->AddRef();
            ++count;
        }
        if (recursive)
            pending.insert(pending.end(), item->m_children.rbegin(), item->m_children.rend());
    }
    stamp = newest;
    return count;
}

void CBaseDataItem::NumberDescendants(int32_t& counter) {
    CScopedLock lock(GetDataItemLock());
    // A walk renumbers its whole tree again and again while holding the lock that every thread
    // of the walk waits for: the path from here down is kept as (item, next child) pairs, so
    // each item costs one step and nothing is copied.
    std::vector<std::pair<const CBaseDataItem*, size_t>> path{{this, 0}};
    while (!path.empty()) {
        auto& [parent, next] = path.back();
        if (next == parent->m_children.size()) {
            path.pop_back();
            continue;
        }
        CBaseDataItem* item = parent->m_children[next++];
        item->m_orderNumber = counter++;
        if (!item->m_children.empty())
            path.emplace_back(item, 0);
    }
}

void CBaseDataItem::VisitDescendants(IDataItemVisitor& visitor) {
    std::vector<CBaseDataItem*> all;
    {
        CScopedLock lock(GetDataItemLock());
        all.assign(m_children.begin(), m_children.end());
        for (size_t i = 0; i < all.size(); ++i)
            all.insert(all.end(), all[i]->m_children.begin(), all[i]->m_children.end());
        for (CBaseDataItem* item : all)
            item->AddRef();
    }
    for (CBaseDataItem* item : all)
        visitor.Visit(item);
    for (CBaseDataItem* item : all)
        item->Release();
}

std::shared_ptr<const CItemIdBytes> CBaseDataItem::GetShellItemId() const {
    CScopedLock lock(GetDataItemLock());
    return m_shellItemId;
}

void CBaseDataItem::SetShellItemId(const CItemIdBytes* list) {
    CScopedLock lock(GetDataItemLock());
    if (list != nullptr)
        m_shellItemId = std::make_shared<const CItemIdBytes>(*list);
    else
        m_shellItemId.reset();
    Touch(m_stamp);
}

} // namespace tollaven
