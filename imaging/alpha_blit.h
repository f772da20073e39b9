#pragma once
// The one compositing copy between 32-bit surfaces.

#include <cstdint>

#include "imaging/pixel_surface.h"

namespace tollaven {

// Composites the width x height source rectangle at (sx, sy) onto the destination at (dx, dy)
// by each source pixel's alpha (see BlendColorAlpha). The rectangle is clipped to both surfaces;
// where it starts left of or above either, both sides move on together, so every pixel lands
// where it belongs.
void AlphaBlit(const CPixelSurface& destination, const CPixelSurface& source, int32_t dx,
               int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height);

} // namespace tollaven
