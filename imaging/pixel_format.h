#pragma once
// The sample layouts in which decoders hand rows to an image sink.

#include <cstdint>

namespace tollaven {

// "Big" samples come high byte first, "Little" ones low byte first. The packed 16-bit formats
// hold three 5-bit fields; the name says which channel sits in the lowest five bits.
enum EPixelFormat : int32_t {
    kPixelIndex8 = 0, // palette index, or grey without a palette
    kPixelIndex4 = 1, // two pixels a byte, high nibble first
    kPixelIndex2 = 2, // four pixels a byte, high bits first
    kPixelIndex1 = 3, // eight pixels a byte, high bit first
    kPixelGray16Big = 4,
    kPixelGray16Little = 5,
    kPixelGrayAlpha8 = 6, // index or grey, then alpha
    kPixelGrayAlpha16Big = 7,
    kPixelGrayAlpha16Little = 8,
    kPixelRgb24 = 9,
    kPixelBgr24 = 10,
    kPixelRgba32 = 11,
    kPixelBgra32 = 12,
    kPixelRgb48Big = 13,
    kPixelBgr48Big = 14,
    kPixelRgba64Big = 15,
    kPixelBgra64Big = 16,
    kPixelRgb48Little = 17,
    kPixelBgr48Little = 18,
    kPixelRgba64Little = 19,
    kPixelBgra64Little = 20,
    kPixelPacked16RedLowLittle = 21,
    kPixelPacked16BlueLowLittle = 22,
    kPixelPacked16RedLowBig = 23,
    kPixelPacked16BlueLowBig = 24,
};

constexpr int32_t kPixelFormatCount = 25;

// The bits a pixel of the format states, -1 for an unknown format. The sinks size-check with
// it; the conversion reads 2, 4 and 4 bytes a pixel for formats 6, 7 and 8 although this says
// 8, 16 and 16.
int32_t GetBitsPerPixel(int32_t format);

} // namespace tollaven
