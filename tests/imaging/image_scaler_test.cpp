/*
 * Checks the scaling code against results worked out by hand or by a slower reference sum: first
 * the integer arithmetic that fits a canvas into a box, then blitting, reducing and enlarging. The
 * tests build CBitmap pictures, hand them over as surfaces and compare the target's 0xAARRGGBB
 * words. MakeOutput sizes a target from GetOutputRect, so it has to be given the same scaler and
 * geometry as the Scale call that follows. BoxMean and MakeNoise supply the reference for the
 * large averages. Targets start from a known fill because blitting and reducing blend onto what is
 * already there, and an untouched pixel has to be recognisable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "imaging/alpha_blit.h"
#include "imaging/image_scaler.h"
#include "imaging/resample.h"
#include "imaging/rgba_color.h"

namespace tollaven {
namespace {

// Pixels in a vector of exactly width x height, so that any read past it shows under ASan.
struct CBitmap {
    // The width is widened to size_t before the multiplication, so the product is not formed in 32
    // bits. Neither side may be negative, since -1 would convert to a huge element count.
    CBitmap(int32_t width, int32_t height, uint32_t fill = 0)
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, fill) {}

    // The surface borrows m_pixels, so it must not outlive the bitmap or a change of the vector's
    // size. Tests that assign new pixels keep the count at width x height and call Surface()
    // afresh for the next operation.
    CPixelSurface Surface() { return {m_pixels.data(), m_width, m_height}; }
    // There is no bounds check, and a column past the width lands in the next row: with a width of
    // 3, At(3, 0) and At(0, 1) are the same element, which ASan cannot notice.
    uint32_t& At(int32_t x, int32_t y) { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

    int32_t m_width;
    int32_t m_height;
    // Rows follow each other from y = 0 without padding. A pixel has alpha in its top byte, then
    // red, green and blue.
    std::vector<uint32_t> m_pixels;
};

// A frame at the origin that names no canvas. The zero canvas sides leave the canvas to be derived
// from the frame, so Still(1000, 500) is fitted as something 1000 wide.
CFrameGeometry Still(int32_t width, int32_t height) {
    return {width, height, 0, 0, 0, 0};
}

// Sizes the target by the canvas of the scaled geometry, not by the frame alone, so that a frame's
// offset has room too. For a Still geometry the two are the same.
CBitmap MakeOutput(CImageScaler& scaler, const CFrameGeometry& geometry, uint32_t fill = 0) {
    CFrameGeometry output;
    scaler.GetOutputRect(output, geometry);
    return CBitmap(GetCanvasWidth(output), GetCanvasHeight(output), fill);
}

TEST(FitSizeKeepingAspect, FitsTheCanvasInWholeNumbers) {
    struct CCase {
        const char* m_name;
        CFrameGeometry m_geometry;
        int32_t m_maxWidth, m_maxHeight;
        int32_t m_numerator, m_denominator;
        CFrameGeometry m_expected;
    };
    // One box side over the matching canvas side scales all six fields, and each result is
    // truncated: 300 x 200 gives 100/300, and 200 * 100 / 300 = 66. Without canvas sides, offset
    // plus size counts, so a width of 200 at -50 makes a canvas of 150, and the top of -10 becomes
    // -6. The clipped case divides by 20000 instead of the true sum 2,000,000,100, so its offset
    // becomes 2,000,000,000 * 100 / 20000 = 10,000,000.
    const CCase cases[] = {
        {"wide", Still(1000, 500), 100, 100, 100, 1000, Still(100, 50)},
        {"tall", Still(500, 1000), 100, 100, 100, 1000, Still(50, 100)},
        {"fits already", Still(50, 50), 100, 100, 1, 1, Still(50, 50)},
        {"only too tall", Still(80, 400), 100, 100, 100, 400, Still(20, 100)},
        {"both too big, width decides", Still(300, 200), 100, 100, 100, 300, Still(100, 66)},
        {"both too big, height decides", Still(200, 300), 100, 100, 100, 300, Still(66, 100)},
        {"a 20000 x 1 canvas", Still(20000, 1), 100, 100, 100, 20000, Still(100, 0)},
        {"a frame on its screen",
         {100, 50, 100, 20, 400, 200},
         100,
         100,
         100,
         400,
         {25, 12, 25, 5, 100, 50}},
        {"negative offsets truncate toward zero",
         {200, 100, -50, -10, 0, 0},
         100,
         100,
         100,
         150,
         {133, 66, -33, -6, 0, 0}},
        {"a canvas past 20000 is clipped",
         {100, 100, 2'000'000'000, 0, 0, 0},
         100,
         100,
         100,
         20000,
         {0, 0, 10'000'000, 0, 0, 0}},
        {"a negative box fits nothing", Still(10, 10), -5, -5, 0, 10, Still(0, 0)},
        {"a canvas below -2^31 is no canvas",
         {-2'000'000'000, 500, -2'000'000'000, 0, 0, 0},
         100,
         1000,
         1,
         1,
         {-2'000'000'000, 500, -2'000'000'000, 0, 0, 0}},
    };
    for (const CCase& c : cases) {
        CFrameGeometry output;
        // -7 is a value no case expects, so a ratio left unwritten shows up, also where the
        // picture already fits and 1/1 must be stored.
        int32_t numerator = -7, denominator = -7;
        FitSizeKeepingAspect(output, numerator, denominator, c.m_maxWidth, c.m_maxHeight,
                             c.m_geometry);
        EXPECT_EQ(numerator, c.m_numerator) << c.m_name;
        EXPECT_EQ(denominator, c.m_denominator) << c.m_name;
        const CFrameGeometry& e = c.m_expected;
        EXPECT_EQ(output.m_width, e.m_width) << c.m_name;
        EXPECT_EQ(output.m_height, e.m_height) << c.m_name;
        EXPECT_EQ(output.m_left, e.m_left) << c.m_name;
        EXPECT_EQ(output.m_top, e.m_top) << c.m_name;
        EXPECT_EQ(output.m_canvasWidth, e.m_canvasWidth) << c.m_name;
        EXPECT_EQ(output.m_canvasHeight, e.m_canvasHeight) << c.m_name;
    }
}

// The source is 3 x 2 opaque pixels 'a' 'b' 'c' over 'd' 'e' 'f'; the destination 4 x 3 of
// '.'. Each case draws the grid the destination shows afterwards.
TEST(AlphaBlit, ClipsToBothSurfacesKeepingPixelsInPlace) {
    struct CCase {
        const char* m_name;
        // The rectangle's corner in the destination, its corner in the source, then its size, in
        // the order AlphaBlit takes them.
        int32_t m_dx, m_dy, m_sx, m_sy, m_width, m_height;
        const char* m_expected;
    };
    // Clipping one side must move the other by the same amount. With m_dx = -1 column 'a' falls
    // off and 'b' lands in column 0; with m_sx = -1 there is no source for column 0, so it keeps
    // its '.' and 'a' stays in column 1. The two far cases use the ends of int32_t, where adding
    // the width to the maximum would overflow 32 bits.
    const CCase cases[] = {
        {"whole source at the origin", 0, 0, 0, 0, 3, 2, "abc.|def.|...."},
        {"cut at the right and bottom", 2, 2, 0, 0, 3, 2, "....|....|..ab"},
        {"left of the destination", -1, 0, 0, 0, 3, 2, "bc..|ef..|...."},
        {"above the destination", 0, -1, 0, 0, 3, 2, "def.|....|...."},
        {"from inside the source", 0, 0, 1, 1, 3, 3, "ef..|....|...."},
        {"left of the source", 0, 0, -1, 0, 3, 2, ".ab.|.de.|...."},
        {"wider than either", 1, 0, 0, 0, 100, 100, ".abc|.def|...."},
        {"empty rectangle", 0, 0, 0, 0, 0, 2, "....|....|...."},
        {"negative size", 0, 0, 0, 0, -3, 2, "....|....|...."},
        {"far away", std::numeric_limits<int32_t>::max(), 0, 0, 0, 3, 2, "....|....|...."},
        {"far left", std::numeric_limits<int32_t>::min(), 0, 0, 0, 3, 2, "....|....|...."},
    };
    CBitmap source(3, 2);
    // The letter sits in the blue byte of an opaque pixel, so blending stores it unchanged and the
    // low byte can be read back as a character below.
    for (int32_t i = 0; i < 6; ++i)
        source.m_pixels[static_cast<size_t>(i)] = kOpaqueBlack | static_cast<uint32_t>('a' + i);
    for (const CCase& c : cases) {
        CBitmap target(4, 3, kOpaqueBlack | '.');
        AlphaBlit(target.Surface(), source.Surface(), c.m_dx, c.m_dy, c.m_sx, c.m_sy, c.m_width,
                  c.m_height);
        std::string grid;
        for (int32_t y = 0; y < 3; ++y) {
            if (y > 0)
                grid += '|';
            for (int32_t x = 0; x < 4; ++x)
                grid += static_cast<char>(target.At(x, y) & 0xFF);
        }
        EXPECT_EQ(grid, c.m_expected) << c.m_name;
    }
}

TEST(AlphaBlit, CompositesByTheSourceAlpha) {
    CBitmap source(3, 1);
    // Alpha 0x80, 0 and 0x7F: just above half, fully transparent and just below half.
    source.m_pixels = {0x80FF0064, 0x00123456, 0x7F102030};
    CBitmap target(3, 1, 0xFFFFFFFF);
    AlphaBlit(target.Surface(), source.Surface(), 0, 0, 0, 0, 3, 1);
    // Blue is 0x64 = 100, so (100 * 128 + 255 * 127) / 255 = 45185 / 255 = 177, which is 0xB1.
    // Green starts at 0 and ends at 127, or 0x7F.
    EXPECT_EQ(target.At(0, 0), 0xFFFF7FB1u); // (c * 128 + 255 * 127) / 255
    EXPECT_EQ(target.At(1, 0), 0xFFFFFFFFu); // alpha 0 leaves it
    EXPECT_EQ(target.At(2, 0), BlendColorAlpha(0xFFFFFFFF, 0x7F102030));
}

TEST(AlphaBlit, CoversA20000PixelRow) {
    CBitmap source(20000, 1, 0xFF010203);
    CBitmap target(20000, 1);
    // Starting at -5 drops the first five source pixels, so the last one, 19999, lands in column
    // 19994 and column 19995 keeps its 0.
    AlphaBlit(target.Surface(), source.Surface(), -5, 0, 0, 0, 20000, 1);
    EXPECT_EQ(target.At(19994, 0), 0xFF010203u);
    EXPECT_EQ(target.At(19995, 0), 0u);
}

TEST(ZoomScaler, TakesItsFactorOrFallsBackToOne) {
    struct CCase {
        const char* m_name;
        CZoomScaler m_scaler;
        double m_factor;
        bool m_enlarges;
    };
    // A factor that is not a finite number above 0 becomes 1.0, and so does a ratio with a zero or
    // negative part. A factor of exactly 1.0 does not count as enlarging.
    const CCase cases[] = {
        {"half", CZoomScaler(0.5, 0), 0.5, false},
        {"zero", CZoomScaler(0.0, 0), 1.0, false},
        {"negative", CZoomScaler(-2.0, 0), 1.0, false},
        {"not a number", CZoomScaler(std::nan(""), 0), 1.0, false},
        {"infinite", CZoomScaler(HUGE_VAL, 0), 1.0, false},
        {"three halves", CZoomScaler(3, 2, 0), 1.5, true},
        {"numerator 0", CZoomScaler(0, 5, 0), 1.0, false},
        {"denominator 0", CZoomScaler(1, 0, 0), 1.0, false},
        {"negative numerator", CZoomScaler(-1, 2, 0), 1.0, false},
    };
    for (const CCase& c : cases) {
        // Exact comparison works here because 0.5, 1.0 and 1.5 have exact binary forms.
        EXPECT_EQ(c.m_scaler.GetFactor(), c.m_factor) << c.m_name;
        EXPECT_EQ(c.m_scaler.IsEnlarging(), c.m_enlarges) << c.m_name;
    }

    CZoomScaler half(0.5, 0);
    CFrameGeometry output;
    // The fields are truncated toward zero: 101 becomes 50, 51 becomes 25, and -3 becomes -1
    // rather than -2.
    half.GetOutputRect(output, {101, 51, 3, -3, 0, 7});
    EXPECT_EQ(output.m_width, 50);
    EXPECT_EQ(output.m_height, 25);
    EXPECT_EQ(output.m_left, 1);
    EXPECT_EQ(output.m_top, -1);
    EXPECT_EQ(output.m_canvasHeight, 3);
    CZoomScaler huge(1e10, 0);
    // 1000 * 1e10 does not fit in 32 bits. The result has to stop at the limits of int32_t, since
    // converting such a double directly is undefined behaviour.
    huge.GetOutputRect(output, {1000, -1000, 0, 0, 0, 0});
    EXPECT_EQ(output.m_width, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(output.m_height, std::numeric_limits<int32_t>::min());
}

TEST(ZoomScaler, AZoomOfOneCopies) {
    CBitmap source(2, 2);
    source.m_pixels = {0xFF000001, 0x80000002, 0xFF000003, 0x00000004};
    // The numerator of 0 makes the factor fall back to 1, which takes the copying path.
    CZoomScaler scaler(0, 5, 0);
    CBitmap target(2, 2);
    EXPECT_TRUE(scaler.Scale(source.Surface(), target.Surface(), Still(2, 2)));
    // Even the copy blends onto the target. Over zeros the opaque pixels arrive as they are, the
    // half-transparent one is mixed, and 0x00000004 has alpha 0, so its blue is not stored.
    EXPECT_EQ(target.m_pixels,
              (std::vector<uint32_t>{0xFF000001, BlendColorAlpha(0, 0x80000002), 0xFF000003, 0}));
}

TEST(ReduceByAveraging, ASolidColourStaysSolidAndFillsTheOutputRect) {
    const uint32_t color = 0xFF336699;
    CBitmap source(37, 23, color);
    // At 0.01 the 37 x 23 picture comes out as 0 x 0. Scale must still report success, and the 2 x
    // 2 target must stay untouched.
    for (double factor : {0.5, 0.3, 0.77, 0.01}) {
        for (int32_t quality : {-1, 0, 1, 3}) {
            CZoomScaler scaler(factor, quality);
            CFrameGeometry output;
            scaler.GetOutputRect(output, Still(37, 23));
            // Two spare columns and rows show that nothing is drawn outside the output rect.
            CBitmap target(output.m_width + 2, output.m_height + 2);
            ASSERT_TRUE(scaler.Scale(source.Surface(), target.Surface(), Still(37, 23)));
            for (int32_t y = 0; y < target.m_height; ++y)
                for (int32_t x = 0; x < target.m_width; ++x) {
                    const bool inside = x < output.m_width && y < output.m_height;
                    ASSERT_EQ(target.At(x, y), inside ? color : 0u)
                        << factor << " q" << quality << " at " << x << "," << y;
                }
        }
    }
}

TEST(ReduceByAveraging, ATwoByTwoBoxAveragesExactly) {
    CBitmap source(2, 2);
    source.m_pixels = {0xFF0A1400, 0xFF0B15FF, 0xFF0C1680, 0xFF0D1703};
    CBitmap target(1, 1);
    ASSERT_TRUE(ReduceByAveraging(source.Surface(), target.Surface(), 0.5, 0, 0, 0, Still(2, 2)));
    // Blue (0 + 255 + 128 + 3) / 4 = 96, green 86 / 4 = 21 (truncated), red 46 / 4 = 11.
    EXPECT_EQ(target.At(0, 0), 0xFF0B1560u);

    // Half-transparent samples average their alpha too, then land by it.
    source.m_pixels = {0x80FFFFFF, 0x80FFFFFF, 0x00000000, 0x00000000};
    // Two of four samples are 0x80FFFFFF and two are 0, so alpha is 256 / 4 = 0x40 and each colour
    // 510 / 4 = 127 = 0x7F. The colours are averaged without weighting them by alpha.
    CBitmap white(1, 1, 0xFFFFFFFF);
    ASSERT_TRUE(ReduceByAveraging(source.Surface(), white.Surface(), 0.5, 0, 0, 0, Still(2, 2)));
    EXPECT_EQ(white.At(0, 0), BlendColorAlpha(0xFFFFFFFF, 0x407F7F7F));
}

TEST(ReduceByAveraging, RefusesFactorsOutsideZeroToOneAndLeavesTransparentSourcesAlone) {
    CBitmap source(4, 4, 0x00FFFFFF);
    CBitmap target(2, 2, 0xFF123456);
    // Not-a-number compares false with everything, so a range check written as a pair of
    // rejections would let it through.
    for (double factor : {1.0, 0.0, -0.5, 1.5, std::nan("")})
        EXPECT_FALSE(
            ReduceByAveraging(source.Surface(), target.Surface(), factor, 0, 0, 0, Still(4, 4)))
            << factor;
    EXPECT_TRUE(ReduceByAveraging(source.Surface(), target.Surface(), 0.5, 0, 0, 0, Still(4, 4)));
    EXPECT_EQ(target.m_pixels, std::vector<uint32_t>(4, 0xFF123456));
}

TEST(ReduceByAveraging, AFrameOffsetLeavesTheColumnsAndRowsBeforeItUndrawn) {
    CBitmap source(4, 4, 0xFF202020);
    CBitmap target(4, 3);
    // A 4 x 4 frame at (4, 2) on an 8 x 6 screen, halved.
    ASSERT_TRUE(
        ReduceByAveraging(source.Surface(), target.Surface(), 0.5, 0, 0, 0, {4, 4, 4, 2, 8, 6}));
    // Halving moves the frame's corner from (4, 2) to (2, 1), so the 2 x 2 result fills columns 2
    // and 3 of rows 1 and 2.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(target.At(x, y), x >= 2 && y >= 1 ? 0xFF202020u : 0u) << x << "," << y;
}

TEST(ReduceByAveraging, AutomaticQualityOnNineMillionPixelsAveragesFourByFour) {
    // Every box starts with 4 x 4 samples of their own, set in a grey of 200: an average over
    // more than the 4 x 4 would pull the result toward 200.
    constexpr int32_t kSide = 3000;
    constexpr double kFactor = 0.01;
    CBitmap source(kSide, kSide, 0xFFC8C8C8);
    int32_t sum = 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // The levels run from 0 to 150 in steps of 10 and sum to 1200, so the mean of the 16
            // samples is 75.
            const uint32_t level = static_cast<uint32_t>(10 * (x + 4 * y));
            source.At(x, y) = kOpaqueBlack | level * 0x010101u;
            sum += static_cast<int32_t>(level);
        }
    CZoomScaler scaler(kFactor, -1);
    CBitmap target = MakeOutput(scaler, Still(kSide, kSide));
    ASSERT_EQ(target.m_width, 30);
    ASSERT_TRUE(scaler.Scale(source.Surface(), target.Surface(), Still(kSide, kSide)));
    EXPECT_EQ(target.At(0, 0) & 0xFF, static_cast<uint32_t>(sum / 16));
    // This pixel's samples lie away from the patch in the corner, so it shows the plain grey of
    // 200.
    EXPECT_EQ(target.At(1, 1), 0xFFC8C8C8u);

    // The same picture with quality 0 averages its whole first box.
    CZoomScaler full(kFactor, 0);
    CBitmap whole = MakeOutput(full, Still(kSide, kSide));
    ASSERT_TRUE(full.Scale(source.Surface(), whole.Surface(), Still(kSide, kSide)));
    EXPECT_GT(whole.At(0, 0) & 0xFF, static_cast<uint32_t>(sum / 16));
}

// The truncated mean of each channel over a box of `source`, blue first.
uint32_t BoxMean(CBitmap& source, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // All four bounds are inclusive, and the box must hold at least one pixel and lie within the
    // bitmap, because the count is a divisor and At does not check. Channel 3 is alpha, averaged
    // like the colours.
    uint64_t sums[4] = {};
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
            for (int32_t channel = 0; channel < 4; ++channel)
                sums[channel] += (source.At(x, y) >> (8 * channel)) & 0xFF;
    const uint64_t count = uint64_t(right - left + 1) * uint64_t(bottom - top + 1);
    uint32_t pixel = 0;
    for (int32_t channel = 0; channel < 4; ++channel)
        pixel |= static_cast<uint32_t>(sums[channel] / count) << (8 * channel);
    return pixel;
}

CBitmap MakeNoise(int32_t width, int32_t height) {
    CBitmap noise(width, height);
    // The fixed start gives the same noise in each run, so a failure can be repeated. It must not
    // be 0, because shifts and exclusive-ors of 0 stay 0.
    uint32_t state = 2463534242u;
    for (uint32_t& pixel : noise.m_pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixel = state;
    }
    return noise;
}

TEST(ReduceByAveraging, LargePicturesAverageEveryBoxExactly) {
    // A quarter takes aligned 4 x 4 boxes. The picture is large enough to be split over
    // threads, and its noise, alpha included, shows any box summed twice, missed or mixed up.
    {
        CBitmap source = MakeNoise(1202, 1101);
        CBitmap target(300, 275, 0xFF102030);
        // The averages are partly transparent and blend with the fill, so the expected value needs
        // the pixel as it was before the call.
        const CBitmap before = target;
        ASSERT_TRUE(ReduceByAveraging(source.Surface(), target.Surface(), 0.25, 0, 0, 0,
                                      Still(1202, 1101)));
        for (int32_t j = 0; j < 275; ++j) {
            for (int32_t i = 0; i < 300; ++i) {
                const uint32_t under = before.m_pixels[static_cast<size_t>(j) * 300 + i];
                // Output pixel (i, j) covers the four columns from 4 * i and the four rows from 4
                // * j. The last box ends at column 1199 and row 1099, so the two columns and one
                // row left over contribute nothing.
                const uint32_t mean = BoxMean(source, 4 * i, 4 * j, 4 * i + 3, 4 * j + 3);
                ASSERT_EQ(target.At(i, j), BlendColorAlpha(under, mean)) << i << "," << j;
            }
        }
    }
    // At 1/512 the first box runs from 0 to one past 256 in both directions: 258 x 258 samples,
    // more than one pass of 16-bit lane sums holds for white.
    for (const bool white : {true, false}) {
        // 257 white samples sum to 65535, the most 16 bits can hold; the 258th brings the sum to
        // 65790 and would wrap. White therefore tests the overflow and noise the mixing of
        // channels. 600 / 512 truncates to 1, hence the 1 x 1 target.
        CBitmap source = white ? CBitmap(600, 600, 0xFFFFFFFF) : MakeNoise(600, 600);
        CBitmap target(1, 1);
        ASSERT_TRUE(ReduceByAveraging(source.Surface(), target.Surface(), 1.0 / 512, 0, 0, 0,
                                      Still(600, 600)));
        EXPECT_EQ(target.At(0, 0), BlendColorAlpha(0, BoxMean(source, 0, 0, 257, 257)));
        if (white) {
            EXPECT_EQ(target.At(0, 0), 0xFFFFFFFFu);
        }
    }
}

TEST(EnlargeBilinear, MixesNeighboursAndReadsNothingPastTheSource) {
    CBitmap line(2, 1);
    line.m_pixels = {0xFF000000, 0xFFC8C8C8};
    CBitmap wide(4, 1);
    ASSERT_TRUE(EnlargeBilinear(line.Surface(), wide.Surface(), 2.0));
    // 0x32 is 50, a quarter of the way from 0 to 0xC8 = 200. The last two pixels repeat the last
    // source pixel, as there is no neighbour to its right.
    EXPECT_EQ(wide.m_pixels,
              (std::vector<uint32_t>{0xFF000000, 0xFF323232, 0xFFC8C8C8, 0xFFC8C8C8}));

    // A destination much larger than source x factor repeats the last column and row.
    CBitmap source(3, 2);
    source.m_pixels = {0x00000001, 0x00000002, 0x00000003, 0x00000004, 0x00000005, 0x00000006};
    CBitmap target(40, 40);
    ASSERT_TRUE(EnlargeBilinear(source.Surface(), target.Surface(), 1.5));
    // The source pixels have alpha 0, yet the result is opaque: enlarging stores its pixels with
    // alpha 255 instead of blending them.
    EXPECT_EQ(target.At(39, 39), 0xFF000006u);
    EXPECT_EQ(target.At(0, 0), 0xFF000001u);

    EXPECT_FALSE(EnlargeBilinear(source.Surface(), target.Surface(), 1.0));
    CZoomScaler zoom(3.0, 0);
    CBitmap solid(2, 2, 0x80808080);
    CBitmap out = MakeOutput(zoom, Still(2, 2));
    ASSERT_TRUE(zoom.Scale(solid.Surface(), out.Surface(), Still(2, 2)));
    // 2 x 2 times 3 gives 6 x 6 = 36 pixels. The source alpha of 0x80 is replaced by 0xFF here as
    // well.
    EXPECT_EQ(out.m_pixels, std::vector<uint32_t>(36, 0xFF808080));
}

TEST(FitScaler, CopiesASourceOfTheFittedSizeAndShrinksAnyOther) {
    CFitScaler scaler(16, 16, -1);
    CBitmap small(10, 8, 0x40102030);
    CBitmap copy = MakeOutput(scaler, Still(10, 8));
    ASSERT_EQ(copy.m_width, 10);
    ASSERT_TRUE(scaler.Scale(small.Surface(), copy.Surface(), Still(10, 8)));
    // 10 x 8 already fits in 16 x 16, so the size stays and the pixel is blended onto the empty
    // target, not averaged.
    EXPECT_EQ(copy.At(9, 7), BlendColorAlpha(0, 0x40102030));

    CBitmap large(40, 30, 0xFF405060);
    CBitmap thumbnail = MakeOutput(scaler, Still(40, 30));
    // The width decides with 16/40, so the height is 30 * 16 / 40 = 12.
    ASSERT_EQ(thumbnail.m_width, 16);
    ASSERT_EQ(thumbnail.m_height, 12);
    ASSERT_TRUE(scaler.Scale(large.Surface(), thumbnail.Surface(), Still(40, 30)));
    EXPECT_EQ(thumbnail.m_pixels, std::vector<uint32_t>(16 * 12, 0xFF405060));
}

} // namespace
} // namespace tollaven
