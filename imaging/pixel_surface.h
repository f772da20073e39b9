#pragma once
// The view of 32-bit pixels that sinks, scalers and drawing code pass around: bitmaps and colour
// tables both yield one. Row r starts at pixel r * width; rows carry no padding.

#include <cstddef>
#include <cstdint>

namespace tollaven {

struct CPixelSize {
    int32_t m_width = 0;
    int32_t m_height = 0;
};

struct CPixelSurface {
    uint32_t* m_bits = nullptr; // 0xAARRGGBB words
    int32_t m_width = 0;
    int32_t m_height = 0;

    bool IsEmpty() const { return m_bits == nullptr || m_width < 1 || m_height < 1; }
    uint32_t* Row(int32_t y) const { return m_bits + static_cast<size_t>(y) * m_width; }
};

} // namespace tollaven
