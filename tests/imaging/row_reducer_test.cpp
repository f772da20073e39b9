#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/image_scaler.h"
#include "imaging/resample.h"
#include "imaging/row_reducer.h"

namespace tollaven {
namespace {

// Pixels of exactly width x height.
struct CBitmap {
    CBitmap(int32_t width, int32_t height, uint32_t fill = 0)
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, fill) {}
    CPixelSurface Surface() { return {m_pixels.data(), m_width, m_height}; }

    int32_t m_width;
    int32_t m_height;
    std::vector<uint32_t> m_pixels;
};

// Grain over the whole range of every channel, alpha 0 and 255 included.
CBitmap MakeNoise(int32_t width, int32_t height) {
    CBitmap bitmap(width, height);
    uint32_t state = 0x2545F491u;
    for (uint32_t& pixel : bitmap.m_pixels) {
        state = state * 1103515245u + 12345u;
        pixel = state ^ (state >> 13);
    }
    return bitmap;
}

struct SCase {
    const char* m_name;
    int32_t m_width, m_height; // the source
    CFrameGeometry m_geometry;
    double m_factor;
    int32_t m_quality;
    int32_t m_destinationWidth, m_destinationHeight;
    int32_t m_rowsDelivered; // the rows before it come; the others are left to Finish
};

const SCase kCases[] = {
    {"whole boxes", 13, 7, {13, 7, 0, 0, 0, 0}, 8.0 / 13, 0, 8, 4, 7},
    {"boxes cut by the quality", 60, 45, {60, 45, 0, 0, 0, 0}, 0.2, 2, 12, 9, 45},
    {"one-row and one-column boxes", 50, 40, {50, 40, 0, 0, 0, 0}, 0.9, 0, 45, 36, 40},
    {"a frame on its canvas", 20, 10, {20, 10, 6, 3, 40, 24}, 0.3, 0, 12, 7, 10},
    {"a frame above and left of its canvas", 20, 12, {20, 12, -4, -5, 30, 20}, 0.4, 0, 12, 8, 12},
    {"a destination smaller than the output", 40, 40, {40, 40, 0, 0, 0, 0}, 0.5, 0, 7, 9, 40},
    {"automatic quality over two million pixels",
     2000,
     1001,
     {2000, 1001, 0, 0, 0, 0},
     0.08,
     -1,
     160,
     80,
     1001},
    {"a cut picture", 60, 45, {60, 45, 0, 0, 0, 0}, 0.2, 1, 12, 9, 23},
    {"nothing delivered", 30, 20, {30, 20, 0, 0, 0, 0}, 0.5, 0, 15, 10, 0},
};

// Row by row, each row only where the reducer still wants it, gives the pixels of the
// reduction of the whole picture, whose rows that never came hold the fill.
TEST(RowReducer, DrawsWhatTheWholePictureReductionDraws) {
    constexpr uint32_t kFill = 0x80102030u;
    constexpr uint32_t kBackground = 0xFF405060u;
    for (const SCase& test : kCases) {
        SCOPED_TRACE(test.m_name);
        CBitmap source = MakeNoise(test.m_width, test.m_height);
        CBitmap whole = source;
        for (int32_t y = test.m_rowsDelivered; y < test.m_height; ++y)
            std::fill_n(whole.Surface().Row(y), test.m_width, kFill);
        CBitmap expected(test.m_destinationWidth, test.m_destinationHeight, kBackground);
        ASSERT_TRUE(ReduceByAveraging(whole.Surface(), expected.Surface(), test.m_factor,
                                      test.m_quality, 0, 0, test.m_geometry));

        CBitmap got(test.m_destinationWidth, test.m_destinationHeight, kBackground);
        CRowReducer reducer;
        ASSERT_TRUE(reducer.Start(got.Surface(), test.m_factor, test.m_quality, 0, 0,
                                  test.m_geometry, test.m_width, test.m_height));
        int32_t wanted = 0;
        for (int32_t y = 0; y < test.m_rowsDelivered; ++y)
            if (reducer.WantsRow(y)) {
                reducer.AddRow(y, source.Surface().Row(y));
                ++wanted;
            }
        EXPECT_TRUE(reducer.Finish(kFill));
        EXPECT_EQ(got.m_pixels, expected.m_pixels);
        if (test.m_quality != 0) {
            EXPECT_LT(wanted, test.m_rowsDelivered) << "rows no box reads are skipped";
        }
    }
}

TEST(RowReducer, RefusesAFactorOutsideZeroToOne) {
    CBitmap target(4, 4);
    CRowReducer reducer;
    for (double factor : {0.0, 1.0, 1.5, -0.5}) {
        EXPECT_FALSE(reducer.Start(target.Surface(), factor, 0, 0, 0, {8, 8, 0, 0, 0, 0}, 8, 8))
            << factor;
    }
}

// The thumbnail scaler sets the reduction up as it scales a whole picture, and not at all
// where it would copy the picture rather than average it.
TEST(RowReducer, TheFitScalerStartsItWhereItWouldAverage) {
    CFitScaler scaler(16, 12, -1);
    CBitmap source = MakeNoise(64, 40);
    const CFrameGeometry geometry{64, 40, 0, 0, 0, 0};
    CBitmap expected(16, 10);
    ASSERT_TRUE(scaler.Scale(source.Surface(), expected.Surface(), geometry));
    CBitmap got(16, 10);
    CRowReducer reducer;
    ASSERT_TRUE(scaler.StartRowReduction(reducer, got.Surface(), geometry, 64, 40));
    for (int32_t y = 0; y < 40; ++y)
        reducer.AddRow(y, source.Surface().Row(y));
    EXPECT_TRUE(reducer.Finish(0));
    EXPECT_EQ(got.m_pixels, expected.m_pixels);

    CBitmap small(10, 10);
    EXPECT_FALSE(scaler.StartRowReduction(reducer, small.Surface(), {10, 10, 0, 0, 0, 0}, 10, 10))
        << "a picture that fits is copied";
}

} // namespace
} // namespace tollaven
