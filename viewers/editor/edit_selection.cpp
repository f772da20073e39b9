/*
 * Puts the two ends of a selection in order and works out which lines and cells lie between them.
 */
#include "viewers/editor/edit_selection.h"

#include <algorithm>
#include <utility>

namespace tollaven {

SEditSelection SEditSelection::Ordered() const {
    SEditSelection ordered = *this;
    if (m_startLine > m_endLine || (m_startLine == m_endLine && m_startColumn > m_endColumn)) {
        std::swap(ordered.m_startLine, ordered.m_endLine);
        std::swap(ordered.m_startColumn, ordered.m_endColumn);
    }
    return ordered;
}

bool SEditSelection::CoversLine(int32_t line) const {
    if (IsEmpty())
        return false;
    const SEditSelection ordered = Ordered();
    if (line < ordered.m_startLine || line > ordered.m_endLine)
        return false;
    return !(line == ordered.m_endLine && ordered.m_endColumn == 0);
}

SLineSelection GetSelectedCells(const SEditSelection& selection, int32_t line, int32_t cellCount) {
    const SEditSelection ordered = selection.Ordered();
    if (selection.IsEmpty() || line < ordered.m_startLine || line > ordered.m_endLine)
        return {cellCount, 0, 0};
    const int32_t start =
        std::clamp(line == ordered.m_startLine ? ordered.m_startColumn : 0, 0, cellCount);
    const int32_t end =
        std::clamp(line == ordered.m_endLine ? ordered.m_endColumn : cellCount, start, cellCount);
    return {start, end - start, cellCount - end};
}

} // namespace tollaven
