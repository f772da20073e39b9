/*
 * Turns source rows that arrive top to bottom into averaged output rows, holding the sums and
 * samples of one output row at a time. Start plans the boxes and makes the first output row
 * current. AddRow gathers pixels for it; once its last source row m_to has come or been passed,
 * the row is composited onto the destination and the next one begins. Finish comes last and
 * supplies the rows still missing.
 */
#include "imaging/row_reducer.h"

#include <algorithm>
#include <new>

#include "imaging/rgba_color.h"

namespace tollaven {

bool CRowReducer::Start(const CPixelSurface& destination, double factor, int32_t quality,
                        int32_t maxWidth, int32_t maxHeight, const CFrameGeometry& geometry,
                        int32_t sourceWidth, int32_t sourceHeight) {
    // Written as a negation so that a NaN factor fails too.
    if (!(factor > 0 && factor < 1))
        return false;
    m_destination = destination;
    m_geometry = geometry;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_lastRow = -1;
    const EReductionPlan planned =
        sourceWidth < 1 || sourceHeight < 1 || destination.IsEmpty()
            ? EReductionPlan::kNothing
            : PlanReduction(m_plan, factor, quality, maxWidth, maxHeight, destination.m_width,
                            destination.m_height, geometry);
    if (planned != EReductionPlan::kDraw) {
        // Nothing to draw: every row is past the last output row.
        m_plan = CReductionPlan{};
        m_next = 0;
        return planned == EReductionPlan::kNothing;
    }
    try {
        m_spans = MakeSpans(m_plan, geometry.m_left, sourceWidth);
        m_sums.assign(static_cast<size_t>(m_plan.m_outputWidth), CSums{});
        m_samples.assign(static_cast<size_t>(m_plan.m_outputWidth), 0);
    } catch (const std::bad_alloc&) {
        m_plan = CReductionPlan{};
        return false;
    }
    m_next = m_plan.m_startRow;
    BeginOutputRow();
    return true;
}

void CRowReducer::BeginOutputRow() {
    for (; m_next < m_plan.m_outputHeight; ++m_next) {
        const CBox& rowBox = m_plan.m_rows[static_cast<size_t>(m_next)];
        if (!rowBox.m_drawn)
            continue;
        ClipToSource(rowBox.m_first, rowBox.m_last, m_geometry.m_top, m_sourceHeight, m_from, m_to);
        // Negative when the box starts above the source: no row matches it then, and the samples
        // stay 0.
        m_sampleRow = int64_t{rowBox.m_first} - m_geometry.m_top;
        std::fill(m_sums.begin(), m_sums.end(), CSums{});
        std::fill(m_samples.begin(), m_samples.end(), 0u);
        if (m_from <= m_to && m_to > m_lastRow)
            return;
        // No source row left for this box: its sums stay 0, as the whole picture's would for
        // rows off the source.
        DrawOutputRow();
    }
}

void CRowReducer::EndOutputRow() {
    DrawOutputRow();
    ++m_next;
    BeginOutputRow();
}

void CRowReducer::DrawOutputRow() {
    const CBox& rowBox = m_plan.m_rows[static_cast<size_t>(m_next)];
    const bool singleRow = rowBox.m_first >= rowBox.m_last;
    uint32_t* target = m_destination.Row(m_next);
    for (int32_t i = m_plan.m_startColumn; i < m_plan.m_outputWidth; ++i) {
        const CBox& box = m_plan.m_columns[static_cast<size_t>(i)];
        if (!box.m_drawn)
            continue;
        // A box of one column or one row takes its first pixel alone. Otherwise the count covers
        // the whole box, not just its part on the source: 4 columns by 3 rows give 12 even with a
        // row off the source.
        const uint32_t pixel = singleRow || box.m_first >= box.m_last
                                   ? m_samples[static_cast<size_t>(i)]
                                   : GetAverage(m_sums[static_cast<size_t>(i)],
                                                GetBoxLength(rowBox) * GetBoxLength(box));
        // Blending a translucent pixel twice would change the result, so each output row may be
        // drawn only once.
        target[i] = BlendColorAlpha(target[i], pixel);
    }
}

bool CRowReducer::WantsRow(int32_t y) const {
    if (m_next >= m_plan.m_outputHeight || y <= m_lastRow)
        return false;
    // A row past the current box's belongs to a later box, or to none: AddRow sorts it out.
    return y >= m_from;
}

void CRowReducer::AddRow(int32_t y, const uint32_t* pixels) {
    if (y <= m_lastRow)
        return;
    // Skipped rows can leave boxes that end before y, drawn now from what they have. With boxes
    // 0..3 and 4..7, row 5 after row 2 closes the first and lands in the second.
    while (m_next < m_plan.m_outputHeight && y > m_to)
        EndOutputRow();
    // Set after the loop, because BeginOutputRow takes a box ending at or before m_lastRow as
    // spent: set earlier, a box ending at y would be drawn without row y.
    m_lastRow = y;
    if (m_next >= m_plan.m_outputHeight || y < m_from)
        return;
    const CBox& rowBox = m_plan.m_rows[static_cast<size_t>(m_next)];
    if (y == m_sampleRow) {
        for (int32_t i = m_plan.m_startColumn; i < m_plan.m_outputWidth; ++i) {
            const CBox& box = m_plan.m_columns[static_cast<size_t>(i)];
            const int64_t x = int64_t{box.m_first} - m_geometry.m_left;
            if (box.m_drawn && x >= 0 && x < m_sourceWidth)
                m_samples[static_cast<size_t>(i)] = pixels[x];
        }
    }
    if (rowBox.m_first < rowBox.m_last) {
        for (const CSpan& span : m_spans) {
            CSums& sums = m_sums[static_cast<size_t>(span.m_column)];
            for (int64_t x = span.m_from; x <= span.m_to; ++x) {
                const uint32_t pixel = pixels[x];
                sums[0] += pixel & 0xFF;
                sums[1] += (pixel >> 8) & 0xFF;
                sums[2] += (pixel >> 16) & 0xFF;
                sums[3] += pixel >> 24;
            }
        }
    }
    if (y == m_to)
        EndOutputRow();
}

bool CRowReducer::Finish(uint32_t fill) {
    if (m_next >= m_plan.m_outputHeight)
        return true;
    std::vector<uint32_t> row;
    try {
        row.assign(static_cast<size_t>(m_sourceWidth), fill);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each pass feeds the first row the current box still lacks, so the loop always advances.
    // After row 9, a box of rows 12..15 gets 12 to 15, and the last one closes it.
    while (m_next < m_plan.m_outputHeight)
        AddRow(static_cast<int32_t>(std::max(m_from, m_lastRow + 1)), row.data());
    return true;
}

} // namespace tollaven
