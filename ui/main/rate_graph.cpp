/*
 * Paints straight into the canvas's pixels: the ground first, then a bar in each column from the
 * row RateBarTop gives down to the bottom.
 */
#include "ui/main/rate_graph.h"

#include <algorithm>

#include "imaging/dib_section.h"

namespace tollaven {

int RateBarTop(int64_t value, int64_t peak, int height) {
    // With height 100 and peak 200, a value of 50 gives row 75 and 200 gives row 0. A value of 0
    // gives 100, clamped to 99, so an idle second still shows one row.
    const int64_t top = height - value * height / peak;
    return static_cast<int>(std::clamp<int64_t>(top, 0, height - 1));
}

void PaintRateGraph(CDibSection& canvas, std::span<const int64_t> values, int64_t peak) {
    canvas.Fill(kRateGraphGround);
    const CPixelSize size = canvas.GetSize();
    uint32_t* bits = canvas.GetBits();
    if (bits == nullptr || peak <= 0)
        return;
    const int columns = std::min<int>(size.m_width, static_cast<int>(values.size()));
    for (int x = 0; x < columns; ++x) {
        for (int y = RateBarTop(values[x], peak, size.m_height); y < size.m_height; ++y)
            bits[static_cast<size_t>(y) * size.m_width + x] = kRateGraphBar;
    }
}

} // namespace tollaven
