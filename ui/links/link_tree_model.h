#pragma once
// The rows of the link tree: a lazy model over the walker project's nodes. An index's internal
// id is the node's id, resolved on every use (a node the project no longer holds answers no
// item, never a dangling pointer); a row holds a counted reference of its node and releases it
// when the row goes. Rows are inserted and removed in one batch per parent, and a node's new
// text is one dataChanged. What the rows are is decided by the link tree (link_tree_ctrl.h);
// the model keeps them and answers the view. User-interface thread only.

#include <QAbstractItemModel>
#include <QSize>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

namespace tollaven {

class CLinkItem;
class CWalkProject;

inline constexpr uint32_t kLinkTreeRoot = 0;

// What the model asks of the tree.
class ILinkTreeRows {
public:
    // The row's text (the node's display name).
    virtual QString GetRowText(CLinkItem& item) = 0;
    // The children of a row not yet listed are listed (the view opens it).
    virtual void FillRow(uint32_t id) = 0;
    // Every row is this high, so the icon strip fits.
    virtual int GetRowHeight() const = 0;

protected:
    ~ILinkTreeRows() = default;
};

class CLinkTreeModel final : public QAbstractItemModel {
public:
    CLinkTreeModel(ILinkTreeRows& rows, QObject* parent);
    ~CLinkTreeModel() override;

    void SetProject(CWalkProject* project) { m_project = project; }

    // --- Rows, by node id ---
    bool HasRow(uint32_t id) const { return id == kLinkTreeRoot || m_rows.count(id) != 0; }
    // The node of a row (no reference added; the row holds one), or null when there is no such
    // row or the project no longer holds the node.
    CLinkItem* GetItem(uint32_t id) const;
    // The node the row holds, whether or not the project still has it.
    CLinkItem* GetHeldItem(uint32_t id) const;
    uint32_t GetParentId(uint32_t id) const;
    const std::vector<uint32_t>& GetChildIds(uint32_t id) const;
    // Whether the row's children were listed (it was filled at least once).
    bool IsFilled(uint32_t id) const;
    // Marks the row filled from its node's children as they were at `childrenStamp`.
    void SetFilled(uint32_t id, uint32_t childrenStamp);
    // Whether the row was filled and its node's children changed since: each row keeps its own
    // stamp, so a row off screen while its children changed is listed again once looked at.
    bool IsFilledBefore(uint32_t id, uint32_t childrenStamp) const;
    // An expand button before the children exist (available folders).
    void SetExpandable(uint32_t id, bool expandable);
    // Depth-first: the row after `id` (kLinkTreeRoot at the end); `descend` into its children.
    uint32_t NextRow(uint32_t id, bool descend) const;
    size_t GetRowCount() const { return m_rows.size(); }

    // Appends rows for the nodes under `parent` in one batch; each row takes a reference of its
    // node and `observe` is called with it.
    void AppendRows(uint32_t parent, std::span<CLinkItem* const> items,
                    const std::function<void(CLinkItem*)>& observe);
    // Removes the rows (children of `parent`) with their subtrees, in one batch for each run of
    // neighbouring rows; `release` is called with every node whose row goes.
    void RemoveRows(uint32_t parent, const std::vector<uint32_t>& ids,
                    const std::function<void(CLinkItem*)>& release);
    void RemoveAllRows(const std::function<void(CLinkItem*)>& release);
    // The row holds `item` in place of the node it held (same id); the old one is given back.
    CLinkItem* ReplaceItem(uint32_t id, CLinkItem* item);
    // The row's text and pictures are asked again.
    void ChangedRow(uint32_t id);
    // Reorders the children of `parent` by `less`, keeping persistent indexes.
    void SortRows(uint32_t parent, const std::function<bool(CLinkItem*, CLinkItem*)>& less);

    // The row's index; invalid when there is no such row or the project no longer holds its
    // node, so that a message naming a node that went meanwhile finds nothing.
    QModelIndex IndexOfId(uint32_t id) const;
    uint32_t IdOf(const QModelIndex& index) const {
        return index.isValid() ? static_cast<uint32_t>(index.internalId()) : kLinkTreeRoot;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct SRow {
        CLinkItem* item = nullptr; // counted
        uint32_t parent = kLinkTreeRoot;
        int row = 0;
        bool filled = false;
        uint32_t childrenStamp = 0; // the node's children stamp when the row was filled
        bool expandable = false;
        std::vector<uint32_t> children;
    };

    // The row's index whatever became of its node, for the view's own bookkeeping.
    QModelIndex RowIndex(uint32_t id) const;
    const SRow* FindRow(uint32_t id) const;
    SRow* FindRow(uint32_t id);
    void Renumber(SRow& parent, size_t from);
    // Forgets the row and its subtree (the caller has begun the removal).
    void Forget(uint32_t id, const std::function<void(CLinkItem*)>& release);

    ILinkTreeRows& m_source;
    CWalkProject* m_project = nullptr;
    SRow m_root;
    std::unordered_map<uint32_t, SRow> m_rows;
};

} // namespace tollaven
