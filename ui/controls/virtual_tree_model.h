#pragma once
// The lazy model under an owner-data tree. Items are the derived tree's own keys (a pointer or
// an id; 0 is the invisible root); the model keeps only the keys of the levels that have been
// opened, and asks for texts, pictures and whether an item has children each time a view asks.
// A level is listed the first time its parent is expanded, so an item shows its expand button
// long before its children exist.

#include <QAbstractItemModel>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tollaven {

using TreeItemKey = uintptr_t;
inline constexpr TreeItemKey kTreeRoot = 0;

// One question about one item: the tree fills in what is asked.
struct STreeItemRequest {
    enum EAsk : uint32_t { kText = 0x1, kImage = 0x2, kChildren = 0x4 };

    TreeItemKey item = kTreeRoot;
    uint32_t ask = 0;
    std::string text;
    int image = -1;
    bool hasChildren = false;
};

class IVirtualTreeSource {
public:
    virtual ~IVirtualTreeSource() = default;
    virtual void AnswerItem(STreeItemRequest& request) = 0;
    // The children of an item, listed when it opens.
    virtual std::vector<TreeItemKey> ListChildren(TreeItemKey parent) = 0;
    virtual QVariant GetImage(int image) const = 0;
};

class CVirtualTreeModel final : public QAbstractItemModel {
public:
    explicit CVirtualTreeModel(IVirtualTreeSource& source, QObject* parent = nullptr);
    ~CVirtualTreeModel() override;

    // Forgets every listed level and lists the root's children (the tree calls it once its
    // hooks can answer).
    void ResetItems();
    // Lists the item's children again when they were listed; false for an item not shown.
    bool RelistChildren(TreeItemKey item);
    // The key behind an index (kTreeRoot for the invalid one).
    TreeItemKey KeyOf(const QModelIndex& index) const;
    // The index of a shown item; invalid when the item is in no listed level.
    QModelIndex IndexOf(TreeItemKey item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct SNode {
        TreeItemKey key = kTreeRoot;
        SNode* parent = nullptr;
        int row = 0;
        bool listed = false;
        std::vector<std::unique_ptr<SNode>> children;
    };

    SNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOfNode(const SNode* node) const;
    void ListNode(SNode& node, const QModelIndex& index);
    static SNode* FindNode(SNode& node, TreeItemKey key);

    IVirtualTreeSource& m_source;
    std::unique_ptr<SNode> m_root;
};

} // namespace tollaven
