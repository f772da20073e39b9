#pragma once
// The transfer-rate graph under the link list: one column per second of the received-bytes
// sampler, oldest on the left, a green bar per second scaled to the largest second on a grey
// ground. Heights are computed in 64 bits: a second holds up to a gigabyte, and a 32-bit
// product of bytes and height would wrap above about 59 MB/s.

#include <cstdint>
#include <span>

namespace tollaven {

class CDibSection;

inline constexpr uint32_t kRateGraphGround = 0xFF646464; // grey (100, 100, 100)
inline constexpr uint32_t kRateGraphBar = 0xFF00FF00;    // green

// The first row of the bar of a second of `value` bytes when the largest second held `peak`
// (above 0), in a graph `height` rows high: the bar runs from it down to the last row.
int RateBarTop(int64_t value, int64_t peak, int height);

// Fills the canvas with the ground and, when `peak` is above 0, draws the bar of values[x] in
// column x (as many columns as both have).
void PaintRateGraph(CDibSection& canvas, std::span<const int64_t> values, int64_t peak);

} // namespace tollaven
