#pragma once
// Text colours made for a light background, kept readable on a dark one: the editor's syntax
// colours (a dark blue for keywords, a dark red for numbers) were picked against white and
// all but vanish on a dark desktop's window colour.
//
// Colours are 0x00BBGGRR.

#include <cstdint>

namespace tollaven {

// The least contrast a text colour is brought to on a dark background: the ratio asked of
// body text for it to read easily.
constexpr double kMinTextContrast = 4.5;

// The contrast ratio of two colours from their relative luminance, 1 (the same) to 21 (black
// and white).
double GetContrastRatio(uint32_t first, uint32_t second);
// Whether text reads better in white than in black on the colour.
bool IsDarkBackground(uint32_t background);
// The colour as text on the background: itself on a light background or where it stands out
// by kMinTextContrast already; otherwise its light variant, the colour mixed with the least
// white that reaches that contrast, so that its hue stays recognisable.
uint32_t GetReadableTextColor(uint32_t color, uint32_t background);

} // namespace tollaven
