/*
 * Answers the views from two borrowed references: the source for texts, pictures and titles, the
 * column layout for the column count and alignment. The row count is the only state kept here, and
 * views learn that it or the columns changed through the signals sent from here. The layout's
 * owner must therefore call ResetColumns after adding or removing columns, and both references
 * must stay alive while a view can still ask.
 */
#include "ui/controls/virtual_list_model.h"

#include <algorithm>

#include "ui/controls/list_column_layout.h"

namespace tollaven {

namespace {

QVariant AlignmentOfFormat(int format) {
    const Qt::Alignment horizontal = format == kColumnRight    ? Qt::AlignRight
                                     : format == kColumnCentre ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

} // namespace

CVirtualListModel::CVirtualListModel(IVirtualListSource& source, const CListColumnLayout& columns,
                                     QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_columns(columns) {}

// m_count changes between the begin and end calls, as Qt requires. With keepRows, going from 10 to
// 13 announces rows 10 to 12, going from 10 to 7 announces 7 to 9, and an equal count announces
// nothing.
void CVirtualListModel::SetItemCount(int count, bool keepRows) {
    count = std::max(count, 0);
    if (!keepRows) {
        beginResetModel();
        m_count = count;
        endResetModel();
    } else if (count > m_count) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
}

void CVirtualListModel::ResetColumns() {
    beginResetModel();
    endResetModel();
}

void CVirtualListModel::RowsChanged(int first, int last) {
    // With 10 rows, -5 to 50 becomes 0 to 9, while 12 to 20 leaves last below first and sends
    // nothing.
    first = std::max(first, 0);
    last = std::min(last, m_count - 1);
    if (first <= last && m_columns.Count() > 0) {
        emit dataChanged(index(first, 0), index(last, m_columns.Count() - 1));
    }
}

int CVirtualListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

int CVirtualListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns.Count();
}

QModelIndex CVirtualListModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= m_count || column < 0 ||
        column >= m_columns.Count()) {
        return {};
    }
    return createIndex(row, column);
}

Qt::ItemFlags CVirtualListModel::flags(const QModelIndex& index) const {
    // What the table model gives every cell of its own.
    return index.isValid() && index.model() == this
               ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
               : Qt::NoItemFlags;
}

QVariant CVirtualListModel::data(const QModelIndex& index, int role) const {
    // An index made before the count shrank can still arrive here, and the source must not be
    // asked for a row that is gone.
    if (!index.isValid() || index.row() >= m_count || index.column() >= m_columns.Count()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(m_source.GetItemText(index.row(), index.column()));
    case Qt::DecorationRole:
        // An image number of -1 is passed on as well, so GetImage has to accept it.
        return m_source.GetImage(m_source.GetItemImage(index.row(), index.column()));
    case Qt::TextAlignmentRole:
        return AlignmentOfFormat(m_columns.Column(index.column()).m_format);
    default:
        return {};
    }
}

QVariant CVirtualListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.Count()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return m_source.GetColumnTitle(section);
    }
    if (role == Qt::TextAlignmentRole) {
        return AlignmentOfFormat(m_columns.Column(section).m_format);
    }
    return {};
}

} // namespace tollaven
