#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "imaging/dib_image_sink.h"
#include "imaging/dib_section.h"
#include "tests/imaging/decoder_test_support.h"
#include "tests/imaging/imaging_test_support.h"

namespace tollaven::testing {
namespace {

// A 40-byte-header bitmap file: the palette (blue, green, red, 0 per entry) and the rows follow
// the headers, and the data offset points at the rows.
struct CBmpFile {
    int32_t m_width = 1;
    int32_t m_height = 1;
    int32_t m_bitCount = 24;
    uint32_t m_compression = 0;
    uint32_t m_colorsUsed = 0;
    std::vector<uint32_t> m_palette; // 0x00RRGGBB
    std::vector<uint32_t> m_masks;   // written after the header (bit fields)
    std::string m_rows;

    std::string Build() const {
        CByteWriter info;
        info.U32(40).U32(m_width).U32(m_height).U16(1).U16(m_bitCount).U32(m_compression);
        info.U32(static_cast<uint32_t>(m_rows.size())).U32(2835).U32(2835).U32(m_colorsUsed).U32(0);
        for (uint32_t mask : m_masks)
            info.U32(mask);
        for (uint32_t color : m_palette)
            info.U32(color);
        CByteWriter file;
        file.U16(kBmpSignature).U32(static_cast<uint32_t>(14 + info.Size() + m_rows.size()));
        file.U32(0).U32(static_cast<uint32_t>(14 + info.Size())).Bytes(info.Text()).Bytes(m_rows);
        return file.Text();
    }
};

CDecodeOutcome DecodeIntoFrames(const std::string& bytes, CFrameImage& frames,
                                int32_t acceptPartial = 1) {
    return DecodeBytes(EDecoder::kBmp, bytes, &frames, acceptPartial);
}

std::string Row(std::initializer_list<uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Every bitmap writer's file against its reference pixels. 5-bit channels land as value x 8
// where ImageMagick scales by 255 / 31: within 7.
TEST(BmpDecoderTest, DecodesFilesOfStandardWriters) {
    struct {
        const char* m_name;
        int32_t m_tolerance;
    } const files[] = {
        {"bmp3_24.bmp", 0},        {"bmp2_24.bmp", 0},       {"bmp_v5.bmp", 0},
        {"bmp3_palette.bmp", 0},   {"bmp3_colors16.bmp", 0}, {"bmp3_bilevel.bmp", 0},
        {"bmp3_rle8.bmp", 0},      {"bmp3_alpha32.bmp", 0},  {"bmp_rgb555.bmp", 7},
        {"ppm_windows_1.bmp", 0},  {"ppm_windows_4.bmp", 0}, {"ppm_windows_8.bmp", 0},
        {"ppm_windows_24.bmp", 0}, {"ppm_os2_1.bmp", 0},     {"ppm_os2_4.bmp", 0},
        {"ppm_os2_8.bmp", 0},      {"ppm_os2_24.bmp", 0},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.m_name);
        const std::string bytes = ReadFixture(file.m_name);
        ASSERT_FALSE(bytes.empty());
        CFrameImage frames;
        const CDecodeOutcome outcome = DecodeIntoFrames(bytes, frames);
        EXPECT_EQ(outcome.m_result, 1);
        EXPECT_EQ(outcome.m_recognised, 1);
        ASSERT_EQ(frames.GetFrameCount(), 1);
        EXPECT_EQ(frames.GetFrame(0)->GetHeader().m_type, kImageBmp);
        ExpectFramesMatch(frames, ReadFixture(std::string(file.m_name) + ".rgba"),
                          file.m_tolerance);
    }
}

TEST(BmpDecoderTest, CoreHeaderRowsArePaddedAndRunBottomUp) {
    // 3 x 2 at 24 bits: rows of 9 bytes plus 3 of padding, the bottom row first.
    CByteWriter file;
    file.U16(kBmpSignature).U32(14 + 12 + 24).U32(0).U32(26);
    file.U32(12).U16(3).U16(2).U16(1).U16(24);
    file.Bytes(Row({0, 0, 255, 0, 255, 0, 255, 0, 0, 9, 9, 9}));    // red, green, blue
    file.Bytes(Row({255, 255, 255, 0, 0, 0, 10, 20, 30, 9, 9, 9})); // white, black, grey
    CFrameImage frames;
    ASSERT_EQ(DecodeIntoFrames(file.Text(), frames).m_result, 1);
    EXPECT_EQ(GetFramePixel(frames, 0, 0, 1), 0xFFFF0000u);
    EXPECT_EQ(GetFramePixel(frames, 0, 2, 1), 0xFF0000FFu);
    EXPECT_EQ(GetFramePixel(frames, 0, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetFramePixel(frames, 0, 2, 0), 0xFF1E140Au);
}

TEST(BmpDecoderTest, NegativeHeightRunsTopDown) {
    CBmpFile bmp;
    bmp.m_height = -5;
    bmp.m_bitCount = 8;
    bmp.m_colorsUsed = 5;
    bmp.m_palette = {0x000000, 0x110000, 0x220000, 0x330000, 0x440000};
    for (uint8_t i = 0; i < 5; ++i)
        bmp.m_rows += Row({i, 0, 0, 0});
    CFrameImage frames;
    ASSERT_EQ(DecodeIntoFrames(bmp.Build(), frames).m_result, 1);
    for (int32_t y = 0; y < 5; ++y)
        EXPECT_EQ(GetFramePixel(frames, 0, 0, y), 0xFF000000u | uint32_t(0x11 * y) << 16);
}

// Real 16-bit files are little-endian 5-5-5 with blue in the low bits: 0x7C00 (stored 00 7C)
// is red. Each 5-bit field lands as its value times 8, the others untouched.
TEST(BmpDecoderTest, SixteenBitPixelsAreLittleEndianFiveFiveFive) {
    const std::string rows = Row({0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F});
    struct {
        uint32_t m_compression;
        std::vector<uint32_t> m_masks;
        int32_t m_result;
    } const cases[] = {
        {0, {}, 1},
        {3, {0x7C00, 0x03E0, 0x001F}, 1},
        {3, {0xF800, 0x07E0, 0x001F}, 0}, // 5-6-5 has no converter: refused, recognised
    };
    for (const auto& test : cases) {
        CBmpFile bmp;
        bmp.m_width = 4;
        bmp.m_bitCount = 16;
        bmp.m_compression = test.m_compression;
        bmp.m_masks = test.m_masks;
        bmp.m_rows = rows;
        CFrameImage frames;
        const CDecodeOutcome outcome = DecodeIntoFrames(bmp.Build(), frames);
        EXPECT_EQ(outcome.m_result, test.m_result);
        EXPECT_EQ(outcome.m_recognised, 1);
        if (test.m_result == 0)
            continue;
        EXPECT_EQ(GetFramePixel(frames, 0, 0, 0), 0xFFF80000u);
        EXPECT_EQ(GetFramePixel(frames, 0, 1, 0), 0xFF00F800u);
        EXPECT_EQ(GetFramePixel(frames, 0, 2, 0), 0xFF0000F8u);
        EXPECT_EQ(GetFramePixel(frames, 0, 3, 0), 0xFFF8F8F8u);
    }
}

// A palette as long as colours-used says: the rows right after it are read as rows, and an
// index past it is opaque black.
TEST(BmpDecoderTest, PaletteHoldsColoursUsedEntries) {
    CBmpFile bmp;
    bmp.m_width = 3;
    bmp.m_bitCount = 8;
    bmp.m_colorsUsed = 2;
    bmp.m_palette = {0x0000FF, 0x00FF00};
    bmp.m_rows = Row({1, 0, 7, 0});
    CFrameImage frames;
    ASSERT_EQ(DecodeIntoFrames(bmp.Build(), frames).m_result, 1);
    EXPECT_EQ(GetFramePixel(frames, 0, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(GetFramePixel(frames, 0, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(GetFramePixel(frames, 0, 2, 0), 0xFF000000u);

    // Colours-used 16 on an 8-bit file with the full 256 entries: the rows come from the data
    // offset either way.
    bmp.m_colorsUsed = 16;
    bmp.m_palette.resize(256, 0x123456);
    CFrameImage full;
    ASSERT_EQ(DecodeIntoFrames(bmp.Build(), full).m_result, 1);
    EXPECT_EQ(GetFramePixel(full, 0, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(GetFramePixel(full, 0, 2, 0), 0xFF123456u);
}

// Many writers leave the fourth byte 0: such a picture is opaque. One nonzero fourth byte makes
// them all alpha.
TEST(BmpDecoderTest, ThirtyTwoBitsWithAllAlphaZeroAreOpaque) {
    CBmpFile bmp;
    bmp.m_width = 2;
    bmp.m_height = 2;
    bmp.m_bitCount = 32;
    bmp.m_rows = Row({10, 20, 30, 0, 40, 50, 60, 0, 1, 2, 3, 0, 4, 5, 6, 0});
    CFrameImage opaque;
    ASSERT_EQ(DecodeIntoFrames(bmp.Build(), opaque).m_result, 1);
    EXPECT_EQ(GetFramePixel(opaque, 0, 0, 1), 0xFF1E140Au);
    EXPECT_EQ(GetFramePixel(opaque, 0, 1, 0), 0xFF060504u);

    bmp.m_rows[7] = static_cast<char>(128);
    CFrameImage alpha;
    ASSERT_EQ(DecodeIntoFrames(bmp.Build(), alpha).m_result, 1);
    EXPECT_EQ(GetFramePixel(alpha, 0, 0, 1) >> 24, 0u);
    EXPECT_EQ(GetFramePixel(alpha, 0, 1, 1), 0x803C3228u);
}

// Run-length data: runs, absolute runs and deltas clipped to the image; pixels passed over keep
// the fill (0 in a frame).
TEST(BmpDecoderTest, HostileRunLengthDataIsClipped) {
    struct {
        const char* m_name;
        int32_t m_bitCount;
        std::string m_data;
        std::vector<uint32_t> m_expected; // 4 x 3, top row first; 0 is the fill
        int32_t m_result;
    } const cases[] = {
        {"rle8 run, then a run past the row",
         8,
         Row({2, 1, 0, 0, 9, 2, 0, 0, 1, 3, 0, 1}),
         {0xFFFF0000, 0, 0, 0, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF0000FF,
          0xFF0000FF, 0, 0},
         1},
        {"rle8 absolute run longer than the row, then its pad byte",
         8,
         Row({0, 5, 1, 2, 3, 1, 2, 0, 0, 0, 2, 3, 0, 1}),
         {0, 0, 0, 0, 0xFFFF0000, 0xFFFF0000, 0, 0, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF0000FF},
         1},
        {"rle8 delta (0, 2): two rows on",
         8,
         Row({1, 1, 0, 2, 1, 2, 1, 3, 0, 1}),
         {0, 0, 0xFFFF0000, 0, 0, 0, 0, 0, 0xFF0000FF, 0, 0, 0},
         1},
        {"rle8 delta past the image ends with the rows delivered",
         8,
         Row({4, 1, 0, 2, 0, 7, 4, 2, 0, 1}),
         {0, 0, 0, 0, 0, 0, 0, 0, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF},
         1},
        {"rle4 nibbles alternate",
         4,
         Row({4, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 1}),
         {0, 0, 0, 0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0, 0xFF0000FF, 0xFF00FF00, 0xFF0000FF,
          0xFF00FF00},
         1},
        {"cut before the end of bitmap", 8, Row({2, 1, 0}), {}, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        CBmpFile bmp;
        bmp.m_width = 4;
        bmp.m_height = 3;
        bmp.m_bitCount = test.m_bitCount;
        bmp.m_compression = test.m_bitCount == 8 ? kBmpRle8 : kBmpRle4;
        bmp.m_colorsUsed = 4;
        bmp.m_palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
        bmp.m_rows = test.m_data;
        CFrameImage frames;
        EXPECT_EQ(DecodeIntoFrames(bmp.Build(), frames).m_result, test.m_result);
        if (test.m_expected.empty())
            continue;
        ASSERT_EQ(frames.GetFrameCount(), 1);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(GetFramePixel(frames, 0, x, y), test.m_expected[y * 4 + x])
                    << x << "," << y;
    }
}

// Runs, or deltas, that never end their line and reach past 2^31 columns together (16.9 MB of
// runs) stay in the row they started: the next line starts at its first column. An icon's
// bitmaps go through the same run decoder.
TEST(BmpDecoderTest, HostileEndlessLineStaysInItsRow) {
    const auto makeBitmap = [](const std::string& unit, int64_t columnsEach, int32_t height) {
        CBmpFile bmp;
        bmp.m_width = 4;
        bmp.m_height = height;
        bmp.m_bitCount = 8;
        bmp.m_compression = kBmpRle8;
        bmp.m_colorsUsed = 3;
        bmp.m_palette = {0x000000, 0x0000FF, 0x00FF00};
        // Two pixels of the first colour, then the endless line.
        bmp.m_rows = Row({2, 1});
        for (int64_t columns = 2; columns <= INT32_MAX; columns += columnsEach)
            bmp.m_rows += unit;
        // The next line: two pixels of the second colour.
        bmp.m_rows += Row({0, 0, 2, 2, 0, 1});
        return bmp.Build();
    };
    const auto makeIcon = [&](const std::string& unit, int64_t columnsEach) {
        // The lower half of a bare bitmap's rows is its mask.
        const std::string image = makeBitmap(unit, columnsEach, 4).substr(14);
        CByteWriter icon;
        icon.U16(0).U16(1).U16(1).U8(4).U8(2).U8(0).U8(0).U16(1).U16(8);
        icon.U32(static_cast<uint32_t>(image.size())).U32(22).Bytes(image);
        return icon.Text();
    };
    const std::string run = Row({255, 1});
    const std::string delta = Row({0, 2, 255, 0});
    const struct {
        const char* m_name;
        EDecoder m_decoder;
        std::string m_bytes;
        int32_t m_bottomPixels; // of the first colour
    } cases[] = {
        {"runs in a bitmap file", EDecoder::kBmp, makeBitmap(run, 255, 2), 4},
        {"deltas in a bitmap file", EDecoder::kBmp, makeBitmap(delta, 255, 2), 2},
        {"runs in an icon entry", EDecoder::kIcon, makeIcon(run, 255), 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        CFrameImage frames;
        EXPECT_EQ(DecodeBytes(test.m_decoder, test.m_bytes, &frames).m_result, 1);
        ASSERT_EQ(frames.GetFrameCount(), 1);
        for (int32_t x = 0; x < 4; ++x) {
            // The bottom row comes first.
            EXPECT_EQ(GetFramePixel(frames, 0, x, 1), x < test.m_bottomPixels ? 0xFF0000FFu : 0u)
                << x;
            EXPECT_EQ(GetFramePixel(frames, 0, x, 0), x < 2 ? 0xFF00FF00u : 0u) << x;
        }
    }
}

TEST(BmpDecoderTest, RefusesBadHeadersOnceRecognised) {
    struct {
        const char* m_name;
        int32_t m_width;
        int32_t m_height;
        int32_t m_bitCount;
        uint32_t m_compression;
    } const cases[] = {
        {"width 20001", 20001, 1, 24, 0},
        {"height 0", 1, 0, 24, 0},
        {"height -20001", 1, -20001, 24, 0},
        {"height of the most negative number", 1, INT32_MIN, 24, 0},
        {"bit count 7", 1, 1, 7, 0},
        {"RLE8 at 4 bits", 1, 1, 4, kBmpRle8},
        {"JPEG inside", 1, 1, 24, 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        CBmpFile bmp;
        bmp.m_width = test.m_width;
        bmp.m_height = test.m_height;
        bmp.m_bitCount = test.m_bitCount;
        bmp.m_compression = test.m_compression;
        bmp.m_rows = std::string(64, '\0');
        CFrameImage frames;
        const CDecodeOutcome outcome = DecodeIntoFrames(bmp.Build(), frames);
        EXPECT_EQ(outcome.m_result, 0);
        EXPECT_EQ(outcome.m_recognised, 1);
        EXPECT_EQ(frames.GetFrameCount(), 0);
    }
    CFrameImage frames;
    EXPECT_EQ(DecodeIntoFrames("BA" + std::string(60, '\0'), frames).m_recognised, 0);
}

// A file cut inside its rows keeps the rows read when partial pictures are accepted; every
// shorter prefix fails cleanly.
TEST(BmpDecoderTest, HostileCutFilesFailCleanly) {
    const std::string bytes = ReadFixture("bmp3_24.bmp");
    ASSERT_FALSE(bytes.empty());
    CFrameImage partial;
    EXPECT_EQ(DecodeIntoFrames(bytes.substr(0, bytes.size() - 20), partial, 1).m_result, 1);
    EXPECT_EQ(DecodeIntoFrames(bytes.substr(0, bytes.size() - 20), partial, 0).m_result, 0);
    for (size_t length = 0; length < bytes.size(); ++length) {
        CFrameImage frames;
        const CDecodeOutcome outcome = DecodeIntoFrames(bytes.substr(0, length), frames, 0);
        EXPECT_EQ(outcome.m_result, 0) << length;
        EXPECT_EQ(outcome.m_recognised, length >= 14 ? 1 : 0) << length;
    }
}

// A sink that refuses the picture ends the decode with 1; the caller sees no image.
TEST(BmpDecoderTest, RefusedImageEndsWithOne) {
    const std::string bytes = ReadFixture("bmp3_24.bmp");
    CPixelBudgetScope budget(10);
    CDibSection target;
    CDibImageSink sink(&target);
    EXPECT_EQ(DecodeBytes(EDecoder::kBmp, bytes, &sink).m_result, 1);
    EXPECT_FALSE(sink.HasImage());
}

} // namespace
} // namespace tollaven::testing
