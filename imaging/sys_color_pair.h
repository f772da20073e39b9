#pragma once
// Colours of the user-interface settings: a value is 0x00BBGGRR (red in the low byte), and a
// setting names either one of the desktop's colours by its index or an explicit colour.
//
// The desktop's colours live in a process-wide table that starts with the classic scheme; the
// window layer copies its palette into it, and tests set the entries they need. Keeping the table
// here lets the owners of colour settings work without a window system.

#include <cstdint>

namespace tollaven {

// Desktop colour indexes that the program asks for.
enum ESysColorIndex : int32_t {
    kSysColorActiveCaption = 2,
    kSysColorInactiveCaption = 3,
    kSysColorWindow = 5,
    kSysColorWindowText = 8,
    kSysColorHighlight = 13,
    kSysColorHighlightText = 14,
    kSysColorButtonFace = 15,
    kSysColorButtonShadow = 16,
    kSysColorButtonText = 18,
    kSysColorButtonHighlight = 20,
    kSysColorDarkShadow = 21,
    kSysColorLight = 22,
    kSysColorTipText = 23,
    kSysColorTipBackground = 24,
};
constexpr int32_t kSysColorCount = 31;

// Per channel (first * (255 - weight) + second * weight) / 255, truncated; the top byte of the
// result is 0 and the top bytes of the inputs are ignored. A weight outside 0..255 is clamped
// to it.
uint32_t BlendColor(uint32_t first, uint32_t second, int32_t weight);

// The table's colour of the index; 0 for an index outside 0..30.
uint32_t GetSysColor(int32_t index);
// False (and nothing changed) for an index outside 0..30. The top byte is dropped.
bool SetSysColor(int32_t index, uint32_t color);
// Every entry back to the classic scheme.
void ResetSysColors();

// One colour of a setting: a desktop colour index (-1 for none) and the explicit colour used
// when there is no index.
struct CSysColorEntry {
    int32_t m_sysIndex = -1;
    uint32_t m_color = 0;

    uint32_t Get() const { return m_sysIndex >= 0 ? GetSysColor(m_sysIndex) : m_color; }
};

// A colour setting of two entries; the owner keeps a blend weight beside it (-1 for none).
struct CSysColorPair {
    CSysColorEntry m_first;
    CSysColorEntry m_second;

    uint32_t GetFirst() const { return m_first.Get(); }
    uint32_t GetSecond() const { return m_second.Get(); }
    // The colour to paint: the first colour, mixed with the second by `weight` unless it is -1.
    uint32_t GetBlended(int32_t weight) const;
};

} // namespace tollaven
