/*
 * Checks how image sinks take decoded pictures: turning rows of any listed format into 32-bit
 * pixels, accepting or refusing an image header, and letting a decoder write rows directly. The
 * usual path is BeginImage, which prepares and fills the target, followed by ConvertPixels for the
 * rows; the other is BeginImageInPlace, writes through the returned surface, then EndImageInPlace
 * with the number of finished rows. Tests that concern both paths go through BeginImageEitherWay.
 * The sinks write into a bitmap or colour table owned by the test, which is therefore declared
 * before its sink and outlives it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/buffer_image_sink.h"
#include "imaging/color_table.h"
#include "imaging/dib_image_sink.h"
#include "imaging/dib_section.h"
#include "imaging/frame_image.h"
#include "imaging/pixel_format.h"
#include "imaging/rgba_color.h"
#include "tests/imaging/imaging_test_support.h"

namespace tollaven {
namespace {

using testing::CPixelBudgetScope;
using testing::CTestAllocator;
using testing::MakeHeader;

constexpr uint32_t kFill = 0x80402010; // half-transparent, so blending shows
constexpr uint32_t kBlack = kOpaqueBlack;

// The multiplication repeats the level in blue, green and red, so Grey(7) is 0xFF070707. Levels
// above 255 would carry into the next channel.
constexpr uint32_t Grey(uint32_t level) {
    return kOpaqueBlack | level * 0x010101u;
}

// Begins an image the usual way or, for a decoder that writes the rows itself, in place with
// none of them written; either way the sink ends up as BeginImage leaves it. Whether accepted.
bool BeginImageEitherWay(CImageSink& sink, const CImageHeader& header, bool inPlace) {
    if (!inPlace)
        return sink.BeginImage(header);
    // An empty surface is how the in-place path reports a refusal, and there is then nothing to
    // end.
    if (sink.BeginImageInPlace(header).IsEmpty())
        return false;
    // Zero finished rows makes the sink fill the whole target, so callers can expect the fill
    // colour on both paths.
    sink.EndImageInPlace(0);
    return true;
}

// One row in, one row of pixels out: every row names its format, bytes and what the target
// row holds afterwards (kFill where nothing was drawn).
struct CConvertCase {
    const char* m_name;
    // One of the kPixel constants, which decides how m_bytes is split into samples.
    int32_t m_format;
    std::vector<uint8_t> m_bytes;
    // Its length is also the width of the image, so an entry longer than the samples shows pixels
    // that must stay untouched.
    std::vector<uint32_t> m_expected;
    // A sample equal to the key is skipped and leaves the target as it was. -1 means the header
    // carries no key.
    int32_t m_key = -1;
    std::vector<uint32_t> m_palette = {};
    // Without it the palette is passed as null, and index formats are then read as grey levels.
    bool m_usePalette = false;
    // One bit per pixel, highest bit first, and a set bit skips its pixel: 0x40 is 01000000 and
    // skips pixel 1. When empty, null is passed instead.
    std::vector<uint8_t> m_mask = {};
    // False stores the pixel with its alpha as it is; true mixes it onto the target by that alpha.
    bool m_blend = false;
    // The column where the row starts, which may lie outside the image.
    int32_t m_x = 0;
};

// Takes the colour first and the target second, the reverse of BlendColorAlpha.
uint32_t Mix(uint32_t color, uint32_t target) {
    return BlendColorAlpha(target, color);
}

const std::vector<CConvertCase>& ConvertCases() {
    // Grey samples are widened by multiplying: 0xF1 in 4 bits is 15 and 1, giving 240 and 16, and
    // 0xE4 in 2 bits is 3, 2, 1, 0, giving 255, 170, 85 and 0. 16-bit samples keep their high
    // byte, although the key is compared before that: 0x1234 is skipped while 0x1200, with the
    // same high byte, is drawn. Packed fields are 5 bits shifted up by 3, so 0x1F becomes 0xF8.
    static const std::vector<CConvertCase> cases = {
        {"8-bit grey", kPixelIndex8, {0, 7, 255}, {kBlack, Grey(7), Grey(255)}},
        {"8-bit key", kPixelIndex8, {0, 7, 255}, {kBlack, kFill, Grey(255)}, 7},
        {"8-bit palette, index past its count is black",
         kPixelIndex8,
         {1, 0, 2},
         {0x7F00FF00, 0xFF0000FF, kBlack},
         -1,
         {0xFF0000FF, 0x7F00FF00},
         true},
        {"8-bit palette blended by the entry's alpha",
         kPixelIndex8,
         {1, 0, 2},
         {Mix(0x7F00FF00, kFill), 0xFF0000FF, kFill},
         -1,
         {0xFF0000FF, 0x7F00FF00, 0x00FFFFFF},
         true,
         {},
         true},
        {"4-bit grey, high nibble first", kPixelIndex4, {0xF1}, {Grey(240), Grey(16)}},
        {"2-bit grey levels", kPixelIndex2, {0xE4}, {Grey(255), Grey(170), Grey(85), Grey(0)}},
        {"1-bit grey with key 0",
         kPixelIndex1,
         {0xA0},
         {Grey(255), kFill, Grey(255), kFill, kFill, kFill, kFill, kFill},
         0},
        {"1-bit palette", kPixelIndex1, {0x40}, {1, 2, 1, 1, 1, 1, 1, 1}, -1, {1, 2}, true},
        {"8-bit mask skips its set bits",
         kPixelIndex8,
         {10, 20, 30},
         {Grey(10), kFill, Grey(30)},
         -1,
         {},
         false,
         {0x40}},
        {"16-bit grey, high byte first", kPixelGray16Big, {0x12, 0x34}, {Grey(0x12)}},
        {"16-bit grey, low byte first", kPixelGray16Little, {0x34, 0x12}, {Grey(0x12)}},
        {"16-bit grey key compares all 16 bits",
         kPixelGray16Big,
         {0x12, 0x34, 0x12, 0x00},
         {kFill, Grey(0x12)},
         0x1234},
        {"16-bit grey key, low byte first",
         kPixelGray16Little,
         {0x34, 0x12, 0x00, 0x12},
         {kFill, Grey(0x12)},
         0x1234},
        {"grey and alpha", kPixelGrayAlpha8, {0x40, 0x80, 9, 0}, {0x80404040, 0x00090909}},
        {"grey and alpha blended",
         kPixelGrayAlpha8,
         {0x40, 0x80, 9, 0, 9, 255},
         {Mix(0x80404040, kFill), kFill, Grey(9)},
         -1,
         {},
         false,
         {},
         true},
        {"index and alpha with key",
         kPixelGrayAlpha8,
         {1, 0x80, 3, 0xFF},
         {kFill, 0xFF000000},
         1,
         {5, 6},
         true},
        {"16-bit grey and alpha, high first",
         kPixelGrayAlpha16Big,
         {0x12, 0x34, 0x80, 0x01},
         {0x80121212}},
        {"16-bit grey and alpha, low first",
         kPixelGrayAlpha16Little,
         {0x34, 0x12, 0x01, 0x80},
         {0x80121212}},
        {"RGB", kPixelRgb24, {1, 2, 3, 4, 5, 6}, {0xFF010203, 0xFF040506}},
        {"BGR", kPixelBgr24, {1, 2, 3}, {0xFF030201}},
        {"BGR with mask",
         kPixelBgr24,
         {1, 2, 3, 4, 5, 6},
         {kFill, 0xFF060504},
         -1,
         {},
         false,
         {0x80}},
        {"RGBA", kPixelRgba32, {1, 2, 3, 4}, {0x04010203}},
        {"BGRA copies", kPixelBgra32, {1, 2, 3, 4, 5, 6, 7, 8}, {0x04030201, 0x08070605}},
        {"BGRA ignores the mask", kPixelBgra32, {1, 2, 3, 4}, {0x04030201}, -1, {}, false, {0xFF}},
        {"BGRA blended: 0 keeps, 255 stores, between mixes",
         kPixelBgra32,
         {1, 2, 3, 0, 1, 2, 3, 255, 200, 100, 50, 128},
         {kFill, 0xFF030201, Mix(0x803264C8, kFill)},
         -1,
         {},
         false,
         {},
         true},
        {"48-bit RGB, high first", kPixelRgb48Big, {1, 0xAA, 2, 0xAA, 3, 0xAA}, {0xFF010203}},
        {"48-bit BGR, high first", kPixelBgr48Big, {1, 0xAA, 2, 0xAA, 3, 0xAA}, {0xFF030201}},
        {"64-bit RGBA, high first", kPixelRgba64Big, {1, 0, 2, 0, 3, 0, 4, 0}, {0x04010203}},
        {"64-bit BGRA, high first", kPixelBgra64Big, {1, 0, 2, 0, 3, 0, 4, 0}, {0x04030201}},
        {"48-bit RGB, low first", kPixelRgb48Little, {0xAA, 1, 0xAA, 2, 0xAA, 3}, {0xFF010203}},
        {"48-bit BGR, low first", kPixelBgr48Little, {0xAA, 1, 0xAA, 2, 0xAA, 3}, {0xFF030201}},
        {"64-bit RGBA, low first", kPixelRgba64Little, {0, 1, 0, 2, 0, 3, 0, 4}, {0x04010203}},
        {"64-bit BGRA blended",
         kPixelBgra64Little,
         {0, 1, 0, 2, 0, 3, 0, 0},
         {kFill},
         -1,
         {},
         false,
         {},
         true},
        // Pure blue in the low field: green stays 0.
        {"packed, blue low, low byte first",
         kPixelPacked16BlueLowLittle,
         {0x1F, 0x00},
         {0xFF0000F8}},
        {"packed, red low, low byte first", kPixelPacked16RedLowLittle, {0x1F, 0x00}, {0xFFF80000}},
        {"packed, blue low, high byte first", kPixelPacked16BlueLowBig, {0x7C, 0x00}, {0xFFF80000}},
        {"packed, red low, high byte first", kPixelPacked16RedLowBig, {0x03, 0xE0}, {0xFF00F800}},
        {"a run past the last column stops there",
         kPixelIndex8,
         {1, 2, 3},
         {kFill, Grey(1)},
         -1,
         {},
         false,
         {},
         false,
         1},
        {"a start column below 0 counts as 0",
         kPixelIndex8,
         {1, 2},
         {Grey(1), Grey(2)},
         -1,
         {},
         false,
         {},
         false,
         -5},
        {"a half sample is not read", kPixelRgb24, {1, 2, 3, 4}, {0xFF010203, kFill}},
    };
    return cases;
}

TEST(ImageSink, ConvertPixelsTurnsEveryFormatIntoBlueGreenRedAlpha) {
    for (const CConvertCase& c : ConvertCases()) {
        SCOPED_TRACE(c.m_name);
        // The table starts empty; BeginImage has to bring it to the image's size.
        CColorTable target(0, nullptr);
        CBufferImageSink sink(&target, kFill, c.m_blend);
        CImageHeader header = MakeHeader(static_cast<int32_t>(c.m_expected.size()), 1, c.m_format);
        // Tested against 0 and not for being non-zero, because 0 is a valid key.
        if (c.m_key >= 0) {
            header.m_transparentKey.m_flag = 1;
            header.m_transparentKey.m_channels[0] = static_cast<uint16_t>(c.m_key);
        }
        ASSERT_TRUE(sink.BeginImage(header));
        CColorTable palette(static_cast<int32_t>(c.m_palette.size()), c.m_palette.data());
        // Success is expected in every case, also where the run is clipped or ends in half a
        // sample.
        EXPECT_TRUE(sink.ConvertPixels(
            c.m_x, 0, c.m_bytes.data(), static_cast<int32_t>(c.m_bytes.size()),
            c.m_usePalette ? &palette : nullptr, c.m_mask.empty() ? nullptr : c.m_mask.data(),
            static_cast<int32_t>(c.m_mask.size())));
        // This stops the case on a wrong size, since the loop below would otherwise read past the
        // table.
        ASSERT_EQ(target.GetCount(), static_cast<int32_t>(c.m_expected.size()));
        for (size_t i = 0; i < c.m_expected.size(); ++i)
            EXPECT_EQ(target.GetData()[i], c.m_expected[i]) << "pixel " << i;
    }
}

// Clipping a row away completely counts as success. ConvertPixels reports failure here just when
// the sink has no target at all.
TEST(ImageSink, RowsOutsideTheTargetAndSinksWithoutOneWriteNothing) {
    CColorTable target(0, nullptr);
    CBufferImageSink sink(&target, kFill);
    const uint8_t bytes[2] = {1, 2};
    // No image yet: no target to write to.
    EXPECT_FALSE(sink.ConvertPixels(0, 0, bytes, 2, nullptr, nullptr, 0));
    ASSERT_TRUE(sink.BeginImage(MakeHeader(2, 2)));
    EXPECT_TRUE(sink.ConvertPixels(0, 2, bytes, 2, nullptr, nullptr, 0));
    EXPECT_TRUE(sink.ConvertPixels(0, -1, bytes, 2, nullptr, nullptr, 0));
    // Column 2 is the first one past a width of 2, so the entire run is cut.
    EXPECT_TRUE(sink.ConvertPixels(2, 0, bytes, 2, nullptr, nullptr, 0));
    EXPECT_TRUE(sink.ConvertPixels(0, 0, bytes, -4, nullptr, nullptr, 0));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(target.GetData()[i], kFill);
    // A row inside the image still works after the rejected ones. Its second byte lands at index 1
    // * 2 + 1 = 3.
    EXPECT_TRUE(sink.ConvertPixels(0, 1, bytes, 2, nullptr, nullptr, 0));
    EXPECT_EQ(target.GetData()[3], Grey(2));
}

// Accepts every allocation without making one, to look at the header checks alone.
class CAcceptingSink : public CImageSink {
public:
    bool Allocate(int32_t, int32_t, int32_t) override { return true; }
    // The surface stays empty, so BeginImage has to accept a header without having pixels to fill.
    CPixelSurface GetSurface() override { return {}; }
};

TEST(ImageSink, BeginImageChecksSidesBitsAndFormat) {
    struct CCase {
        int32_t m_width, m_height, m_bits, m_format;
        bool m_accepted;
    };
    // Sides from 1 to 20000 and depths from 1 to 64 bits pass, with the ends of both ranges and
    // their outer neighbours listed. 25 and -1 are not pixel formats and are refused despite a
    // valid depth.
    const CCase cases[] = {
        {20000, 20000, 8, kPixelIndex8, true},
        {20001, 1, 8, kPixelIndex8, false},
        {1, 20001, 8, kPixelIndex8, false},
        {0, 5, 8, kPixelIndex8, false},
        {5, 0, 8, kPixelIndex8, false},
        {-1, 5, 8, kPixelIndex8, false},
        {5, 5, 0, kPixelIndex8, false},
        {5, 5, 65, kPixelIndex8, false},
        {5, 5, 64, kPixelBgra64Big, true},
        {5, 5, 1, kPixelIndex1, true},
        {5, 5, 8, 25, false},
        {5, 5, 8, -1, false},
    };
    for (const CCase& c : cases) {
        CAcceptingSink sink;
        CImageHeader header = MakeHeader(c.m_width, c.m_height, c.m_format);
        // Replaces the depth that goes with the format, so that depth and format are checked
        // independently.
        header.m_bitsPerPixel = c.m_bits;
        header.m_displayMilliseconds = 40;
        EXPECT_EQ(sink.BeginImage(header), c.m_accepted)
            << c.m_width << " x " << c.m_height << ", " << c.m_bits << " bits, format "
            << c.m_format;
        if (c.m_accepted) {
            // The header is kept with its format's bits.
            EXPECT_EQ(sink.GetHeader().m_bitsPerPixel, GetBitsPerPixel(c.m_format));
            EXPECT_EQ(sink.GetHeader().m_displayMilliseconds, 40);
        }
    }
}

TEST(ImageSink, ASecondImageIsTakenOnlyWhenLargerInBits) {
    // The first image: 4 x 4 at 8 bits, 128 bits in all.
    struct CCase {
        const char* m_name;
        int32_t m_width, m_height, m_format;
        bool m_accepted;
    };
    // Width x height x bits is compared with 128, and an equal total is refused. 4 x 4 at 4 bits
    // makes 64 and loses; 5 x 4 at 8 bits makes 160 and wins. 3 x 3 at 32 bits wins although it
    // has fewer pixels, and 1 x 1 at 64 bits loses despite its greater depth.
    const CCase cases[] = {
        {"same size", 4, 4, kPixelIndex8, false},        {"fewer bits", 4, 4, kPixelIndex4, false},
        {"smaller", 3, 3, kPixelBgra32, true}, // 288 bits
        {"more bits", 4, 4, kPixelRgb24, true},          {"larger", 5, 4, kPixelIndex8, true},
        {"smaller still", 1, 1, kPixelBgra64Big, false},
    };
    for (const CCase& c : cases) {
        for (bool inPlace : {false, true}) {
            // Targets and sinks are new for each case and path, because an accepted second image
            // would replace the 128-bit one that the next case is measured against.
            CDibSection bitmap;
            CColorTable table(0, nullptr);
            CDibImageSink dibSink(&bitmap, kFill);
            CBufferImageSink bufferSink(&table, kFill);
            for (CImageSink* sink :
                 {static_cast<CImageSink*>(&dibSink), static_cast<CImageSink*>(&bufferSink)}) {
                ASSERT_TRUE(sink->BeginImage(MakeHeader(4, 4)));
                EXPECT_EQ(BeginImageEitherWay(*sink, MakeHeader(c.m_width, c.m_height, c.m_format),
                                              inPlace),
                          c.m_accepted)
                    << c.m_name << (inPlace ? " in place" : "");
                const CPixelSurface surface = sink->GetSurface();
                // A refusal must leave the first image whole: its size, its pixels and, below, its
                // header. An accepted image shows the fill again, since its own rows have not
                // arrived yet.
                EXPECT_EQ(surface.m_width, c.m_accepted ? c.m_width : 4) << c.m_name;
                EXPECT_EQ(surface.m_bits[0], kFill) << c.m_name;
                EXPECT_EQ(sink->GetHeader().m_format, c.m_accepted ? c.m_format : kPixelIndex8)
                    << c.m_name;
            }
        }
    }
}

TEST(ImageSink, ASinkWhoseTableCannotGrowRefusesWithoutWriting) {
    CTestAllocator allocator;
    const uint32_t colors[3] = {1, 2, 3};
    CColorTable table(3, colors, &allocator);
    CBufferImageSink sink(&table, kFill);
    // The allocator runs dry after the table has received its three colours, so the failure falls
    // on the growth to 17 x 16 = 272 pixels.
    allocator.m_dry = true;
    // More pixels than the table's one step of capacity holds.
    EXPECT_FALSE(sink.BeginImage(MakeHeader(17, 16)));
    EXPECT_FALSE(sink.HasImage());
    // The old colours are not kept either: after the failed growth the table is empty, with count
    // and capacity at 0 to match the null data.
    EXPECT_EQ(table.GetData(), nullptr);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetCapacity(), 0);
    const uint8_t row[17] = {};
    // With no target left, the row is refused instead of being written through a null pointer.
    EXPECT_FALSE(sink.ConvertPixels(0, 0, row, 17, nullptr, nullptr, 0));
}

// A larger second image takes a new block, and the held one goes with the old: when that
// block cannot be had the sink holds no image, rather than the header of one whose pixels are
// gone.
TEST(ImageSink, ALargerImageWithoutMemoryLeavesNoImage) {
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "converted");
        CTestAllocator allocator;
        CColorTable table(0, nullptr, &allocator);
        CBufferImageSink sink(&table, kFill);
        ASSERT_TRUE(sink.BeginImage(MakeHeader(4, 4)));
        allocator.m_dry = true;
        // 40 x 40 beats 4 x 4 in bits, so the refusal comes from the missing memory and not from
        // the size comparison.
        EXPECT_FALSE(BeginImageEitherWay(sink, MakeHeader(40, 40), inPlace));
        // Surface and HasImage must agree, or a caller that trusts the header would reach for
        // pixels that do not exist.
        EXPECT_TRUE(sink.GetSurface().IsEmpty());
        EXPECT_FALSE(sink.HasImage());
    }
}

TEST(ImageSink, NoSingleImagePassesThePixelBudget) {
    // The budget counts pixels and includes its limit: 11 x 10 = 110 is refused, 10 x 10 = 100 is
    // taken.
    CPixelBudgetScope budget(100);
    CDibSection bitmap;
    CColorTable table(0, nullptr);
    CDibImageSink dibSink(&bitmap);
    CBufferImageSink bufferSink(&table);
    for (CImageSink* sink :
         {static_cast<CImageSink*>(&dibSink), static_cast<CImageSink*>(&bufferSink)}) {
        for (bool inPlace : {false, true}) {
            EXPECT_FALSE(BeginImageEitherWay(*sink, MakeHeader(11, 10), inPlace));
            EXPECT_TRUE(sink->GetSurface().IsEmpty());
        }
        // The same sink is used again after two refusals, which shows that a refused image leaves
        // nothing behind that blocks a later one.
        EXPECT_TRUE(BeginImageEitherWay(*sink, MakeHeader(10, 10), true));
    }
}

TEST(ImageSink, ABufferSinkOfTheSameSizeRefillsInPlace) {
    CColorTable table(0, nullptr);
    // Gives the table exactly the 6 entries the image needs, so that BeginImage has no reason to
    // allocate.
    ASSERT_TRUE(table.SizeForBitmap(3, 2));
    table.SetPosition(4);
    // Remembered before BeginImage, so that an unchanged address afterwards proves the block was
    // reused. The position of 4 must survive as well.
    const uint32_t* block = table.GetData();
    CBufferImageSink sink(&table, 7);
    ASSERT_TRUE(sink.BeginImage(MakeHeader(3, 2)));
    EXPECT_EQ(table.GetData(), block);
    EXPECT_EQ(table.GetPosition(), 4);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(table.GetData()[i], 7u);
}

// A decoder that writes the rows itself gets the target unfilled; the rows it never finished
// are filled at the end as BeginImage fills them (0 in a frame), and the rows it wrote stand,
// blending sink or not.
TEST(ImageSink, RowsWrittenInPlaceStandAndTheRestIsFilledAtTheEnd) {
    CDibSection bitmap;
    CColorTable table(0, nullptr);
    CDibImageSink dibSink(&bitmap, kFill);
    CBufferImageSink blendingSink(&table, kFill, true);
    CFrameImage frames;
    // The fill differs by sink: the first two were given kFill, while a frame image starts out as
    // 0.
    const struct {
        const char* m_name;
        CImageSink* m_sink;
        uint32_t m_fill;
    } cases[] = {{"bitmap", &dibSink, kFill},
                 {"blending table", &blendingSink, kFill},
                 {"frame", &frames, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.m_sink->OffersRowsInPlace()) << c.m_name;
        // The rows are 32-bit pixels even though the header says RGB with 24 bits. The header
        // describes the file's data, not the surface.
        const CPixelSurface rows = c.m_sink->BeginImageInPlace(MakeHeader(3, 4, kPixelRgb24));
        ASSERT_EQ(rows.m_width, 3) << c.m_name;
        ASSERT_EQ(rows.m_height, 4) << c.m_name;
        EXPECT_EQ(c.m_sink->GetHeader().m_format, kPixelRgb24) << c.m_name;
        EXPECT_EQ(c.m_sink->GetHeader().m_bitsPerPixel, 24) << c.m_name;
        // Row 2 as a decode leaves a row it was inside when it stopped.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x)
                rows.Row(y)[x] = kBlack | static_cast<uint32_t>(y * 3 + x);
        // Three rows were written but two are declared finished, so row 2 counts as incomplete and
        // is filled over together with row 3.
        c.m_sink->EndImageInPlace(2);
        const CPixelSurface surface = c.m_sink->GetSurface();
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(surface.Row(y)[x],
                          y < 2 ? kBlack | static_cast<uint32_t>(y * 3 + x) : c.m_fill)
                    << c.m_name << " at " << x << "," << y;
    }
}

} // namespace
} // namespace tollaven
