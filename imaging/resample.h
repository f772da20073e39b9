#pragma once
// The two resampling routines behind the scalers.

#include <cstdint>

#include "imaging/image_header.h"
#include "imaging/pixel_surface.h"

namespace tollaven {

// Shrinks the canvas of `geometry` by 0 < factor < 1 with a box filter and composites the
// result onto the destination by alpha. The output is at most maxWidth x maxHeight (the
// destination's size for a maximum below 1) and no larger than the scaled frame; columns and
// rows left of and above the scaled frame are not drawn. Canvas pixels outside the source
// count as transparent black.
//
// Quality bounds the samples per output pixel: 0 averages the whole box, q > 0 at most the
// first q + 1 columns and rows of it, below 0 takes one sample. A quality below 0 is first
// chosen from the canvas size: under 2 million pixels 0, under 10 million 3, under 50 million
// 4, beyond that it stays one sample.
//
// False (nothing drawn) for a factor outside (0, 1).
bool ReduceByAveraging(const CPixelSurface& source, const CPixelSurface& destination, double factor,
                       int32_t quality, int32_t maxWidth, int32_t maxHeight,
                       const CFrameGeometry& geometry);

// Enlarges by factor > 1 into the whole destination, overwriting it with opaque pixels: each
// destination pixel (i, j) mixes the source pixels at and right of and below (i / f, j / f).
// Positions past the source's last column or row read that column or row. False for a factor
// of 1 or below.
bool EnlargeBilinear(const CPixelSurface& source, const CPixelSurface& destination, double factor);

} // namespace tollaven
