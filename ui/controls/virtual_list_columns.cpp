// The owner-data list's columns: the layout is the truth and the report view's header mirrors
// it; what the user does on the header (drag, resize) is read back before the layout is used.

#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <vector>

#include "ui/controls/column_menu.h"
#include "ui/controls/virtual_list_ctrl.h"

namespace tollaven {

// Writes visibility, widths and order over whatever the header holds. A caller that wants to keep
// the user's drags has to sync them into the layout first.
void CVirtualListCtrl::ApplyColumnsToHeader() {
    QHeaderView* header = Header();
    for (int i = 0; i < m_columns.Count(); ++i) {
        const CListColumn& column = m_columns.Column(i);
        header->setSectionHidden(i, !column.m_visible);
        if (column.m_visible) {
            header->resizeSection(i, column.m_width);
        }
    }
    ApplyColumnOrder();
}

void CVirtualListCtrl::ApplyColumnOrder() {
    QHeaderView* header = Header();
    const int count = std::min(m_columns.Count(), header->count());
    // Filling positions from the left never disturbs one already filled.
    for (int position = 0; position < count; ++position) {
        for (int i = 0; i < count; ++i) {
            if (m_columns.Column(i).m_order == position) {
                // moveSection takes visual positions, and each move shifts other sections, so
                // visualIndex is asked anew. With sections 0,1,2 and orders 2,0,1, position 0
                // takes column 1 (1,0,2), position 1 takes column 2 (1,2,0), and column 0 is
                // already in place at position 2.
                header->moveSection(header->visualIndex(i), position);
                break;
            }
        }
    }
}

void CVirtualListCtrl::SyncColumnOrder() {
    const QHeaderView* header = Header();
    // With differing counts visualIndex would give -1 for a column the header lacks, and that
    // would end up in the layout.
    if (header->count() != m_columns.Count()) {
        return;
    }
    std::vector<int32_t> orders(m_columns.Count());
    for (int i = 0; i < m_columns.Count(); ++i) {
        // Indexed by column, not by position: a header showing columns 1,2,0 gives orders 2,0,1.
        orders[i] = header->visualIndex(i);
    }
    m_columns.SetOrder(orders);
}

void CVirtualListCtrl::SyncColumnWidths() {
    const QHeaderView* header = Header();
    if (m_view != kListViewReport || header->count() != m_columns.Count()) {
        return;
    }
    for (int i = 0; i < m_columns.Count(); ++i) {
        // A hidden section reports size 0, which would wipe out the width to restore when the
        // column is shown again.
        if (m_columns.Column(i).m_visible) {
            m_columns.Column(i).m_width = header->sectionSize(i);
        }
    }
}

void CVirtualListCtrl::ShowColumn(int index, int how) {
    // Read before hiding, so that a width the user dragged comes back with the column.
    SyncColumnWidths();
    if (!m_columns.ShowColumn(index, how)) {
        return;
    }
    const CListColumn& column = m_columns.Column(index);
    Header()->setSectionHidden(index, !column.m_visible);
    if (column.m_visible) {
        Header()->resizeSection(index, column.m_width);
    }
}

int CVirtualListCtrl::GetColumnWidths(std::span<int32_t> values) {
    SyncColumnWidths();
    return m_columns.GetWidths(values);
}

int CVirtualListCtrl::SetColumnWidths(std::span<const int32_t> values) {
    // What the user dragged stays for the columns the values do not name.
    SyncColumnWidths();
    SyncColumnOrder();
    const int count = m_columns.SetWidths(values);
    ApplyColumnsToHeader();
    return count;
}

int CVirtualListCtrl::GetColumnVisibility(std::span<int32_t> values) const {
    // Needs no sync: dragging on the header changes order and width, while visibility is set from
    // the layout.
    return m_columns.GetVisibility(values);
}

int CVirtualListCtrl::SetColumnVisibility(std::span<const int32_t> values) {
    // Both are synced because ApplyColumnsToHeader writes back widths and order along with the
    // visibility.
    SyncColumnWidths();
    SyncColumnOrder();
    const int count = m_columns.SetVisibility(values);
    ApplyColumnsToHeader();
    return count;
}

int CVirtualListCtrl::GetColumnOrder(std::span<int32_t> values) {
    SyncColumnOrder();
    return m_columns.GetOrder(values);
}

int CVirtualListCtrl::SetColumnOrder(std::span<const int32_t> values) {
    const int count = m_columns.SetOrder(values);
    ApplyColumnOrder();
    return count;
}

void CVirtualListCtrl::ResetColumns() {
    // The header is not read first, since the reset layout is about to replace what the user
    // dragged.
    m_columns.Reset();
    ApplyColumnsToHeader();
}

bool CVirtualListCtrl::LoadColumnLayout(const CPropertyMap& map, const SColumnLayoutIds& ids) {
    SyncColumnWidths();
    SyncColumnOrder();
    const SStoredColumnLayout stored = ReadColumnLayout(map, ids, m_columns);
    ApplyColumnLayout(m_columns, stored, ids);
    ApplyColumnsToHeader();
    // Reports on the widths alone, whatever else was stored.
    return stored.widthsRead;
}

void CVirtualListCtrl::SaveColumnLayout(CPropertyMap& map, const SColumnLayoutIds& ids) {
    SyncColumnWidths();
    SyncColumnOrder();
    WriteColumnLayout(map, ids, m_columns);
}

void CVirtualListCtrl::FillColumnMenu(QMenu& menu) {
    SyncColumnOrder();
    // Qualified because this member hides the free function of the same name.
    tollaven::FillColumnMenu(menu, m_columns, [this](int i) { return GetColumnTitle(i); });
}

void CVirtualListCtrl::RunColumnCommand(int command) {
    if (command == kColumnMenuDefault) {
        ResetColumns();
    } else if (command >= kColumnMenuFirst && command <= kColumnMenuLast) {
        // A column's command is its index added to kColumnMenuFirst, so kColumnMenuFirst + 2 means
        // column 2. Commands outside the range do nothing.
        ShowColumn(command - kColumnMenuFirst, -1);
    }
}

void CVirtualListCtrl::OnHeaderMenu(QPoint position) {
    if (m_columns.Count() == 0) {
        return;
    }
    QMenu menu(this);
    FillColumnMenu(menu);
    // exec blocks until the menu closes. The position is in the coordinates of the header's
    // viewport, hence the mapping from there.
    RunColumnCommand(ColumnMenuCommand(menu.exec(Header()->viewport()->mapToGlobal(position))));
}

void CVirtualListCtrl::OnDividerDoubleClick(int column) {
    // The base AutoSizeColumn returns false, so a list that does not override it gets the view's
    // own fit.
    if (!AutoSizeColumn(column)) {
        m_report->resizeColumnToContents(column);
    }
}

} // namespace tollaven
