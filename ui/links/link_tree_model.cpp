/*
 * Answers a Qt view from a map of rows keyed by node id, each knowing its parent, its position and
 * its children's ids; the root is a row of its own outside the map. fetchMore passes an unfilled
 * row to the tree's FillRow, and SetFilled ends the fetching. AppendRows, RemoveRows and SortRows
 * change the rows between Qt's paired signals. A row's stored position must match its place in the
 * parent's list, because RowIndex builds indexes from it.
 */
#include "ui/links/link_tree_model.h"

#include <algorithm>

#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"

namespace tollaven {

CLinkTreeModel::CLinkTreeModel(ILinkTreeRows& rows, QObject* parent)
    : QAbstractItemModel(parent), m_source(rows) {
    // The root counts as listed from the start, so canFetchMore answers false for it and fetchMore
    // does not ask FillRow for id 0.
    m_root.filled = true;
}

CLinkTreeModel::~CLinkTreeModel() {
    // The tree lets go of its rows (and unobserves them) before the model goes.
    for (auto& [id, row] : m_rows) {
        row.item->Release();
    }
}

// The pointer stays good while other rows are added, as unordered_map does not move its elements,
// but not after this row is erased.
const CLinkTreeModel::SRow* CLinkTreeModel::FindRow(uint32_t id) const {
    if (id == kLinkTreeRoot) {
        return &m_root;
    }
    const auto found = m_rows.find(id);
    return found != m_rows.end() ? &found->second : nullptr;
}

CLinkTreeModel::SRow* CLinkTreeModel::FindRow(uint32_t id) {
    return const_cast<SRow*>(static_cast<const CLinkTreeModel*>(this)->FindRow(id));
}

CLinkItem* CLinkTreeModel::GetItem(uint32_t id) const {
    const SRow* row = id == kLinkTreeRoot ? nullptr : FindRow(id);
    if (row == nullptr || m_project == nullptr) {
        return nullptr;
    }
    // The row's reference keeps the node alive; the project says whether it is still shown.
    return m_project->FindItem(id, false) == row->item ? row->item : nullptr;
}

CLinkItem* CLinkTreeModel::GetHeldItem(uint32_t id) const {
    const SRow* row = id == kLinkTreeRoot ? nullptr : FindRow(id);
    return row != nullptr ? row->item : nullptr;
}

uint32_t CLinkTreeModel::GetParentId(uint32_t id) const {
    const SRow* row = id == kLinkTreeRoot ? nullptr : FindRow(id);
    return row != nullptr ? row->parent : kLinkTreeRoot;
}

const std::vector<uint32_t>& CLinkTreeModel::GetChildIds(uint32_t id) const {
    // Static, because the caller gets a reference that must outlive this call.
    static const std::vector<uint32_t> kNone;
    const SRow* row = FindRow(id);
    return row != nullptr ? row->children : kNone;
}

bool CLinkTreeModel::IsFilled(uint32_t id) const {
    const SRow* row = FindRow(id);
    return row != nullptr && row->filled;
}

void CLinkTreeModel::SetFilled(uint32_t id, uint32_t childrenStamp) {
    if (SRow* row = FindRow(id)) {
        row->filled = true;
        row->childrenStamp = childrenStamp;
    }
}

bool CLinkTreeModel::IsFilledBefore(uint32_t id, uint32_t childrenStamp) const {
    const SRow* row = FindRow(id);
    // Any difference counts, not only a larger stamp: filled at 3 and asked with 4 gives true,
    // while a row never filled gives false.
    return row != nullptr && row->filled && row->childrenStamp != childrenStamp;
}

void CLinkTreeModel::SetExpandable(uint32_t id, bool expandable) {
    if (SRow* row = id == kLinkTreeRoot ? nullptr : FindRow(id)) {
        row->expandable = expandable;
    }
}

// With top rows 5 and 9 and row 6 under 5, going on from 6 finds no sibling, climbs to 5 and
// answers 9; from 9 it climbs to the root and answers 0, the end. An unknown id answers 0 too.
uint32_t CLinkTreeModel::NextRow(uint32_t id, bool descend) const {
    const SRow* row = FindRow(id);
    if (row == nullptr) {
        return kLinkTreeRoot;
    }
    if (descend && !row->children.empty()) {
        return row->children.front();
    }
    // The next sibling of the row or of its nearest ancestor that has one.
    while (id != kLinkTreeRoot) {
        const SRow* parent = FindRow(row->parent);
        const size_t next = static_cast<size_t>(row->row) + 1;
        if (next < parent->children.size()) {
            return parent->children[next];
        }
        id = row->parent;
        row = parent;
    }
    return kLinkTreeRoot;
}

// Rows before `from` are left as they are, so callers pass the first position that may have
// shifted.
void CLinkTreeModel::Renumber(SRow& parent, size_t from) {
    for (size_t i = from; i < parent.children.size(); ++i) {
        m_rows[parent.children[i]].row = static_cast<int>(i);
    }
}

void CLinkTreeModel::AppendRows(uint32_t parent, std::span<CLinkItem* const> items,
                                const std::function<void(CLinkItem*)>& observe) {
    SRow* parentRow = FindRow(parent);
    if (parentRow == nullptr || items.empty()) {
        return;
    }
    const int first = static_cast<int>(parentRow->children.size());
    // Qt wants the inclusive range before the rows exist: two nodes added after three children are
    // announced as 3 to 4.
    beginInsertRows(RowIndex(parent), first, first + static_cast<int>(items.size()) - 1);
    parentRow->children.reserve(parentRow->children.size() + items.size());
    for (CLinkItem* item : items) {
        const uint32_t id = item->GetId();
        // The id must have no row yet: an old row's item would be overwritten without its
        // reference being released.
        SRow& row = m_rows[id];
        item->AddRef();
        row.item = item;
        row.parent = parent;
        row.row = static_cast<int>(parentRow->children.size());
        parentRow->children.push_back(id);
        observe(item);
    }
    endInsertRows();
}

void CLinkTreeModel::Forget(uint32_t id, const std::function<void(CLinkItem*)>& release) {
    // Without recursion: a crafted queue file can make a tree as deep as it likes.
    std::vector<uint32_t> pending{id};
    while (!pending.empty()) {
        const uint32_t next = pending.back();
        pending.pop_back();
        const auto found = m_rows.find(next);
        if (found == m_rows.end()) {
            continue;
        }
        // The children's ids are copied out first, since erasing the row destroys its list.
        pending.insert(pending.end(), found->second.children.begin(), found->second.children.end());
        CLinkItem* item = found->second.item;
        m_rows.erase(found);
        // The callback comes before Release, which may drop the last reference and destroy the
        // node.
        release(item);
        item->Release();
    }
}

void CLinkTreeModel::RemoveRows(uint32_t parent, const std::vector<uint32_t>& ids,
                                const std::function<void(CLinkItem*)>& release) {
    SRow* parentRow = FindRow(parent);
    if (parentRow == nullptr || ids.empty()) {
        return;
    }
    std::vector<int> rows;
    for (uint32_t id : ids) {
        const SRow* row = FindRow(id);
        if (row != nullptr && id != kLinkTreeRoot && row->parent == parent) {
            rows.push_back(row->row);
        }
    }
    std::sort(rows.begin(), rows.end());
    // A position given twice would form a run of its own and, after the first removal, take out
    // the row that moved into its place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const QModelIndex parentIndex = RowIndex(parent);
    // From the end, so the rows before a run keep their numbers while it goes.
    size_t end = rows.size();
    // Positions 1, 2 and 5 make two runs: 5 goes first, then 1 to 2 in one batch.
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && rows[start - 1] + 1 == rows[start]) {
            --start;
        }
        const int first = rows[start];
        const int last = rows[end - 1];
        beginRemoveRows(parentIndex, first, last);
        for (int row = first; row <= last; ++row) {
            Forget(parentRow->children[static_cast<size_t>(row)], release);
        }
        parentRow->children.erase(parentRow->children.begin() + first,
                                  parentRow->children.begin() + last + 1);
        // Done before endRemoveRows, as the view may ask for indexes as soon as it is told.
        Renumber(*parentRow, static_cast<size_t>(first));
        endRemoveRows();
        end = start;
    }
}

