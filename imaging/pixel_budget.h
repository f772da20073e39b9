#pragma once
// How many decoded pixels one picture may hold. A small animated file can ask for many frames
// of the largest size; the budget stops it long before memory runs out while one frame of the
// largest size (kMaxImageSide squared) still fits.

#include <cstdint>

namespace tollaven {

constexpr int64_t kDefaultPixelBudget = int64_t{1} << 29;

// The most pixels a frame image holds over all its frames, and the most one bitmap or buffer
// sink allocates. Tests and fuzz targets lower it; it is read at each allocation.
int64_t GetPixelBudget();
void SetPixelBudget(int64_t pixels);

} // namespace tollaven
