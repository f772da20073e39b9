#include "ui/controls/gradient_fill.h"

#include <algorithm>

namespace tollaven {
namespace {

uint32_t MixLine(CRgbaColor from, CRgbaColor to, int32_t line, int32_t lines) {
    // A single line has no ends to run between, so it shows the middle of the gradient.
    const double t = lines == 1 ? 0.5 : static_cast<double>(line) / (lines - 1);
    return from.Scale(1.0 - t).Add(to.Scale(t)).ToPixel();
}

} // namespace

void GradientFill(const CPixelSurface& surface, CRgbaColor from, CRgbaColor to, bool horizontal) {
    if (surface.IsEmpty())
        return;
    if (!horizontal) {
        for (int32_t y = 0; y < surface.m_height; ++y) {
            uint32_t* row = surface.Row(y);
            std::fill(row, row + surface.m_width, MixLine(from, to, y, surface.m_height));
        }
        return;
    }
    // Every row is the same: mix the first and copy it down.
    uint32_t* first = surface.Row(0);
    for (int32_t x = 0; x < surface.m_width; ++x)
        first[x] = MixLine(from, to, x, surface.m_width);
    for (int32_t y = 1; y < surface.m_height; ++y)
        std::copy(first, first + surface.m_width, surface.Row(y));
}

} // namespace tollaven
