#pragma once
// The two-colour gradient of a 32-bit pixel surface, as the Options dialog's header is painted.

#include "imaging/pixel_surface.h"
#include "imaging/rgba_color.h"

namespace tollaven {

// Mixes `from` into `to` line by line: each line gets from * (1 - t) + to * t with t running
// from 0 at the first line to 1 at the last (CRgbaColor::Scale and Add, so each channel is
// truncated and the alpha is `from`'s). Lines are rows, or columns when `horizontal`. A surface
// one line deep gets the half-and-half mix; an empty one is left as it is.
void GradientFill(const CPixelSurface& surface, CRgbaColor from, CRgbaColor to, bool horizontal);

} // namespace tollaven
