#pragma once
// The steps the image preview zooms by: whole factors from 3 up, 1.5, 2 and 0.75 between them,
// and 1 / n below one half.

namespace tollaven {

// Zoom In acts while the zoom is at most kZoomInLast; its menu entry is enabled below it.
inline constexpr double kZoomInLast = 100.0;
// Zoom Out acts, and is enabled, while the zoom is above kZoomOutFloor.
inline constexpr double kZoomOutFloor = 0.001;

// The next larger and the next smaller step from `zoom` (above 0). Each band of the ladder
// includes its lower bound.
double ZoomInStep(double zoom);
double ZoomOutStep(double zoom);

} // namespace tollaven
