#include "imaging/resample.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <vector>

#include "imaging/reduction_plan.h"
#include "imaging/rgba_color.h"
#include "imaging/row_bands.h"

namespace tollaven {
namespace {

uint32_t SampleCanvas(const CPixelSurface& source, const CFrameGeometry& geometry, int32_t column,
                      int32_t row) {
    const int64_t x = int64_t{column} - geometry.m_left;
    const int64_t y = int64_t{row} - geometry.m_top;
    if (x < 0 || y < 0 || x >= source.m_width || y >= source.m_height)
        return 0;
    return source.Row(static_cast<int32_t>(y))[x];
}

// Source columns next to each other under the spans, summed down the rows in one go.
struct CColumnRun {
    int64_t m_from;
    int64_t m_to;
};

// Blue and red (green and alpha) are summed down a column side by side in 16-bit lanes, which
// hold 257 samples of 255 each; taller boxes go in pieces.
constexpr int64_t kLaneSamples = 256;

// What one band of rows works in.
struct CBandScratch {
    std::vector<CSums> m_sums;       // by output column
    std::vector<uint32_t> m_blueRed; // lane sums by source column
    std::vector<uint32_t> m_greenAlpha;
};

// Joins the spans that touch: a box filter's spans touch unless the quality cuts them.
std::vector<CColumnRun> JoinSpans(const std::vector<CSpan>& spans) {
    std::vector<CColumnRun> runs;
    for (const CSpan& span : spans) {
        if (!runs.empty() && runs.back().m_to + 1 == span.m_from)
            runs.back().m_to = span.m_to;
        else
            runs.push_back({span.m_from, span.m_to});
    }
    return runs;
}

// Sums source rows [fromRow, toRow], at most kLaneSamples of them, column by column into the
// lanes: a straight pass over each row that the compiler turns into vector code.
void SumColumns(const CPixelSurface& source, int64_t fromRow, int64_t toRow,
                const std::vector<CColumnRun>& runs, CBandScratch& scratch) {
    uint32_t* blueRed = scratch.m_blueRed.data();
    uint32_t* greenAlpha = scratch.m_greenAlpha.data();
    for (const CColumnRun& run : runs) {
        std::fill(blueRed + run.m_from, blueRed + run.m_to + 1, 0u);
        std::fill(greenAlpha + run.m_from, greenAlpha + run.m_to + 1, 0u);
    }
    for (int64_t y = fromRow; y <= toRow; ++y) {
        const uint32_t* line = source.Row(static_cast<int32_t>(y));
        for (const CColumnRun& run : runs) {
            for (int64_t x = run.m_from; x <= run.m_to; ++x) {
                blueRed[x] += line[x] & 0x00FF00FFu;
                greenAlpha[x] += (line[x] >> 8) & 0x00FF00FFu;
            }
        }
    }
}

// Adds each span's column sums to its output column's channel sums.
void FoldSpans(const std::vector<CSpan>& spans, CBandScratch& scratch) {
    for (const CSpan& span : spans) {
        CSums& total = scratch.m_sums[static_cast<size_t>(span.m_column)];
        for (int64_t x = span.m_from; x <= span.m_to; ++x) {
            const uint32_t blueRed = scratch.m_blueRed[static_cast<size_t>(x)];
            const uint32_t greenAlpha = scratch.m_greenAlpha[static_cast<size_t>(x)];
            total[0] += blueRed & 0xFFFF;
            total[1] += greenAlpha & 0xFFFF;
            total[2] += blueRed >> 16;
            total[3] += greenAlpha >> 16;
        }
    }
}

// Divides 32-bit numbers by a fixed divisor d exactly with one multiplication, where a division
// instruction per channel and pixel took half the filter's time. The magic number is
// 2^(32 + s) / d rounded up, 2^s being the first power of two not below d: its excess over the
// true quotient stays below 1 / d for any numerator under 2^32, so the product never reaches the
// next whole number.
class CDivisor {
public:
    explicit CDivisor(uint32_t divisor)
        : m_shift(32 + std::bit_width(divisor - 1)),
          m_magic(static_cast<uint64_t>(((CWide{1} << m_shift) + divisor - 1) / divisor)) {}

