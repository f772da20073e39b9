#pragma once
// What the syntax rules render the visible lines into, cell by cell: the editor's text buffer
// implements it and turns the cells into runs of equal colours.

#include <cstdint>
#include <string_view>

#include "viewers/editor/edit_selection.h"

namespace tollaven {

class IEditLineSink {
public:
    virtual ~IEditLineSink() = default;
    virtual void BeginRender() {}
    virtual void EndRender() {}
    virtual void BeginLine(int32_t) {}
    virtual void EndLine(int32_t) {}
    virtual SLineSelection GetLineSelection(int32_t line) = 0;
    // One character (its bytes as stored) in the cell at `column`.
    virtual void PutCell(std::string_view character, int32_t color, bool selected,
                         int32_t column) = 0;
    // `cells` single-byte characters in the cells from `column` on.
    virtual void PutCells(std::string_view cells, int32_t color, bool selected, int32_t column) = 0;
};

} // namespace tollaven