void CLinkTreeModel::RemoveAllRows(const std::function<void(CLinkItem*)>& release) {
    beginResetModel();
    for (auto& [id, row] : m_rows) {
        release(row.item);
        row.item->Release();
    }
    m_rows.clear();
    m_root.children.clear();
    endResetModel();
}

CLinkItem* CLinkTreeModel::ReplaceItem(uint32_t id, CLinkItem* item) {
    SRow* row = id == kLinkTreeRoot ? nullptr : FindRow(id);
    if (row == nullptr) {
        return nullptr;
    }
    item->AddRef();
    // The old node's reference is not released here: it passes to the caller, who must release it.
    CLinkItem* old = row->item;
    row->item = item;
    ChangedRow(id);
    return old;
}

void CLinkTreeModel::ChangedRow(uint32_t id) {
    const QModelIndex index = RowIndex(id);
    if (index.isValid()) {
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::DecorationRole});
    }
}

void CLinkTreeModel::SortRows(uint32_t parent,
                              const std::function<bool(CLinkItem*, CLinkItem*)>& less) {
    SRow* parentRow = FindRow(parent);
    if (parentRow == nullptr || parentRow->children.size() < 2) {
        return;
    }
    std::vector<uint32_t> order = parentRow->children;
    // Stable, so children that `less` holds equal keep their order; when nothing moved, no layout
    // signal is sent.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return less(m_rows[a].item, m_rows[b].item); });
    if (order == parentRow->children) {
        return;
    }
    const QModelIndex parentIndex = RowIndex(parent);
    // Must come before the list changes: views save what they need as persistent indexes on this
    // signal.
    emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)},
                                QAbstractItemModel::VerticalSortHint);
    parentRow->children = std::move(order);
    Renumber(*parentRow, 0);
    QModelIndexList from;
    QModelIndexList to;
    for (const QModelIndex& index : persistentIndexList()) {
        const SRow* row = FindRow(IdOf(index));
        // Only indexes of this parent's children need mapping: with 7, 3 sorted to 3, 7, row 0 of
        // id 7 becomes row 1 of id 7. Deeper rows keep both id and position.
        if (row != nullptr && index.isValid() && row->parent == parent) {
            from.push_back(index);
            to.push_back(createIndex(row->row, index.column(), index.internalId()));
        }
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({QPersistentModelIndex(parentIndex)}, QAbstractItemModel::VerticalSortHint);
}

