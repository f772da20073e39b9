#include "viewers/editor/readable_color.h"

#include <algorithm>
#include <cmath>

namespace tollaven {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0;
// The steps toward white: fine enough that the colour is not lighter than it needs to be.
constexpr int32_t kMixSteps = 64;

double LinearChannel(uint32_t color, int shift) {
    const double value = ((color >> shift) & 0xFF) / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double GetLuminance(uint32_t color) {
    return 0.2126 * LinearChannel(color, 0) + 0.7152 * LinearChannel(color, 8) +
           0.0722 * LinearChannel(color, 16);
}

uint32_t MixTowardWhite(uint32_t color, int32_t step) {
    uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t channel = (color >> shift) & 0xFF;
        mixed |=
            (channel + ((255 - channel) * static_cast<uint32_t>(step) + kMixSteps / 2) / kMixSteps)
            << shift;
    }
    return mixed;
}

} // namespace

double GetContrastRatio(uint32_t first, uint32_t second) {
    const double a = GetLuminance(first), b = GetLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool IsDarkBackground(uint32_t background) {
    return GetContrastRatio(background, kWhite) > GetContrastRatio(background, kBlack);
}

uint32_t GetReadableTextColor(uint32_t color, uint32_t background) {
    color &= kWhite;
    if (!IsDarkBackground(background) || GetContrastRatio(color, background) >= kMinTextContrast)
        return color;
    // White itself stands out by more than the ratio on any dark background, so the search
    // ends there at the latest.
    for (int32_t step = 1; step < kMixSteps; ++step) {
        const uint32_t mixed = MixTowardWhite(color, step);
        if (GetContrastRatio(mixed, background) >= kMinTextContrast)
            return mixed;
    }
    return kWhite;
}

} // namespace tollaven
