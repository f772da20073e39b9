#include "imaging/sys_color_pair.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace tollaven {
namespace {

// The classic desktop scheme, so that colours are sensible before the window layer (or without
// one) fills in its own.
constexpr std::array<uint32_t, kSysColorCount> kClassicColors = {
    0xC8D0D4, // 0 scroll bar
    0xA56E3A, // 1 desktop
    0x6A240A, // 2 active caption
    0x808080, // 3 inactive caption
    0xC8D0D4, // 4 menu
    0xFFFFFF, // 5 window
    0x000000, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0xFFFFFF, // 9 caption text
    0xC8D0D4, // 10 active border
    0xC8D0D4, // 11 inactive border
    0x808080, // 12 application workspace
    0x6A240A, // 13 highlight
    0xFFFFFF, // 14 highlighted text
    0xC8D0D4, // 15 button face
    0x808080, // 16 button shadow
    0x808080, // 17 grey text
    0x000000, // 18 button text
    0xC8D0D4, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x404040, // 21 dark shadow
    0xC8D0D4, // 22 light
    0x000000, // 23 tip text
    0xE1FFFF, // 24 tip background
    0x000000, // 25 not used
    0x800000, // 26 hot-tracked item
    0xF0CAA6, // 27 active caption gradient
    0xC0C0C0, // 28 inactive caption gradient
    0x6A240A, // 29 menu highlight
    0xC8D0D4, // 30 menu bar
};

// Written by the user-interface thread and by tests, read while painting; each entry stands
// alone, so atomics are enough.
struct CSysColorTable {
    CSysColorTable() {
        for (size_t i = 0; i < colors.size(); ++i)
            colors[i].store(kClassicColors[i], std::memory_order_relaxed);
    }
    std::array<std::atomic<uint32_t>, kSysColorCount> colors;
};

std::atomic<uint32_t>& GetEntry(int32_t index) {
    static CSysColorTable table;
    return table.colors[static_cast<size_t>(index)];
}

bool IsTableIndex(int32_t index) {
    return index >= 0 && index < kSysColorCount;
}

} // namespace

uint32_t BlendColor(uint32_t first, uint32_t second, int32_t weight) {
    const uint32_t w = static_cast<uint32_t>(std::clamp(weight, 0, 255));
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (first >> shift) & 0xFF;
        const uint32_t b = (second >> shift) & 0xFF;
        out |= (a * (255 - w) + b * w) / 255 << shift;
    }
    return out;
}

uint32_t GetSysColor(int32_t index) {
    if (!IsTableIndex(index))
        return 0;
    return GetEntry(index).load(std::memory_order_relaxed);
}

bool SetSysColor(int32_t index, uint32_t color) {
    if (!IsTableIndex(index))
        return false;
    GetEntry(index).store(color & 0x00FFFFFF, std::memory_order_relaxed);
    return true;
}

void ResetSysColors() {
    for (int32_t i = 0; i < kSysColorCount; ++i)
        SetSysColor(i, kClassicColors[static_cast<size_t>(i)]);
}

uint32_t CSysColorPair::GetBlended(int32_t weight) const {
    const uint32_t first = GetFirst();
    return weight == -1 ? first : BlendColor(first, GetSecond(), weight);
}

} // namespace tollaven
