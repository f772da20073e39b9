/*
 * Checks the small value helpers that need no image or stream: colours to and from pixel words,
 * blending, scaling and adding, the bits of each pixel format, and the image type a path's
 * extension stands for. The tests are independent and mostly compare tables of literal inputs and
 * results; blending is also swept against its formula. Pixel words hold alpha in the high byte,
 * then red, green and blue.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "imaging/image_decoder.h"
#include "imaging/pixel_format.h"
#include "imaging/rgba_color.h"

namespace tollaven {
namespace {

TEST(RgbaColor, IsOnePixelWordInBlueGreenRedAlphaOrder) {
    CRgbaColor color;
    color.Set(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(color.ToPixel(), 0x44112233u);
    uint32_t word = 0;
    // Reads the object's own bytes, which ToPixel alone would not prove: on a little-endian
    // machine they must lie as 0x33, 0x22, 0x11, 0x44.
    std::memcpy(&word, &color, 4);
    EXPECT_EQ(word, 0x44112233u);
    EXPECT_EQ(color.SetOpaque(1, 2, 3).ToPixel(), 0xFF010203u);
    // Clearing takes the alpha to 0 as well, so the result is transparent and not opaque black.
    color.Clear();
    EXPECT_EQ(color.ToPixel(), 0u);
    EXPECT_EQ(CRgbaColor::FromPixel(0x80FF4020).m_green, 0x40);

    // The settings' colour word keeps red in its low byte.
    CRgbaColor orange;
    orange.SetOpaque(0xFF, 0x80, 0x00);
    EXPECT_EQ(ToColorRef(orange), 0x000080FFu);
    // The colour word has 0 in its high byte, yet the colour comes back with alpha 255.
    EXPECT_EQ(FromColorRef(0x000080FF).ToPixel(), 0xFFFF8000u);
}

TEST(RgbaColor, BlendColorAlphaMixesByTheColoursAlpha) {
    struct CCase {
        uint32_t m_target, m_color, m_expected;
    };
    // For 0x80FF0064 over white, blue is (100 * 128 + 255 * 127) / 255 = 177, or 0xB1, with the
    // fraction dropped.
    const CCase cases[] = {
        {0xFFFFFFFF, 0x00123456, 0xFFFFFFFF}, // alpha 0 keeps the target
        {0x00FFFFFF, 0xFF123456, 0xFF123456}, // 255 replaces it
        // 128 over white: (c * 128 + 255 * 127) / 255 each, alpha 255.
        {0xFFFFFFFF, 0x80000000, 0xFF7F7F7F},
        {0xFFFFFFFF, 0x80FF0064, 0xFFFF7FB1},
        {0x00000000, 0x01FFFFFF, 0xFF010101},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(BlendColorAlpha(c.m_target, c.m_color), c.m_expected) << std::hex << c.m_color;

    // Every channel value over every target value at every alpha, against the plain formula;
    // each channel of a case carries a different pair so that lanes cannot leak into another.
    for (uint32_t alpha = 1; alpha < 255; ++alpha)
        for (uint32_t color = 0; color < 256; ++color)
            for (uint32_t target = 0; target < 256; ++target) {
                const uint32_t mixed = (color * alpha + target * (255 - alpha)) / 255;
                // Green carries the complement of the colour, so it differs from its neighbours
                // and a carry between channels would show.
                const uint32_t other = ((255 - color) * alpha + target * (255 - alpha)) / 255;
                const uint32_t result =
                    BlendColorAlpha(target << 16 | target << 8 | target,
                                    alpha << 24 | color << 16 | (255 - color) << 8 | color);
                // The target's alpha byte was 0, but the blend must come out opaque. ASSERT ends
                // the sweep of some 16 million cases at the first mismatch.
                ASSERT_EQ(result, 0xFF000000u | mixed << 16 | other << 8 | mixed)
                    << alpha << " " << color << " " << target;
            }
}

TEST(RgbaColor, ScaleTruncatesAndAddWrapsEachChannelAndBothKeepTheAlpha) {
    struct SCase {
        const char* name;
        uint32_t color;
        double factor;
        uint32_t added;
        uint32_t expected;
    };
    // Halving 0xC9 gives 100.5, kept as 0x64. Adding 0x20 to 0xF0 leaves 0x10 with no carry into
    // the next channel. The alpha of the added colour is ignored: 0x10 stays 0x10 beside 0x20.
    const SCase cases[] = {
        {"halves truncate", 0x80C8C9FF, 0.5, 0x00000000, 0x8064647F},
        {"zero and one", 0x10FFFFFF, 0.0, 0x20123456, 0x10123456},
        {"add wraps per byte", 0x7FF0F0F0, 1.0, 0xFF202020, 0x7F101010},
        {"factors past the ends are held to a byte", 0x01808080, 3.0, 0, 0x01FFFFFF},
        {"a negative factor gives black", 0x01808080, -1.0, 0, 0x01000000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRgbaColor color = CRgbaColor::FromPixel(c.color);
        // Scale runs first, so the sum is not scaled: factor 0 plus 0x123456 gives 0x123456.
        EXPECT_EQ(color.Scale(c.factor).Add(CRgbaColor::FromPixel(c.added)).ToPixel(), c.expected);
    }
}

TEST(PixelFormat, GetBitsPerPixelKnowsTheTwentyFiveFormats) {
    // Formats run from 0 to 24; -1 and 25 lie just outside and answer -1. Numbers absent from the
    // table are not checked.
    const std::pair<int32_t, int32_t> cases[] = {
        {-1, -1}, {0, 8},   {1, 4},   {2, 2},   {3, 1},   {4, 16},  {6, 8},   {7, 16},  {9, 24},
        {12, 32}, {13, 48}, {16, 64}, {18, 48}, {20, 64}, {21, 16}, {24, 16}, {25, -1},
    };
    for (const auto& [format, bits] : cases)
        EXPECT_EQ(GetBitsPerPixel(format), bits) << format;
}

TEST(ImageType, GetImageTypeByExtReadsTheLastExtension) {
    // Letter case is ignored and only the last extension counts. A bare "png", a dot in a
    // directory name and the incomplete "jp" all give unknown; both slash kinds may appear in the
    // path.
    const std::pair<std::string_view, EImageType> cases[] = {
        {"a.bmp", kImageBmp},         {"a.ICO", kImageIcon},  {"a.cur", kImageIcon},
        {"a.ani", kImageIcon},        {"a.jpg", kImageJpeg},  {"a.JPE", kImageJpeg},
        {"a.jpeg", kImageJpeg},       {"a.gif", kImageGif},   {"dir/a.png", kImagePng},
        {"a.pcx", kImagePcx},         {"a.tif", kImageTiff},  {"a.tiff", kImageTiff},
        {"a.png.txt", kImageUnknown}, {"png", kImageUnknown}, {"dir.png/a", kImageUnknown},
        {"dir\\a.Gif", kImageGif},    {"", kImageUnknown},    {"a.jp", kImageUnknown},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(GetImageTypeByExt(path), type) << path;
}

} // namespace
} // namespace tollaven
