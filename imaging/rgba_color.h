#pragma once
// One 32-bit pixel as the bitmaps, sinks and scalers hold it, and the 64-bit colour that carries
// an image's transparent key.
//
// A pixel word is 0xAARRGGBB (the order the window side's image type calls its native 32-bit
// colour); in memory on a little-endian machine that is the bytes blue, green, red, alpha, so a
// row of words is a row of CRgbaColor. The other colour layout of the program, the 0x00BBGGRR
// word of the user-interface colour settings, meets this one only through ToColorRef and
// FromColorRef.

#include <bit>
#include <cstdint>

namespace tollaven {

static_assert(std::endian::native == std::endian::little,
              "pixel words are read as blue, green, red, alpha bytes");

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

struct CRgbaColor {
    uint8_t m_blue = 0;
    uint8_t m_green = 0;
    uint8_t m_red = 0;
    uint8_t m_alpha = 0; // 255 opaque, 0 fully transparent

    CRgbaColor& Set(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
        m_blue = blue;
        m_green = green;
        m_red = red;
        m_alpha = alpha;
        return *this;
    }
    CRgbaColor& SetOpaque(uint8_t red, uint8_t green, uint8_t blue) {
        return Set(red, green, blue, 255);
    }
    void Clear() { Set(0, 0, 0, 0); }

    // Blue, green and red times the factor, each truncated toward zero (and held to 0..255);
    // the alpha stays. Gradients mix their two ends with it and Add.
    CRgbaColor& Scale(double factor) {
        m_blue = ScaleChannel(m_blue, factor);
        m_green = ScaleChannel(m_green, factor);
        m_red = ScaleChannel(m_red, factor);
        return *this;
    }
    // Adds the other colour's blue, green and red, each wrapping as a byte; the alpha stays.
    CRgbaColor& Add(CRgbaColor other) {
        m_blue = static_cast<uint8_t>(m_blue + other.m_blue);
        m_green = static_cast<uint8_t>(m_green + other.m_green);
        m_red = static_cast<uint8_t>(m_red + other.m_red);
        return *this;
    }

    constexpr uint32_t ToPixel() const {
        return uint32_t{m_alpha} << 24 | uint32_t{m_red} << 16 | uint32_t{m_green} << 8 | m_blue;
    }
    static constexpr CRgbaColor FromPixel(uint32_t pixel) {
        return CRgbaColor{static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8),
                          static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 24)};
    }

private:
    static uint8_t ScaleChannel(uint8_t channel, double factor) {
        const double scaled = channel * factor;
        // The comparisons also send a NaN factor to 0.
        if (!(scaled > 0.0))
            return 0;
        return scaled >= 255.0 ? 255 : static_cast<uint8_t>(scaled);
    }
};
static_assert(sizeof(CRgbaColor) == 4);

// 0x00BBGGRR; the alpha is dropped.
constexpr uint32_t ToColorRef(CRgbaColor color) {
    return uint32_t{color.m_blue} << 16 | uint32_t{color.m_green} << 8 | color.m_red;
}
// An opaque colour from 0x00BBGGRR; the top byte is ignored.
constexpr CRgbaColor FromColorRef(uint32_t colorRef) {
    return CRgbaColor{static_cast<uint8_t>(colorRef >> 16), static_cast<uint8_t>(colorRef >> 8),
                      static_cast<uint8_t>(colorRef), 255};
}

// Composites `color` over `target` by the colour's own alpha a: 0 keeps the target, 255 gives
// the colour, otherwise each channel becomes (colour * a + target * (255 - a)) / 255 and the
// result is opaque. Decoded pixels, palette entries and scaled pixels all land this way.
constexpr uint32_t BlendColorAlpha(uint32_t target, uint32_t color) {
    const uint32_t alpha = color >> 24;
    if (alpha == 0)
        return target;
    if (alpha == 255)
        return color;
    // Blue and red, then green, side by side in 16-bit lanes: each mix stays below 255 * 256,
    // and (x + 1 + (x >> 8)) >> 8 is x / 255 exactly there.
    const uint32_t rest = 255 - alpha;
    const auto mix = [alpha, rest](uint32_t colorLanes, uint32_t targetLanes) {
        const uint32_t x = colorLanes * alpha + targetLanes * rest;
        return ((x + 0x00010001u + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    };
    return kOpaqueBlack | mix(color & 0x00FF00FFu, target & 0x00FF00FFu) |
           mix((color >> 8) & 0xFFu, (target >> 8) & 0xFFu) << 8;
}

// Four 16-bit channels and a flag. As an image's transparent key: with the flag 1, channel 0
// is the sample value (palette index or grey level) that is not drawn.
struct CColor64 {
    uint16_t m_channels[4] = {0, 0, 0, 0};
    uint32_t m_flag = 0;

    void Clear() { *this = CColor64{}; }
};
static_assert(sizeof(CColor64) == 12);

} // namespace tollaven
