#include "core/files/path_tree.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace tollaven {

namespace {

uint64_t MakeHashSecret() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

// Names come from servers, and the table takes a hash's low bits as the slot: a site that knew
// the hash could name its files so that they all share those bits and every look-up walks
// them all. A secret chosen per process, mixed into every bit before the low ones are taken,
// leaves it only names whose whole hashes are equal to aim at.
size_t HashName(std::string_view name) {
    static const uint64_t secret = MakeHashSecret();
    uint64_t hash = std::hash<std::string_view>{}(name) ^ secret;
    hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ULL;
    hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<size_t>(hash ^ (hash >> 31));
}

bool IsPathTreeSeparator(char c) {
    return c == '/' || c == '\\';
}

// How many leading bytes two texts share, eight at a time: the paths of a queue are long and
// mostly the same.
size_t CountCommonBytes(std::string_view a, std::string_view b) {
    const size_t size = std::min(a.size(), b.size());
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (x != y)
            break;
    }
    while (at < size && a[at] == b[at])
        ++at;
    return at;
}

} // namespace

CPathTreeNode::~CPathTreeNode() {
    // Paths come from pages and cookies, so a tree may be as deep as a hostile path is long:
    // it comes apart without recursion. A child that only this tree holds hands its own children
    // over to the loop before it goes, so its destructor finds none; one held elsewhere keeps
    // its subtree, which comes apart the same way when its last holder lets go.
    std::vector<CPathTreeNode*> pending;
    MoveChildrenInAddressOrder(pending);
    while (!pending.empty()) {
        CPathTreeNode* node = pending.back();
        pending.pop_back();
        if (node->m_refCount.load(std::memory_order_acquire) == 1)
            node->MoveChildrenInAddressOrder(pending);
        node->Release();
    }
}

void CPathTreeNode::AppendChildren(std::vector<CPathTreeNode*>& out) const {
    for (size_t i = 0; i < m_slotCount; ++i) {
        if (m_slots[i].child != nullptr)
            out.push_back(m_slots[i].child);
    }
}

void CPathTreeNode::MoveChildrenTo(std::vector<CPathTreeNode*>& out) {
    AppendChildren(out);
    m_slots.reset();
    m_slotCount = 0;
    m_childCount = 0;
}

// The slots hold the children in the order of their names' hashes, which scatters them over the
// heap; taken from the stack in the order they were made (mostly their addresses), a large
// folder's children are freed as they lie in memory instead of with a cache miss each. A folder
// of a few thousand names lies in the caches whatever the order: sorting it would only cost.
void CPathTreeNode::MoveChildrenInAddressOrder(std::vector<CPathTreeNode*>& out) {
    constexpr size_t kMinChildrenToSort = 4096;
    const size_t from = out.size();
    const bool sort = m_childCount >= kMinChildrenToSort;
    MoveChildrenTo(out);
    if (sort)
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), std::greater<>());
}

CPathTreeNode* CPathTreeNode::CreateNode() const {
    return new CPathTreeNode();
}

void CPathTreeNode::AddRef() {
    m_refCount.fetch_add(1, std::memory_order_relaxed);
}

void CPathTreeNode::Release() {
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

CPathTreeNode* CPathTreeNode::FindChild(std::string_view name) const {
    return m_slotCount == 0 ? nullptr : FindChild(name, HashName(name));
}

CPathTreeNode* CPathTreeNode::FindChild(std::string_view name, size_t hash) const {
    const size_t mask = m_slotCount - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const CChildSlot& slot = m_slots[i];
        if (slot.child == nullptr)
            return nullptr;
        if (slot.hash == hash && slot.child->m_name == name)
            return slot.child;
    }
}

// The table grows to keep at least a quarter of its slots free, so every probe ends at a free
// slot soon.
void CPathTreeNode::InsertChild(CPathTreeNode* child, size_t hash) {
    if ((size_t{m_childCount} + 1) * 4 > size_t{m_slotCount} * 3) {
        const size_t oldCount = m_slotCount;
        const std::unique_ptr<CChildSlot[]> old = std::move(m_slots);
        m_slotCount = static_cast<uint32_t>(oldCount == 0 ? 2 : oldCount * 2);
        m_slots = std::make_unique<CChildSlot[]>(m_slotCount);
        for (size_t i = 0; i < oldCount; ++i) {
            if (old[i].child != nullptr)
                PlaceChild(old[i]);
        }
    }
    PlaceChild({hash, child});
    ++m_childCount;
}

