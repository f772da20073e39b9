#pragma once
// Which canvas columns and rows each output pixel of a box-filter reduction averages: worked
// out once for a picture, and read the same way whether the picture is reduced whole
// (ReduceByAveraging) or row by row as a decoder delivers it (CRowReducer), so that both give
// the same pixels.

#include <cstdint>
#include <vector>

#include "imaging/image_header.h"

namespace tollaven {

// The canvas columns (or rows) that one output column (or row) averages, already cut by the
// quality. An undrawn box leaves its output column or row alone.
struct CBox {
    int32_t m_first = 0;
    int32_t m_last = -1;
    bool m_drawn = false;
};

// One reduction's output and boxes. Output columns [m_startColumn, m_outputWidth) and rows
// [m_startRow, m_outputHeight) are drawn.
struct CReductionPlan {
    int32_t m_outputWidth = 0;
    int32_t m_outputHeight = 0;
    int32_t m_startColumn = 0;
    int32_t m_startRow = 0;
    int32_t m_quality = 0;
    std::vector<CBox> m_columns;
    std::vector<CBox> m_rows;
};

enum class EReductionPlan {
    kDraw,
    kNothing, // no canvas, no destination or no output: nothing to draw
    kNoMemory,
};

// The plan for shrinking the canvas of `geometry` by `factor` (in (0, 1)) into a destination of
// destinationWidth x destinationHeight, as ReduceByAveraging describes its arguments.
EReductionPlan PlanReduction(CReductionPlan& plan, double factor, int32_t quality, int32_t maxWidth,
                             int32_t maxHeight, int32_t destinationWidth, int32_t destinationHeight,
                             const CFrameGeometry& geometry);

// The part of [first, last] on the canvas that lies on a source of `size` placed at `offset`,
// in source co-ordinates; empty when first > last.
void ClipToSource(int32_t first, int32_t last, int32_t offset, int32_t size, int64_t& from,
                  int64_t& to);

} // namespace tollaven
