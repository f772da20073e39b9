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
    void InsertChild(CPathTreeNode* child);
    // Puts the entry in the first free slot from its hash on; the table has one.
    void PlaceChild(const CChildSlot& entry);
    void AppendChildren(std::vector<CPathTreeNode*>& out) const;
    // Appends the children to `out` and leaves this node without any.
    void MoveChildrenTo(std::vector<CPathTreeNode*>& out);
    // The children in name order.
    std::vector<CPathTreeNode*> GetSortedChildren() const;
    template <typename Visit>
    CPathTreeNode* Walk(std::string_view path, Visit step);

    std::string m_name;
    void* m_data = nullptr;
    std::unique_ptr<CChildSlot[]> m_slots; // made with the first child
    size_t m_slotCount = 0;                // 0 or a power of two
    size_t m_childCount = 0;
    std::atomic<int32_t> m_refCount{1};
};

} // namespace tollaven
