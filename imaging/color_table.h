#pragma once
// A growable array of 32-bit values that serves both as a palette and as the pixel buffer of a
// bitmap (then its width and height describe the rows).
//
// Allocation failures never throw and never leave a half-made table: a table whose block could
// not be had is empty (no data; count, position and capacity 0), so nobody writes through a
// missing block believing the counts.

#include <cstdint>

#include "imaging/pixel_surface.h"

namespace tollaven {

// Where a table takes its blocks from, when not from the global heap.
class IColorTableAllocator {
public:
    virtual ~IColorTableAllocator() = default;
    // A block of `count` 32-bit items, or null when there is no memory.
    virtual uint32_t* Allocate(int32_t count) = 0;
    virtual void Free(uint32_t* block) = 0;
};

class CColorTable {
public:
    static constexpr int32_t kGrowStep = 256;
    static constexpr int32_t kBasicColorCount = 48;

    // Holds the 48 basic colours.
    CColorTable();
    // Holds `count` colours, or the grey ramp of SetColors without them (an empty table for a
    // count of 0). The allocator (not owned) must outlive the table; null uses the global heap.
    CColorTable(int32_t count, const uint32_t* colors, IColorTableAllocator* allocator = nullptr);
    ~CColorTable();
    CColorTable(const CColorTable&) = delete;
    CColorTable& operator=(const CColorTable&) = delete;

    bool SetBasicColors();
    // Grows by whole steps until `count` items fit and makes that the count. With colours,
    // copies them; without, entry i gets blue = green = red = i below 256 and 0 above, its alpha
    // byte left as the storage holds it. False (table empty) without memory.
    bool SetColors(int32_t count, const uint32_t* colors);
    // Raises the capacity by `count` zeroed items, keeping those in use. Nothing for count <= 0.
    bool Grow(int32_t count);
    // Gives back the capacity beyond the count (all of it when the count is 0).
    bool FreeExtra();
    // Frees the block; count, position and capacity become 0.
    void Clear();
    // Makes the table a width x height bitmap: grows by whole steps, sets the count and trims
    // the capacity to it. The caller writes every item: those the table held before may be
    // gone, and a table that was empty ends all zero. False (table empty, width and height 0)
    // for a side below 1, more items than 32 bits count, or no memory.
    bool SizeForBitmap(int32_t width, int32_t height);
    // Sets every item in use.
    void Fill(uint32_t value);

    uint32_t* GetData() { return m_data; }
    const uint32_t* GetData() const { return m_data; }
    int32_t GetCount() const { return m_count; }
    int32_t GetPosition() const { return m_position; }
    // Kept between 0 and the count.
    void SetPosition(int32_t position);
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetGrowStep() const { return m_growStep; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    IColorTableAllocator* GetAllocator() const { return m_allocator; }
    // The bitmap the table holds; empty unless width x height items are in use.
    CPixelSurface GetSurface();

private:
    uint32_t* AllocateZeroed(int32_t count);
    void FreeBlock(uint32_t* block);
    // Grows by the smallest whole number of steps that makes room for `count` items.
    bool Reserve(int64_t count);
    void SetCount(int32_t count);

    uint32_t* m_data = nullptr;
    IColorTableAllocator* m_allocator = nullptr;
    int32_t m_count = 0;
    int32_t m_position = 0;
    int32_t m_capacity = 0;
    int32_t m_growStep = kGrowStep;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace tollaven
