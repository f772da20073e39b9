#include "core/files/path_tree.h"

#include <algorithm>
#include <vector>

namespace tollaven {

CPathTreeNode::~CPathTreeNode() {
    // Paths come from pages and cookies, so a tree may be as deep as a hostile path is long:
    // it comes apart without recursion. A child that only this tree holds hands its own children
    // over to the loop before it goes, so its destructor finds none; one held elsewhere keeps
    // its subtree, which comes apart the same way when its last holder lets go.
    std::vector<CPathTreeNode*> pending;
    std::unique_ptr<CChildMap> children = std::move(m_children);
    for (;;) {
        if (children) {
            for (auto& [name, child] : *children)
                pending.push_back(child);
            children.reset();
        }
        if (pending.empty())
            return;
        CPathTreeNode* node = pending.back();
        pending.pop_back();
        if (node->m_refCount.load(std::memory_order_acquire) == 1)
            children = std::move(node->m_children);
        node->Release();
    }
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
    if (!m_children)
        return nullptr;
    auto found = m_children->find(name);
    return found == m_children->end() ? nullptr : found->second;
}

// Calls `step` (node, part) for each part of the path in turn; `step` answers the next node or
// null to stop.
template <typename Visit>
CPathTreeNode* CPathTreeNode::Walk(std::string_view path, Visit step) {
    CPathTreeNode* node = this;
    size_t start = 0;
    while (start < path.size() && node != nullptr) {
        size_t end = start;
        while (end < path.size() && path[end] != '/' && path[end] != '\\')
            ++end;
        if (end > start)
            node = step(*node, path.substr(start, end - start));
        start = end + 1;
    }
    return node;
}

CPathTreeNode* CPathTreeNode::Find(std::string_view path) {
    return Walk(path,
                [](CPathTreeNode& node, std::string_view part) { return node.FindChild(part); });
}

CPathTreeNode* CPathTreeNode::FindOrCreate(std::string_view path) {
    return Walk(path, [](CPathTreeNode& node, std::string_view part) {
        if (CPathTreeNode* child = node.FindChild(part))
            return child;
        if (!node.m_children)
            node.m_children = std::make_unique<CChildMap>();
        CPathTreeNode* child = node.CreateNode();
        child->m_name = part;
        node.m_children->emplace(child->m_name, child);
        return child;
    });
}

std::vector<CPathTreeNode*> CPathTreeNode::GetSortedChildren() const {
    std::vector<CPathTreeNode*> children;
    if (!m_children)
        return children;
    children.reserve(m_children->size());
    for (const auto& [name, child] : *m_children)
        children.push_back(child);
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

} // namespace tollaven
