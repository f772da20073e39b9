/*
 * Serves a tree view level by level from a source that knows only keys. ListNode turns the keys of
 * one level into SNode objects under their parent, and each valid index carries a pointer to its
 * SNode, from which NodeOf and IndexOfNode translate both ways for the Qt overrides. ResetItems
 * lists the root's level, fetchMore lists deeper ones, and RelistChildren drops a level and asks
 * for it anew. Texts and pictures are not kept here: data asks the source again on each call.
 */
#include "ui/controls/virtual_tree_model.h"

namespace tollaven {

CVirtualTreeModel::CVirtualTreeModel(IVirtualTreeSource& source, QObject* parent)
    : QAbstractItemModel(parent), m_source(source), m_root(std::make_unique<SNode>()) {}

CVirtualTreeModel::~CVirtualTreeModel() = default;

void CVirtualTreeModel::ResetItems() {
    // Indexes given out earlier point into the old nodes, so the nodes are replaced between the
    // two reset calls, which make the views let go of those indexes.
    beginResetModel();
    m_root = std::make_unique<SNode>();
    endResetModel();
    // The root has no expand button to wait for.
    ListNode(*m_root, {});
}

bool CVirtualTreeModel::RelistChildren(TreeItemKey item) {
    SNode* node = item == kTreeRoot ? m_root.get() : FindNode(*m_root, item);
    if (node == nullptr) {
        return false;
    }
    // Only the nodes below this one are freed, so its index stays good for both the removal and
    // the new insertion.
    const QModelIndex index = IndexOfNode(node);
    const bool wasListed = node->listed;
    // Skipped for an empty level, whose last row would come out as -1.
    if (!node->children.empty()) {
        beginRemoveRows(index, 0, static_cast<int>(node->children.size()) - 1);
        node->children.clear();
        endRemoveRows();
    }
    node->listed = false;
    // A level never opened stays unlisted until it opens.
    if (wasListed) {
        ListNode(*node, index);
    }
    return true;
}

TreeItemKey CVirtualTreeModel::KeyOf(const QModelIndex& index) const {
    return NodeOf(index)->key;
}

QModelIndex CVirtualTreeModel::IndexOf(TreeItemKey item) const {
    const SNode* node = FindNode(*m_root, item);
    return node != nullptr ? IndexOfNode(node) : QModelIndex();
}

CVirtualTreeModel::SNode* CVirtualTreeModel::FindNode(SNode& node, TreeItemKey key) {
    // Searches depth first through the levels listed so far; if a key occurs twice, the first one
    // met wins.
    if (node.key == key) {
        return &node;
    }
    for (const auto& child : node.children) {
        if (SNode* found = FindNode(*child, key)) {
            return found;
        }
    }
    return nullptr;
}

CVirtualTreeModel::SNode* CVirtualTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<SNode*>(index.internalPointer()) : m_root.get();
}

QModelIndex CVirtualTreeModel::IndexOfNode(const SNode* node) const {
    return node == m_root.get() || node == nullptr
               ? QModelIndex()
               : createIndex(node->row, 0, const_cast<SNode*>(node));
}

void CVirtualTreeModel::ListNode(SNode& node, const QModelIndex& index) {
    // Set even when the source returns no keys: hasChildren then answers false from the empty
    // list, and canFetchMore stops asking for more.
    node.listed = true;
    const std::vector<TreeItemKey> keys = m_source.ListChildren(node.key);
    if (keys.empty()) {
        return;
    }
    // The range is announced before the nodes are attached: three keys announce rows 0 to 2.
    beginInsertRows(index, 0, static_cast<int>(keys.size()) - 1);
    node.children.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        // Each node has its own allocation, so the pointers in indexes and in child nodes stay
        // valid when the vector moves its elements.
        auto child = std::make_unique<SNode>();
        child->key = keys[i];
        child->parent = &node;
        child->row = static_cast<int>(i);
        node.children.push_back(std::move(child));
    }
    endInsertRows();
}

QModelIndex CVirtualTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const SNode* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) {
        return {};
    }
    return createIndex(row, 0, node->children[row].get());
}

QModelIndex CVirtualTreeModel::parent(const QModelIndex& child) const {
    return child.isValid() ? IndexOfNode(NodeOf(child)->parent) : QModelIndex();
}

int CVirtualTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(NodeOf(parent)->children.size());
}

int CVirtualTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool CVirtualTreeModel::hasChildren(const QModelIndex& parent) const {
    const SNode* node = NodeOf(parent);
    // An unlisted item has no child nodes to count yet, so only there the source is asked.
    if (node == m_root.get() || node->listed) {
        return !node->children.empty();
    }
    STreeItemRequest request;
    request.item = node->key;
    request.ask = STreeItemRequest::kChildren;
    m_source.AnswerItem(request);
    return request.hasChildren;
}

bool CVirtualTreeModel::canFetchMore(const QModelIndex& parent) const {
    return !NodeOf(parent)->listed;
}

void CVirtualTreeModel::fetchMore(const QModelIndex& parent) {
    SNode* node = NodeOf(parent);
    // ListNode inserts without checking, so a second call on a listed level would append its keys
    // again.
    if (!node->listed) {
        ListNode(*node, parent);
    }
}

QVariant CVirtualTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::DecorationRole)) {
        return {};
    }
    STreeItemRequest request;
    request.item = NodeOf(index)->key;
    request.ask = role == Qt::DisplayRole ? STreeItemRequest::kText : STreeItemRequest::kImage;
    m_source.AnswerItem(request);
    if (role == Qt::DisplayRole) {
        return QString::fromStdString(request.text);
    }
    return m_source.GetImage(request.image);
}

} // namespace tollaven
