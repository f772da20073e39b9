#pragma once
// The columns of an owner-data list: titles, widths, which are shown and in what order. Kept
// apart from the header so that the layout read back from settings (which anybody may have
// edited) is repaired and checked without a window; the list's header only mirrors it.
//
// Every column is a section of the header, shown or hidden; its order is the section's visual
// position among all columns, so the orders are always a permutation of 0..count-1. Column 0
// names the items and is always shown.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tollaven {

enum EListColumnFormat : int32_t {
    kColumnLeft = 0,
    kColumnRight = 1,
    kColumnCentre = 2,
};

struct CListColumn {
    // String-table id of the title, 0 for none; the title is loaded from it on first use.
    uint32_t m_titleId = 0;
    std::string m_title;
    // What the derived list picks the cell text by; independent of the position.
    int32_t m_id = 0;
    int32_t m_format = kColumnLeft;
    int32_t m_width = 40;
    int32_t m_defaultWidth = 40;
    int32_t m_order = 0;
    bool m_visible = true;
    bool m_defaultVisible = true;
};

class CListColumnLayout {
public:
    // Copies the table in table order; column 0 is made visible.
    void Assign(std::span<const CListColumn> columns);

    int Count() const { return static_cast<int>(m_columns.size()); }
    bool IsValid(int index) const { return index >= 0 && index < Count(); }
    const CListColumn& Column(int index) const { return m_columns[index]; }
    CListColumn& Column(int index) { return m_columns[index]; }

    // how: -1 toggles, 0 hides, 1 shows. True when the column changed; column 0 never hides and
    // an index out of range is ignored.
    bool ShowColumn(int index, int how);
    // The number of visible columns before the column.
    int VisiblePosition(int index) const;

    // Copy at most values.size() entries in column order, the get side filling the rest of
    // values with 0; each returns how many were copied. Widths keep their low 16 bits.
    int GetWidths(std::span<int32_t> values) const;
    int SetWidths(std::span<const int32_t> values);
    int GetVisibility(std::span<int32_t> values) const;
    int SetVisibility(std::span<const int32_t> values);
    int GetOrder(std::span<int32_t> values) const;
    // Each order is clamped to 0..count-1; one an earlier column already holds counts as
    // missing, and missing ones take the lowest free positions, so the result is a permutation.
    // Columns past the given values keep their orders where they are still free.
    int SetOrder(std::span<const int32_t> values);

    // Width, order and visibility back to the table's defaults ("Default" of the header menu).
    void Reset();

private:
    std::vector<CListColumn> m_columns;
};

} // namespace tollaven
