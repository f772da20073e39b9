#pragma once
// The editor's selection: two ends in (line, display column), as the view keeps them.

#include <cstdint>

namespace tollaven {

// The order of the ends is free; an empty selection has both ends equal.
struct SEditSelection {
    int32_t m_startLine = 0;
    int32_t m_endLine = 0;
    int32_t m_startColumn = 0;
    int32_t m_endColumn = 0;

    bool IsEmpty() const { return m_startLine == m_endLine && m_startColumn == m_endColumn; }
    // The same selection with the start before the end.
    SEditSelection Ordered() const;
    // Whether the line's number shows selected: the line lies in a non-empty selection, and a
    // selection that ends at column 0 of a line leaves that line out.
    bool CoversLine(int32_t line) const;

    bool operator==(const SEditSelection&) const = default;
};

// The cells of one line before, inside and behind the selection.
struct SLineSelection {
    int32_t m_before = 0;
    int32_t m_inside = 0;
    int32_t m_after = 0;

    bool Contains(int32_t column) const {
        return column >= m_before && column < m_before + m_inside;
    }
};

// How the selection falls on a line of `cellCount` cells (its text, and its line end as one
// more cell).
SLineSelection GetSelectedCells(const SEditSelection& selection, int32_t line, int32_t cellCount);

} // namespace tollaven
