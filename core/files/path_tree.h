#pragma once
// A reference-counted tree of named nodes addressed by '/'-separated paths: the cookie store,
// the resource-information cache and the link index keep their entries in one. It has no lock
// of its own; its owner locks around it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tollaven {

class CPathTreeNode {
public:
    // A new root, with a count of 1.
    static CPathTreeNode* Create() { return new CPathTreeNode(); }

    // A new node of the same kind as this one; derived trees make their own nodes.
    virtual CPathTreeNode* CreateNode() const;
    virtual void AddRef();
    // Deletes the node (and releases its children) when the count reaches 0.
    virtual void Release();

    // The node at `path`: '\\' counts as '/', empty parts (leading, doubled or trailing '/') are
    // skipped, names compare exactly. A path with no part gives this node; null when a part is
    // missing. Neither adds a reference.
    CPathTreeNode* Find(std::string_view path);
    // The same walk, making missing nodes with CreateNode.
    CPathTreeNode* FindOrCreate(std::string_view path);

    const std::string& GetName() const { return m_name; }
    void* GetData() const { return m_data; }
    void SetData(void* data) { m_data = data; }
    int32_t GetRefCount() const { return m_refCount.load(); }

    // The children in name order, for walks over the whole tree.
    size_t GetChildCount() const { return m_childCount; }
    void ForEachChild(const std::function<void(CPathTreeNode&)>& visit) const;
    // This node and every node below it, a node before its children and siblings in name order.
    // Trees may be as deep as a hostile path is long: the walk keeps its own stack.
    void ForEachNodeDepthFirst(const std::function<void(CPathTreeNode&)>& visit);

protected:
    friend class CPathTreeCursor;

    CPathTreeNode() = default;
    virtual ~CPathTreeNode();
    CPathTreeNode(const CPathTreeNode&) = delete;
    CPathTreeNode& operator=(const CPathTreeNode&) = delete;

private:
    // The children are found by hashing their names: the link index walks a path for every node
    // it registers, and one folder may hold a hundred thousand names. The table is one block
    // with open addressing, so a look-up touches the block and the child it finds where a
    // node-based map follows a pointer or more per entry. Children are never taken out, so a
    // slot once used stays used.
    struct CChildSlot {
        size_t hash = 0;
        CPathTreeNode* child = nullptr; // null: the slot is free
    };

    CPathTreeNode* FindChild(std::string_view name) const;
    // On a node with children: the child of that name, whose hash is given.
    CPathTreeNode* FindChild(std::string_view name, size_t hash) const;
    CPathTreeNode* FindOrCreateChild(std::string_view name);
    void InsertChild(CPathTreeNode* child, size_t hash);
    // Puts the entry in the first free slot from its hash on; the table has one.
    void PlaceChild(const CChildSlot& entry);
    void AppendChildren(std::vector<CPathTreeNode*>& out) const;
    // Appends the children to `out` and leaves this node without any.
    void MoveChildrenTo(std::vector<CPathTreeNode*>& out);
    // MoveChildrenTo with the moved children last to first by address, for a stack.
    void MoveChildrenInAddressOrder(std::vector<CPathTreeNode*>& out);
    // The children in name order.
    std::vector<CPathTreeNode*> GetSortedChildren() const;
    template <typename Visit>
    static CPathTreeNode* Walk(CPathTreeNode* node, std::string_view path, size_t start,
                               Visit step);

    // The link index keeps two nodes for every link of a queue: 32-bit counts (no folder holds
    // four billion names) keep a node, and the fields a derived node adds, small.
    std::string m_name;
    void* m_data = nullptr;
    std::unique_ptr<CChildSlot[]> m_slots; // made with the first child
    uint32_t m_slotCount = 0;              // 0 or a power of two
    uint32_t m_childCount = 0;
    std::atomic<int32_t> m_refCount{1};
};

// Walks paths from one root as FindOrCreate does, starting each walk below the parts that the
// path shares with the last one: a walk registers its links page by page, and the links of a page
// tend to share their leading folders, so most of a path is found without a look-up. It holds
// plain pointers to the nodes of the last path, which stay valid because a tree never lets go
// of a child while it lives; the owner keeps the cursor no longer than the root and uses it
// under the lock that guards the tree.
class CPathTreeCursor {
public:
    CPathTreeNode* FindOrCreate(CPathTreeNode& root, std::string_view path);
    // The same walk without making anything: null when a part is missing.
    CPathTreeNode* Find(CPathTreeNode& root, std::string_view path);

private:
    // Forgets the last path when `root` is another tree; the node to walk on from and where in
    // `path` the walk starts.
    std::pair<CPathTreeNode*, size_t> Resume(CPathTreeNode& root, std::string_view path);
    // How many leading parts of the last path `path` has too.
    size_t CountSharedParts(std::string_view path) const;

    const CPathTreeNode* m_root = nullptr;
    std::string m_path;
    // Each part of the last path: where it ends in m_path, and its node.
    std::vector<std::pair<size_t, CPathTreeNode*>> m_steps;
};

} // namespace tollaven