void CPathTreeNode::PlaceChild(const CChildSlot& entry) {
    const size_t mask = m_slotCount - 1;
    size_t i = entry.hash & mask;
    while (m_slots[i].child != nullptr)
        i = (i + 1) & mask;
    m_slots[i] = entry;
}

// Calls `step` (node, part, where the part ends) for each part of the path from `start` on;
// `step` answers the next node or null to stop.
template <typename Visit>
CPathTreeNode* CPathTreeNode::Walk(CPathTreeNode* node, std::string_view path, size_t start,
                                   Visit step) {
    while (start < path.size() && node != nullptr) {
        size_t end = start;
        while (end < path.size() && !IsPathTreeSeparator(path[end]))
            ++end;
        if (end > start)
            node = step(*node, path.substr(start, end - start), end);
        start = end + 1;
    }
    return node;
}

CPathTreeNode* CPathTreeNode::Find(std::string_view path) {
    return Walk(this, path, 0, [](CPathTreeNode& node, std::string_view part, size_t) {
        return node.FindChild(part);
    });
}

CPathTreeNode* CPathTreeNode::FindOrCreate(std::string_view path) {
    return Walk(this, path, 0, [](CPathTreeNode& node, std::string_view part, size_t) {
        return node.FindOrCreateChild(part);
    });
}

// The name is hashed once for both the look-up and the insertion: most parts that a queue's
// links add are new names.
CPathTreeNode* CPathTreeNode::FindOrCreateChild(std::string_view name) {
    const size_t hash = HashName(name);
    if (m_slotCount != 0) {
        if (CPathTreeNode* child = FindChild(name, hash))
            return child;
    }
    CPathTreeNode* child = CreateNode();
    child->m_name = name;
    InsertChild(child, hash);
    return child;
}

std::vector<CPathTreeNode*> CPathTreeNode::GetSortedChildren() const {
    std::vector<CPathTreeNode*> children;
    children.reserve(m_childCount);
    AppendChildren(children);
    std::sort(children.begin(), children.end(),
              [](const CPathTreeNode* a, const CPathTreeNode* b) { return a->m_name < b->m_name; });
    return children;
}

void CPathTreeNode::ForEachChild(const std::function<void(CPathTreeNode&)>& visit) const {
    for (CPathTreeNode* child : GetSortedChildren())
        visit(*child);
}

void CPathTreeNode::ForEachNodeDepthFirst(const std::function<void(CPathTreeNode&)>& visit) {
    std::vector<CPathTreeNode*> pending{this};
    while (!pending.empty()) {
        CPathTreeNode* node = pending.back();
        pending.pop_back();
        visit(*node);
        const std::vector<CPathTreeNode*> children = node->GetSortedChildren();
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

size_t CPathTreeCursor::CountSharedParts(std::string_view path) const {
    const size_t common = CountCommonBytes(path, m_path);
    // A part is shared when both paths agree up to its end and the new path's part ends there
    // too (at a separator or at its own end).
    size_t shared = 0;
    for (const auto& [end, node] : m_steps) {
        if (end > common || (end == common && end < path.size() && !IsPathTreeSeparator(path[end])))
            break;
        ++shared;
    }
    return shared;
}

std::pair<CPathTreeNode*, size_t> CPathTreeCursor::Resume(CPathTreeNode& root,
                                                          std::string_view path) {
    if (m_root != &root) {
        m_root = &root;
        m_path.clear();
        m_steps.clear();
    }
    m_steps.resize(CountSharedParts(path));
    if (m_steps.empty())
        return {&root, 0};
    return {m_steps.back().second, m_steps.back().first};
}

CPathTreeNode* CPathTreeCursor::FindOrCreate(CPathTreeNode& root, std::string_view path) {
    const auto [from, start] = Resume(root, path);
    CPathTreeNode* node = CPathTreeNode::Walk(
        from, path, start, [this](CPathTreeNode& parent, std::string_view part, size_t end) {
            CPathTreeNode* child = parent.FindOrCreateChild(part);
            m_steps.emplace_back(end, child);
            return child;
        });
    m_path.assign(path);
    return node;
}

CPathTreeNode* CPathTreeCursor::Find(CPathTreeNode& root, std::string_view path) {
    const auto [from, start] = Resume(root, path);
    // The steps end with the last part found, so the next walk shares no more than that.
    CPathTreeNode* node = CPathTreeNode::Walk(
        from, path, start, [this](CPathTreeNode& parent, std::string_view part, size_t end) {
            CPathTreeNode* child = parent.FindChild(part);
            if (child != nullptr)
                m_steps.emplace_back(end, child);
            return child;
        });
    m_path.assign(path);
    return node;
}

} // namespace tollaven