    uint32_t Divide(uint32_t number) const {
        return static_cast<uint32_t>((CWide{number} * m_magic) >> m_shift);
    }

private:
    using CWide = unsigned __int128;
    int32_t m_shift;
    uint64_t m_magic;
};

// A whole box's sums stay under 2^32 while it holds fewer samples than this.
constexpr uint64_t kDivisorSamples = (uint64_t{1} << 32) / 255;

// The average over a box through the divisors of its column count and row count: dividing by
// one and then the other gives the same whole number as dividing by their product.
uint32_t GetAverageByDivisors(const CSums& sums, const CDivisor& columns, const CDivisor& rows) {
    uint32_t pixel = 0;
    for (size_t channel = 0; channel < 4; ++channel)
        pixel |= rows.Divide(columns.Divide(static_cast<uint32_t>(sums[channel]))) << (8 * channel);
    return pixel;
}

// The canvas positions that the drawn boxes from `first` on cover.
int64_t CountSamples(const std::vector<CBox>& boxes, int32_t first) {
    int64_t count = 0;
    for (size_t i = static_cast<size_t>(first); i < boxes.size(); ++i)
        if (boxes[i].m_drawn)
            count += static_cast<int64_t>(GetBoxLength(boxes[i]));
    return count;
}

// The most canvas positions one drawn box covers.
uint64_t GetLargestBox(const std::vector<CBox>& boxes) {
    uint64_t largest = 0;
    for (const CBox& box : boxes)
        if (box.m_drawn)
            largest = std::max(largest, GetBoxLength(box));
    return largest;
}

// What every band of one reduction reads: the boxes and spans worked out once.
struct CReduction {
    const CPixelSurface& m_source;
    const CPixelSurface& m_destination;
    const CFrameGeometry& m_geometry;
    const std::vector<CBox>& m_columns;
    const std::vector<CBox>& m_rows;
    const std::vector<CSpan>& m_spans;
    const std::vector<CColumnRun>& m_runs;
    // By output column, the divisor of its box's column count; empty when a box's sums may
    // pass 32 bits.
    const std::vector<CDivisor>& m_columnDivisors;
    int32_t m_startColumn;
    int32_t m_outputWidth;
};

// Draws output rows [first, end).
void ReduceRows(const CReduction& reduction, int32_t first, int32_t end, CBandScratch& scratch) {
    std::vector<CSums>& sums = scratch.m_sums;
    const CPixelSurface& source = reduction.m_source;
    const CFrameGeometry& geometry = reduction.m_geometry;
    const std::vector<CBox>& columns = reduction.m_columns;
    const std::vector<CBox>& rows = reduction.m_rows;
    const std::vector<CSpan>& spans = reduction.m_spans;
    const int32_t startColumn = reduction.m_startColumn;
    const int32_t outputWidth = reduction.m_outputWidth;
    for (int32_t j = first; j < end; ++j) {
        const CBox& rowBox = rows[static_cast<size_t>(j)];
        if (!rowBox.m_drawn)
            continue;
        const bool singleRow = rowBox.m_first >= rowBox.m_last;
        if (!singleRow) {
            std::fill(sums.begin(), sums.end(), CSums{});
            int64_t fromRow = 0, toRow = -1;
            ClipToSource(rowBox.m_first, rowBox.m_last, geometry.m_top, source.m_height, fromRow,
                         toRow);
            for (int64_t y = fromRow; y <= toRow; y += kLaneSamples) {
                SumColumns(source, y, std::min(toRow, y + kLaneSamples - 1), reduction.m_runs,
                           scratch);
                FoldSpans(spans, scratch);
            }
        }
        uint32_t* target = reduction.m_destination.Row(j);
        const uint64_t rowCount = GetBoxLength(rowBox);
        const bool divideFast = !reduction.m_columnDivisors.empty();
        const CDivisor rowDivisor(divideFast ? static_cast<uint32_t>(rowCount) : 1);
        for (int32_t i = startColumn; i < outputWidth; ++i) {
            const CBox& box = columns[static_cast<size_t>(i)];
            if (!box.m_drawn)
                continue;
            const uint32_t pixel =
                singleRow || box.m_first >= box.m_last
                    ? SampleCanvas(source, geometry, box.m_first, rowBox.m_first)
                : divideFast
                    ? GetAverageByDivisors(sums[static_cast<size_t>(i)],
                                           reduction.m_columnDivisors[static_cast<size_t>(i)],
                                           rowDivisor)
                    : GetAverage(sums[static_cast<size_t>(i)], rowCount * GetBoxLength(box));
            target[i] = BlendColorAlpha(target[i], pixel);
        }
    }
}

} // namespace

bool ReduceByAveraging(const CPixelSurface& source, const CPixelSurface& destination, double factor,
                       int32_t quality, int32_t maxWidth, int32_t maxHeight,
                       const CFrameGeometry& geometry) {
    if (!(factor > 0 && factor < 1))
        return false;
    if (source.IsEmpty())
        return true;
    CReductionPlan plan;
    switch (PlanReduction(plan, factor, quality, maxWidth, maxHeight, destination.m_width,
                          destination.m_height, geometry)) {
    case EReductionPlan::kNothing:
        return true;
    case EReductionPlan::kNoMemory:
        return false;
    case EReductionPlan::kDraw:
        break;
    }
    const int32_t outputWidth = plan.m_outputWidth;
    const int32_t startColumn = plan.m_startColumn;
    const std::vector<CBox>& columns = plan.m_columns;
    const std::vector<CBox>& rows = plan.m_rows;
    const int32_t startRow = plan.m_startRow;
    const int32_t outputHeight = plan.m_outputHeight;
    const int32_t bands =
        ChooseRowBandCount(CountSamples(rows, startRow) * CountSamples(columns, startColumn));
    // The averaged columns with the source columns they cover, worked out once for all rows.
    std::vector<CSpan> spans;
    std::vector<CColumnRun> runs;
    std::vector<CBandScratch> scratches;
    std::vector<CDivisor> columnDivisors;
    try {
        spans = MakeSpans(plan, geometry.m_left, source.m_width);
        runs = JoinSpans(spans);
        if (GetLargestBox(columns) * GetLargestBox(rows) < kDivisorSamples) {
            columnDivisors.reserve(columns.size());
            for (const CBox& box : columns)
                columnDivisors.emplace_back(box.m_drawn ? static_cast<uint32_t>(GetBoxLength(box))
                                                        : 1);
        }
        scratches.resize(static_cast<size_t>(bands));
        for (CBandScratch& scratch : scratches) {
            scratch.m_sums.resize(static_cast<size_t>(outputWidth));
            scratch.m_blueRed.resize(static_cast<size_t>(source.m_width));
            scratch.m_greenAlpha.resize(static_cast<size_t>(source.m_width));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const CReduction reduction{source, destination, geometry,       columns,     rows,
                               spans,  runs,        columnDivisors, startColumn, outputWidth};
    ForEachRowBand(startRow, outputHeight, bands, [&](int32_t band, int32_t first, int32_t end) {
        ReduceRows(reduction, first, end, scratches[static_cast<size_t>(band)]);
    });
    return true;
}

bool EnlargeBilinear(const CPixelSurface& source, const CPixelSurface& destination, double factor) {
    if (!(factor > 1))
        return false;
    if (source.IsEmpty() || destination.IsEmpty())
        return true;
    const double step = 1.0 / factor;
    const int32_t lastColumn = source.m_width - 1;
    const int32_t lastRow = source.m_height - 1;
    double y = 0;
    for (int32_t j = 0; j < destination.m_height; ++j, y += step) {
        // A destination larger than the source times the factor reads the last row (column).
        const int32_t y0 = std::min(static_cast<int32_t>(y), lastRow);
        const double dy = y - y0;
        const uint32_t* above = source.Row(y0);
        const uint32_t* below = source.Row(std::min(y0 + 1, lastRow));
        uint32_t* target = destination.Row(j);
        double x = 0;
        for (int32_t i = 0; i < destination.m_width; ++i, x += step) {
            const int32_t x0 = std::min(static_cast<int32_t>(x), lastColumn);
            const double dx = x - x0;
            const uint32_t a = above[x0];
            const uint32_t b = above[std::min(x0 + 1, lastColumn)];
            const uint32_t c = below[x0];
            uint32_t pixel = kOpaqueBlack;
            for (int shift = 0; shift < 24; shift += 8) {
                const double mixed =
                    0.5 * (((a >> shift) & 0xFF) * (2 - dx - dy) + ((b >> shift) & 0xFF) * dx +
                           ((c >> shift) & 0xFF) * dy);
                pixel |= static_cast<uint32_t>(std::clamp(mixed, 0.0, 255.0)) << shift;
            }
            target[i] = pixel;
        }
    }
    return true;
}

} // namespace tollaven
