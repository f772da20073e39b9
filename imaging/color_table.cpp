/*
 * Owns a growable block of 32-bit items that serves as a palette or as the pixels of a bitmap.
 * Callers make room through Reserve, which rounds growth up to whole steps and has Grow move the
 * items to a larger zeroed block; SetCount then makes the items count. When an allocation fails,
 * the table is emptied rather than left with its old content. The bitmap's width and height are
 * kept apart from the count, so GetSurface checks that they still agree.
 */
#include "imaging/color_table.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "imaging/huge_pages.h"
#include "imaging/rgba_color.h"

namespace tollaven {
namespace {

// Each channel must be within 0..255, since a larger value would spill into its neighbour.
// Opaque(255, 128, 64) has 0xFF8040 in its low 24 bits.
constexpr uint32_t Opaque(uint32_t red, uint32_t green, uint32_t blue) {
    return kOpaqueBlack | red << 16 | green << 8 | blue;
}

constexpr std::array<uint32_t, CColorTable::kBasicColorCount> kBasicColors = {
    Opaque(255, 128, 128), Opaque(255, 255, 128), Opaque(128, 255, 128), Opaque(0, 255, 128),
    Opaque(128, 255, 255), Opaque(0, 128, 255),   Opaque(255, 128, 192), Opaque(255, 128, 255),
    Opaque(255, 0, 0),     Opaque(255, 255, 0),   Opaque(128, 255, 0),   Opaque(0, 255, 64),
    Opaque(0, 255, 255),   Opaque(0, 128, 192),   Opaque(128, 128, 192), Opaque(255, 0, 255),
    Opaque(128, 64, 64),   Opaque(255, 128, 64),  Opaque(0, 255, 0),     Opaque(0, 128, 128),
    Opaque(0, 64, 128),    Opaque(128, 128, 255), Opaque(128, 0, 64),    Opaque(255, 0, 128),
    Opaque(128, 0, 0),     Opaque(255, 128, 0),   Opaque(0, 128, 0),     Opaque(0, 128, 64),
    Opaque(0, 0, 255),     Opaque(0, 0, 160),     Opaque(128, 0, 128),   Opaque(128, 0, 255),
    Opaque(64, 0, 0),      Opaque(128, 64, 0),    Opaque(0, 64, 0),      Opaque(0, 64, 64),
    Opaque(0, 0, 128),     Opaque(0, 0, 64),      Opaque(64, 0, 64),     Opaque(64, 0, 128),
    Opaque(0, 0, 0),       Opaque(128, 128, 0),   Opaque(128, 128, 64),  Opaque(128, 128, 128),
    Opaque(64, 128, 128),  Opaque(192, 192, 192), Opaque(64, 64, 64),    Opaque(255, 255, 255),
};

// Held in 64 bits so that comparisons with 64-bit counts lose nothing.
constexpr int64_t kMaxItems = std::numeric_limits<int32_t>::max();

} // namespace

CColorTable::CColorTable() {
    SetBasicColors();
}

CColorTable::CColorTable(int32_t count, const uint32_t* colors, IColorTableAllocator* allocator)
    : m_allocator(allocator) {
    if (count > 0)
        SetColors(count, colors);
}

CColorTable::~CColorTable() {
    FreeBlock(m_data);
}

// Callers may rely on new blocks being zero: CBufferImageSink skips its fill of 0 on that ground.
// Memory from calloc is zero already, while an allocator's block has to be cleared here.
uint32_t* CColorTable::AllocateZeroed(int32_t count) {
    if (m_allocator == nullptr) {
        void* block = std::calloc(static_cast<size_t>(count), sizeof(uint32_t));
        AdviseHugePages(block, static_cast<size_t>(count) * sizeof(uint32_t));
        return static_cast<uint32_t*>(block);
    }
    uint32_t* block = m_allocator->Allocate(count);
    if (block != nullptr)
        std::memset(block, 0, static_cast<size_t>(count) * sizeof(uint32_t));
    return block;
}

void CColorTable::FreeBlock(uint32_t* block) {
    if (block == nullptr)
        return;
    if (m_allocator != nullptr)
        m_allocator->Free(block);
    else
        std::free(block);
}

bool CColorTable::SetBasicColors() {
    // Appending one by one would grow in steps anyway: one step holds all 48.
    m_count = 0;
    m_position = 0;
    if (!Reserve(kBasicColorCount))
        return false;
    std::copy(kBasicColors.begin(), kBasicColors.end(), m_data);
    SetCount(kBasicColorCount);
    return true;
}

bool CColorTable::SetColors(int32_t count, const uint32_t* colors) {
    count = std::max(count, 0);
    if (!Reserve(count))
        return false;
    SetCount(count);
    if (colors != nullptr) {
        std::copy_n(colors, count, m_data);
        return true;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Without given colours the entries form a grey ramp: entry 128 gets 0x808080, and entries
        // from 256 on get 0. The top byte keeps whatever the block held.
        const uint32_t grey = i < 256 ? static_cast<uint32_t>(i) * 0x010101u : 0;
        m_data[i] = (m_data[i] & 0xFF000000u) | grey;
    }
    return true;
}

// `count` is the number of items to add to the capacity, not the new total. The old and new blocks
// exist together until the items are copied.
bool CColorTable::Grow(int32_t count) {
    if (count <= 0)
        return true;
    // Written as a subtraction because m_capacity + count could overflow 32 bits.
    if (count > kMaxItems - m_capacity) {
        Clear();
        return false;
    }
    const int32_t capacity = m_capacity + count;
    uint32_t* block = AllocateZeroed(capacity);
    if (block == nullptr) {
        Clear();
        return false;
    }
    if (m_count > 0)
        std::copy_n(m_data, m_count, block);
    FreeBlock(m_data);
    m_data = block;
    m_capacity = capacity;
    return true;
}

bool CColorTable::FreeExtra() {
    if (m_count == 0) {
        Clear();
        return true;
    }
    if (m_capacity == m_count)
        return true;
    uint32_t* block = nullptr;
    if (m_allocator == nullptr) {
        // Shrinking in place keeps a large pixel block from being copied.
        block = static_cast<uint32_t*>(
            std::realloc(m_data, static_cast<size_t>(m_count) * sizeof(uint32_t)));
        // A successful realloc has already released or reused the old block, so the pointer is
        // dropped. After a failure the old block is still owned, and Clear below frees it.
        if (block != nullptr)
            m_data = nullptr;
    } else {
        block = m_allocator->Allocate(m_count);
        if (block != nullptr) {
            std::copy_n(m_data, m_count, block);
            FreeBlock(m_data);
            m_data = nullptr;
        }
    }
    if (block == nullptr) {
        Clear();
        return false;
    }
    m_data = block;
    m_capacity = m_count;
    return true;
}

void CColorTable::Clear() {
    FreeBlock(m_data);
    m_data = nullptr;
    m_count = 0;
    m_position = 0;
    m_capacity = 0;
}

// On success the capacity equals width x height exactly, because FreeExtra trims what Reserve
// rounded up. A block that was already large enough keeps its old pixels, so a caller wanting a
// blank bitmap must fill it.
bool CColorTable::SizeForBitmap(int32_t width, int32_t height) {
    const int64_t count = int64_t{width} * height;
    if (width < 1 || height < 1 || count > kMaxItems) {
        Clear();
        m_width = m_height = 0;
        return false;
    }
    // Every item is written by the caller, so the old ones need not be carried into the block.
    if (count > m_capacity)
        m_count = 0;
    if (!Reserve(count)) {
        m_width = m_height = 0;
        return false;
    }
    SetCount(static_cast<int32_t>(count));
    if (!FreeExtra()) {
        m_width = m_height = 0;
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

void CColorTable::Fill(uint32_t value) {
    if (m_data != nullptr)
        std::fill_n(m_data, m_count, value);
}

void CColorTable::SetPosition(int32_t position) {
    m_position = std::clamp(position, 0, m_count);
}

CPixelSurface CColorTable::GetSurface() {
    // Clear leaves width and height alone, and SetColors can change the count without them. These
    // checks keep a stale size from describing more pixels than the table holds.
    if (m_data == nullptr || m_width < 1 || m_height < 1 || int64_t{m_width} * m_height > m_count)
        return {};
    return {m_data, m_width, m_height};
}

bool CColorTable::Reserve(int64_t count) {
    if (count <= m_capacity)
        return true;
    // Rounds the shortfall up to whole steps, which needs m_growStep above 0. With a step of 16,
    // capacity 10 and count 30, the 20 missing items take (20 + 15) / 16 = 2 steps, so the
    // capacity becomes 42.
    const int64_t steps = (count - m_capacity + m_growStep - 1) / m_growStep;
    const int64_t growth = steps * m_growStep;
    if (growth > kMaxItems - m_capacity) {
        // The last step may not fit in 32 bits even when the items do: take what is needed.
        if (count > kMaxItems) {
            Clear();
            return false;
        }
        return Grow(static_cast<int32_t>(count - m_capacity));
    }
    return Grow(static_cast<int32_t>(growth));
}

// Allocates nothing, so room must have been reserved first. A smaller count pulls the position
// back to the new end.
void CColorTable::SetCount(int32_t count) {
    m_count = count;
    m_position = std::min(m_position, m_count);
}

} // namespace tollaven
