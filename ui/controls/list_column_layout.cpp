/*
 * Keeps the column table and copies widths, visibility and orders in and out as plain integer
 * arrays. The setters adjust out-of-range values rather than refuse them, then restore the two
 * rules the layout relies on: column 0 stays visible and the orders form a permutation. Assign
 * replaces the whole table, and Reset goes back to the defaults each column carries.
 */
#include "ui/controls/list_column_layout.h"

#include <algorithm>

namespace tollaven {

namespace {

// Copies up to values.size() fields out, zeroing the rest of values.
template <class TGet>
int CopyOut(const std::vector<CListColumn>& columns, std::span<int32_t> values, TGet get) {
    const size_t count = std::min(values.size(), columns.size());
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = i < count ? get(columns[i]) : 0;
    }
    return static_cast<int>(count);
}

template <class TSet>
int CopyIn(std::vector<CListColumn>& columns, std::span<const int32_t> values, TSet set) {
    const size_t count = std::min(values.size(), columns.size());
    for (size_t i = 0; i < count; ++i) {
        set(columns[i], values[i]);
    }
    return static_cast<int>(count);
}

} // namespace

void CListColumnLayout::Assign(std::span<const CListColumn> columns) {
    m_columns.assign(columns.begin(), columns.end());
    // The header starts with the columns in table order, whatever orders the table holds.
    for (int i = 0; i < Count(); ++i) {
        m_columns[i].m_order = i;
    }
    if (!m_columns.empty()) {
        m_columns[0].m_visible = true;
    }
}

bool CListColumnLayout::ShowColumn(int index, int how) {
    if (!IsValid(index)) {
        return false;
    }
    CListColumn& column = m_columns[index];
    const bool visible = how < 0 ? !column.m_visible : how != 0;
    // Toggling column 0 asks to hide it, so it ends here too, as does a request for the state the
    // column already has.
    if (visible == column.m_visible || (index == 0 && !visible)) {
        return false;
    }
    column.m_visible = visible;
    return true;
}

int CListColumnLayout::VisiblePosition(int index) const {
    // Counts in table order, not by m_order. The clamp makes a negative index give 0 and one past
    // the end count every visible column.
    const int end = std::clamp(index, 0, Count());
    return static_cast<int>(std::count_if(m_columns.begin(), m_columns.begin() + end,
                                          [](const CListColumn& c) { return c.m_visible; }));
}

int CListColumnLayout::GetWidths(std::span<int32_t> values) const {
    return CopyOut(m_columns, values, [](const CListColumn& c) { return c.m_width; });
}

int CListColumnLayout::SetWidths(std::span<const int32_t> values) {
    // The mask makes -1 a width of 65535 and 65600 a width of 64.
    return CopyIn(m_columns, values, [](CListColumn& c, int32_t v) { c.m_width = v & 0xFFFF; });
}

int CListColumnLayout::GetVisibility(std::span<int32_t> values) const {
    return CopyOut(m_columns, values, [](const CListColumn& c) { return c.m_visible ? 1 : 0; });
}

int CListColumnLayout::SetVisibility(std::span<const int32_t> values) {
    const int count =
        CopyIn(m_columns, values, [](CListColumn& c, int32_t v) { c.m_visible = v != 0; });
    if (!m_columns.empty()) {
        m_columns[0].m_visible = true;
    }
    return count;
}

int CListColumnLayout::GetOrder(std::span<int32_t> values) const {
    return CopyOut(m_columns, values, [](const CListColumn& c) { return c.m_order; });
}

int CListColumnLayout::SetOrder(std::span<const int32_t> values) {
    const int count = Count();
    // With no columns the lambda never runs, so the clamp never sees an upper bound of -1.
    const int copied = CopyIn(m_columns, values, [count](CListColumn& c, int32_t v) {
        c.m_order = std::clamp(v, 0, count - 1);
    });
    // A position an earlier column holds is free for nobody else; columns past the given
    // values may hold anything, so they go through the same repair.
    std::vector<bool> taken(count, false);
    std::vector<int> missing;
    // With four columns, orders 2, 2, 9 given and the last column at 3, clamping gives 2, 2, 3, 3;
    // columns 1 and 3 go missing and take 0 and 1, so the result is 2, 0, 3, 1.
    for (int i = 0; i < count; ++i) {
        const int order = m_columns[i].m_order;
        if (order < 0 || order >= count || taken[order]) {
            missing.push_back(i);
        } else {
            taken[order] = true;
        }
    }
    int next = 0;
    for (const int index : missing) {
        // There are as many free positions as missing columns, so next stays in range.
        while (taken[next]) {
            ++next;
        }
        m_columns[index].m_order = next;
        taken[next] = true;
    }
    return copied;
}

void CListColumnLayout::Reset() {
    for (int i = 0; i < Count(); ++i) {
        CListColumn& column = m_columns[i];
        column.m_width = column.m_defaultWidth;
        column.m_order = i;
        // Column 0 is shown whatever its table default says.
        column.m_visible = i == 0 || column.m_defaultVisible;
    }
}

} // namespace tollaven
