#pragma once
// Which canvas columns and rows each output pixel of a box-filter reduction averages: worked
// out once for a picture, and read the same way whether the picture is reduced whole
// (ReduceByAveraging) or row by row as a decoder delivers it (CRowReducer), so that both give
// the same pixels.

#include <array>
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

// The canvas positions a drawn box covers.
inline uint64_t GetBoxLength(const CBox& box) {
    return uint64_t(box.m_last - box.m_first) + 1;
}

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

// Channel sums of one output pixel, blue first.
using CSums = std::array<uint64_t, 4>;

// Source columns [m_from, m_to] summed into output column m_column.
struct CSpan {
    int32_t m_column;
    int64_t m_from;
    int64_t m_to;
};

// The plan's drawn output columns whose boxes are averaged (wider than one column), left to
// right, each with the columns it covers of a source of `sourceWidth` placed at `left` on the
// canvas; a box off the source has none. Throws std::bad_alloc without memory.
std::vector<CSpan> MakeSpans(const CReductionPlan& plan, int32_t left, int32_t sourceWidth);

// The pixel of the sums of `count` samples.
uint32_t GetAverage(const CSums& sums, uint64_t count);

} // namespace tollaven
