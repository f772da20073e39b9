#include "imaging/alpha_blit.h"

#include <algorithm>

#include "imaging/rgba_color.h"

namespace tollaven {
namespace {

// Cuts one axis of the rectangle so that it starts at 0 or later on both surfaces and ends
// inside both; the length left, 0 or less when nothing is.
int64_t ClipAxis(int64_t& target, int64_t& origin, int64_t length, int64_t targetSize,
                 int64_t originSize) {
    const int64_t before = std::max({int64_t{0}, -target, -origin});
    target += before;
    origin += before;
    length -= before;
    return std::min({length, targetSize - target, originSize - origin});
}

} // namespace

void AlphaBlit(const CPixelSurface& destination, const CPixelSurface& source, int32_t dx,
               int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height) {
    if (destination.IsEmpty() || source.IsEmpty())
        return;
    int64_t targetX = dx, targetY = dy, originX = sx, originY = sy;
    const int64_t columns = ClipAxis(targetX, originX, width, destination.m_width, source.m_width);
    const int64_t rows = ClipAxis(targetY, originY, height, destination.m_height, source.m_height);
    if (columns <= 0 || rows <= 0)
        return;
    for (int64_t row = 0; row < rows; ++row) {
        uint32_t* target = destination.Row(static_cast<int32_t>(targetY + row)) + targetX;
        const uint32_t* origin = source.Row(static_cast<int32_t>(originY + row)) + originX;
        for (int64_t column = 0; column < columns; ++column)
            target[column] = BlendColorAlpha(target[column], origin[column]);
    }
}

} // namespace tollaven
