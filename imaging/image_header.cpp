/*
 * Resolves a frame's canvas sides and checks a header's sizes and bit depths against fixed limits.
 */
#include "imaging/image_header.h"

#include <algorithm>

#include "imaging/pixel_format.h"

namespace tollaven {
namespace {

int32_t CanvasSide(int32_t canvas, int32_t offset, int32_t size) {
    // The sum is taken in 64 bits so that a large offset cannot overflow: no canvas, offset 10 and
    // size 50 give 60, a negative sum gives 0.
    const int64_t side = canvas >= 1 ? int64_t{canvas} : int64_t{offset} + size;
    return static_cast<int32_t>(std::clamp<int64_t>(side, 0, kMaxImageSide));
}

bool IsSideAcceptable(int32_t side) {
    return side >= 1 && side <= kMaxImageSide;
}

} // namespace

int32_t GetCanvasWidth(const CFrameGeometry& geometry) {
    return CanvasSide(geometry.m_canvasWidth, geometry.m_left, geometry.m_width);
}

int32_t GetCanvasHeight(const CFrameGeometry& geometry) {
    return CanvasSide(geometry.m_canvasHeight, geometry.m_top, geometry.m_height);
}

bool IsAcceptableHeader(const CImageHeader& header) {
    // The stated depth and the format's own are checked apart; neither is compared with the other.
    return header.m_bitsPerPixel >= 1 && header.m_bitsPerPixel <= 64 &&
           IsSideAcceptable(header.m_geometry.m_width) &&
           IsSideAcceptable(header.m_geometry.m_height) && GetBitsPerPixel(header.m_format) >= 1;
}

} // namespace tollaven
