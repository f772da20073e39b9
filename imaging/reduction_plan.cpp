/*
 * Turns a scale factor, size limits and a frame's place on its canvas into the output area and the
 * canvas box that each output column and row averages. PlanReduction scales the frame, clips it to
 * the destination, settles the quality and only then builds the boxes, since the quality cuts
 * them. MakeSpans and ClipToSource later move boxes from canvas to source co-ordinates, and
 * GetAverage turns the channel sums gathered over them into a pixel.
 */
#include "imaging/reduction_plan.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace tollaven {
namespace {

// A quality of 0 or more is kept. A negative one gives way to a choice by canvas size: 4000 x 3000
// is 12 million pixels and gets 4, so boxes of at most 5 x 5 positions. From 50 million on it
// stays negative, which leaves one sample per box.
int32_t ChooseQuality(int32_t quality, int32_t canvasWidth, int32_t canvasHeight) {
    if (quality >= 0)
        return quality;
    const int64_t pixels = int64_t{canvasWidth} * canvasHeight;
    if (pixels < 2'000'000)
        return 0;
    if (pixels < 10'000'000)
        return 3;
    if (pixels < 50'000'000)
        return 4;
    return quality;
}

// Output position i looks at canvas position (i + 0.5) / f, reached by adding 1 / f from
// -0.5 / f. Its box runs from one past the previous box to one past that position, within the
// canvas. The boxes are the same for every row (column), so they are worked out once.
std::vector<CBox> MakeBoxes(int32_t count, double factor, int32_t canvasSide, int32_t quality) {
    std::vector<CBox> boxes(static_cast<size_t>(count));
    const double step = 1.0 / factor;
    double position = -0.5 / factor;
    int64_t previousEnd = -1;
    for (int32_t i = 0; i < count; ++i) {
        // With factor 0.25 and a canvas side of 16, the positions are 2, 6, 10 and 14 and the
        // boxes 0-3, 4-7, 8-11 and 12-15.
        position += step;
        const int64_t start = previousEnd + 1;
        // A position past the canvas (or none at all, for a factor too small to step by) ends
        // the box at the canvas edge.
        const int64_t end =
            position < canvasSide - 1 ? static_cast<int64_t>(position) + 1 : canvasSide - 1;
        previousEnd = end;
        CBox& box = boxes[static_cast<size_t>(i)];
        // Once a box has reached the canvas edge, the later ones start past it and stay undrawn.
        if (start > end)
            continue;
        box.m_drawn = true;
        box.m_first = static_cast<int32_t>(start);
        box.m_last = static_cast<int32_t>(quality < 0    ? start
                                          : quality == 0 ? end
                                                         : std::min(end, start + quality));
    }
    return boxes;
}

int32_t ScaledWord(int32_t word, double factor) {
    return static_cast<int32_t>(std::trunc(word * factor));
}

} // namespace

EReductionPlan PlanReduction(CReductionPlan& plan, double factor, int32_t quality, int32_t maxWidth,
                             int32_t maxHeight, int32_t destinationWidth, int32_t destinationHeight,
                             const CFrameGeometry& geometry) {
    const int32_t canvasWidth = GetCanvasWidth(geometry);
    const int32_t canvasHeight = GetCanvasHeight(geometry);
    if (canvasWidth < 1 || canvasHeight < 1 || destinationWidth < 1 || destinationHeight < 1)
        return EReductionPlan::kNothing;

    // A factor below 1 keeps every scaled word within 32 bits.
    const int32_t firstColumn = ScaledWord(geometry.m_left, factor);
    const int32_t firstRow = ScaledWord(geometry.m_top, factor);
    // Offset and size are truncated separately: left 3 and width 5 at factor 0.5 end at 1 + 2 = 3,
    // not 4.
    const int64_t frameRight = int64_t{ScaledWord(geometry.m_width, factor)} + firstColumn;
    const int64_t frameBottom = int64_t{ScaledWord(geometry.m_height, factor)} + firstRow;
    const int64_t outputRight = std::min<int64_t>(
        maxWidth > 0 ? std::min(maxWidth, destinationWidth) : destinationWidth, frameRight);
    const int64_t outputBottom = std::min<int64_t>(
        maxHeight > 0 ? std::min(maxHeight, destinationHeight) : destinationHeight, frameBottom);
    if (outputRight < 1 || outputBottom < 1)
        return EReductionPlan::kNothing;
    plan.m_outputWidth = static_cast<int32_t>(outputRight);
    plan.m_outputHeight = static_cast<int32_t>(outputBottom);
    plan.m_startColumn = std::max(firstColumn, 0);
    plan.m_startRow = std::max(firstRow, 0);
    plan.m_quality = ChooseQuality(quality, canvasWidth, canvasHeight);
    try {
        // Boxes are built from output position 0, even before the start column, because each
        // begins where the previous one ended.
        plan.m_columns = MakeBoxes(plan.m_outputWidth, factor, canvasWidth, plan.m_quality);
        plan.m_rows = MakeBoxes(plan.m_outputHeight, factor, canvasHeight, plan.m_quality);
    } catch (const std::bad_alloc&) {
        return EReductionPlan::kNoMemory;
    }
    return EReductionPlan::kDraw;
}

void ClipToSource(int32_t first, int32_t last, int32_t offset, int32_t size, int64_t& from,
                  int64_t& to) {
    from = std::max<int64_t>(int64_t{first} - offset, 0);
    to = std::min<int64_t>(int64_t{last} - offset, int64_t{size} - 1);
}

std::vector<CSpan> MakeSpans(const CReductionPlan& plan, int32_t left, int32_t sourceWidth) {
    std::vector<CSpan> spans;
    // The start column can lie past the output width; a negative difference would become a huge
    // size.
    spans.reserve(static_cast<size_t>(std::max(plan.m_outputWidth - plan.m_startColumn, 0)));
    for (int32_t i = plan.m_startColumn; i < plan.m_outputWidth; ++i) {
        const CBox& box = plan.m_columns[static_cast<size_t>(i)];
        // One-column boxes need no sums: ReduceRows samples the canvas for them directly.
        if (!box.m_drawn || box.m_first >= box.m_last)
            continue;
        CSpan span{i, 0, -1};
        ClipToSource(box.m_first, box.m_last, left, sourceWidth, span.m_from, span.m_to);
        if (span.m_from <= span.m_to)
            spans.push_back(span);
    }
    return spans;
}

// The count must not be 0. It takes in box positions off the source, which add nothing to the sums
// and so count as transparent black.
uint32_t GetAverage(const CSums& sums, uint64_t count) {
    uint32_t pixel = 0;
    for (size_t channel = 0; channel < 4; ++channel)
        pixel |= static_cast<uint32_t>(sums[channel] / count) << (8 * channel);
    return pixel;
}

} // namespace tollaven