QModelIndex CLinkTreeModel::IndexOfId(uint32_t id) const {
    return GetItem(id) != nullptr ? RowIndex(id) : QModelIndex();
}

QModelIndex CLinkTreeModel::RowIndex(uint32_t id) const {
    // The root has no index of its own: Qt names it by the invalid index, which IdOf turns back
    // into id 0.
    const SRow* row = id == kLinkTreeRoot ? nullptr : FindRow(id);
    if (row == nullptr) {
        return {};
    }
    return createIndex(row->row, 0, static_cast<quintptr>(id));
}

QModelIndex CLinkTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const SRow* parentRow = FindRow(IdOf(parent));
    if (parentRow == nullptr || column != 0 || row < 0 ||
        row >= static_cast<int>(parentRow->children.size())) {
        return {};
    }
    return createIndex(row, 0, static_cast<quintptr>(parentRow->children[row]));
}

QModelIndex CLinkTreeModel::parent(const QModelIndex& child) const {
    return child.isValid() ? RowIndex(GetParentId(IdOf(child))) : QModelIndex();
}

int CLinkTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    const SRow* row = FindRow(IdOf(parent));
    return row != nullptr ? static_cast<int>(row->children.size()) : 0;
}

int CLinkTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool CLinkTreeModel::hasChildren(const QModelIndex& parent) const {
    const SRow* row = FindRow(IdOf(parent));
    if (row == nullptr) {
        return false;
    }
    // `expandable` counts even for a filled row without children, so its button stays until
    // SetExpandable clears it.
    if (!row->children.empty() || row->expandable) {
        return true;
    }
    // A row not yet listed shows its button when its node has children.
    return !row->filled && row->item != nullptr && row->item->GetChildCount() > 0;
}

bool CLinkTreeModel::canFetchMore(const QModelIndex& parent) const {
    const SRow* row = FindRow(IdOf(parent));
    return row != nullptr && !row->filled;
}

void CLinkTreeModel::fetchMore(const QModelIndex& parent) {
    const uint32_t id = IdOf(parent);
    if (!IsFilled(id)) {
        // Nothing is marked here: canFetchMore stays true until SetFilled is called for the row.
        m_source.FillRow(id);
    }
}

QVariant CLinkTreeModel::data(const QModelIndex& index, int role) const {
    // Answered before the node is looked up, so a row whose node left the project keeps its
    // height.
    if (role == Qt::SizeHintRole) {
        return QSize(1, m_source.GetRowHeight());
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    CLinkItem* item = GetItem(IdOf(index));
    return item != nullptr ? QVariant(m_source.GetRowText(*item)) : QVariant();
}

Qt::ItemFlags CLinkTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

} // namespace tollaven
