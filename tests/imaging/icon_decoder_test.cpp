#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/pixel_budget.h"
#include "tests/imaging/decoder_test_support.h"
#include "tests/imaging/imaging_test_support.h"

namespace tollaven::testing {
namespace {

// An icon file of the given entries, each a bare bitmap (or any bytes) in directory order. The
// width and height bytes come from the caller: 0 means 256.
std::string MakeIcon(const std::vector<std::string>& images, uint8_t widthByte = 32,
                     uint16_t type = 1) {
    CByteWriter file;
    file.U16(0).U16(type).U16(static_cast<uint32_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const std::string& image : images) {
        file.U8(widthByte).U8(widthByte).U8(0).U8(0).U16(1).U16(32);
        file.U32(static_cast<uint32_t>(image.size())).U32(offset);
        offset += static_cast<uint32_t>(image.size());
    }
    for (const std::string& image : images)
        file.Bytes(image);
    return file.Text();
}

// A side x side bare 32-bit bitmap whose pixels are `pixel` (blue, green, red, fourth byte) and
// whose AND mask is a checker of 8-pixel squares.
std::string MakeCheckerDib(int32_t side, uint32_t pixel) {
    CByteWriter dib;
    dib.U32(40).U32(side).U32(2 * side).U16(1).U16(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    for (int32_t i = 0; i < side * side; ++i)
        dib.U32(pixel);
    const int32_t maskStride = (side + 31) / 32 * 4;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t byte = 0; byte < maskStride; ++byte)
            dib.U8((y / 8 + byte) % 2 == 0 ? 0xFF : 0x00);
    return dib.Text();
}

bool IsMaskedInChecker(int32_t x, int32_t y, int32_t side) {
    const int32_t stored = side - 1 - y; // rows run bottom-up
    return (stored / 8 + x / 8) % 2 == 0;
}

// Of each file's entries the one of most bits is decoded: its pixels come last in the
// reference, after those of the entries before it.
TEST(IconDecoderTest, DecodesTheBestImageOfStandardWriters) {
    struct {
        const char* m_name;
        int32_t m_side;
        int32_t m_pixelsBefore;
    } const cases[] = {
        {"multi.ico", 48, 16 * 16 + 32 * 32}, // 16, 32 and 48 pixels at 32 bits, with masks
        {"pointer.cur", 32, 0},               // a cursor with its hot spot
        {"icon_png256.ico", 256, 16 * 16},    // its 256-pixel entry is a PNG file
        {"icon_palette.ico", 16, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        const std::string bytes = ReadFixture(test.m_name);
        ASSERT_FALSE(bytes.empty());
        CFrameImage frames;
        const CDecodeOutcome outcome = DecodeBytes(EDecoder::kIcon, bytes, &frames);
        EXPECT_EQ(outcome.m_result, 1);
        EXPECT_EQ(outcome.m_recognised, 1);
        ASSERT_EQ(frames.GetFrameCount(), 1);
        const CPixelSurface surface = frames.GetFrame(0)->GetSurface();
        EXPECT_EQ(surface.m_width, test.m_side);
        const std::string reference = ReadFixture(std::string(test.m_name) + ".rgba");
        size_t at = static_cast<size_t>(test.m_pixelsBefore) * 4;
        ExpectSurfaceMatches(surface, reference, at, 0);
        EXPECT_EQ(at, reference.size());
    }
}

// A 32 x 32 image (header height 64) has mask rows of 4 bytes. With every fourth byte 0 the
// pixels are opaque, and a set mask bit still makes its pixel transparent. The entry's width
// byte 0 (256) is no reason to refuse it: the image states its own size.
TEST(IconDecoderTest, MaskMakesPixelsTransparent) {
    CFrameImage frames;
    const std::string icon = MakeIcon({MakeCheckerDib(32, 0x00102030)}, 0);
    ASSERT_EQ(DecodeBytes(EDecoder::kIcon, icon, &frames).m_result, 1);
    ASSERT_EQ(frames.GetFrameCount(), 1);
    const CImageHeader& header = frames.GetFrame(0)->GetHeader();
    EXPECT_EQ(header.m_geometry.m_width, 32);
    EXPECT_EQ(header.m_geometry.m_height, 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            if (IsMaskedInChecker(x, y, 32))
                ASSERT_EQ(GetFramePixel(frames, 0, x, y) >> 24, 0u) << x << "," << y;
            else
                ASSERT_EQ(GetFramePixel(frames, 0, x, y), 0xFF102030u) << x << "," << y;

    // With alpha of its own the image keeps it.
    CFrameImage alpha;
    ASSERT_EQ(
        DecodeBytes(EDecoder::kIcon, MakeIcon({MakeCheckerDib(32, 0x80102030)}), &alpha).m_result,
        1);
    EXPECT_EQ(GetFramePixel(alpha, 0, 0, 0), 0x80102030u);
}

// An icon of `entries` directory entries that all point at one image.
std::string MakeIconOfOneImage(const std::string& image, int32_t entries) {
    CByteWriter file;
    file.U16(0).U16(1).U16(static_cast<uint32_t>(entries));
    for (int32_t i = 0; i < entries; ++i) {
        file.U8(0).U8(0).U8(0).U8(0).U16(1).U16(32);
        file.U32(static_cast<uint32_t>(image.size())).U32(6 + 16 * entries);
    }
    return file.Bytes(image).Text();
}

// Only the picked image is decoded, however many entries point at it; the pick is the image of
// most bits the pixel budget holds, the first of equals.
TEST(IconDecoderTest, DecodesOnlyThePickedImage) {
    const std::string withPng = ReadFixture("icon_png256.ico");
    const size_t png = withPng.find("\x89PNG");
    ASSERT_NE(png, std::string::npos);
    struct {
        const char* m_name;
        std::string m_bytes;
        int64_t m_budget;
        int32_t m_side;
        uint32_t m_pixel; // at the top left, opaque
    } const cases[] = {
        {"64 entries at one PNG", MakeIconOfOneImage(withPng.substr(png), 64), kDefaultPixelBudget,
         256, 0},
        {"the largest in the middle",
         MakeIcon({MakeCheckerDib(8, 0x00000001), MakeCheckerDib(32, 0x00000002),
                   MakeCheckerDib(16, 0x00000003)}),
         kDefaultPixelBudget, 32, 0xFF000002},
        {"the first of equals",
         MakeIcon({MakeCheckerDib(16, 0x00000004), MakeCheckerDib(16, 0x00000005)}),
         kDefaultPixelBudget, 16, 0xFF000004},
        {"the largest past the budget",
         MakeIcon({MakeCheckerDib(16, 0x00000006), MakeCheckerDib(32, 0x00000007)}), 16 * 16, 16,
         0xFF000006},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        CPixelBudgetScope budget(test.m_budget);
        CFrameImage frames;
        EXPECT_EQ(DecodeBytes(EDecoder::kIcon, test.m_bytes, &frames).m_result, 1);
        ASSERT_EQ(frames.GetFrameCount(), 1);
        const CPixelSurface surface = frames.GetFrame(0)->GetSurface();
        EXPECT_EQ(surface.m_width, test.m_side);
        EXPECT_EQ(surface.m_height, test.m_side);
        if (test.m_pixel != 0) {
            // The top left pixel is the last stored row's first, outside the mask's squares.
            const bool masked = IsMaskedInChecker(0, 0, test.m_side);
            EXPECT_EQ(surface.Row(0)[0], masked ? 0u : test.m_pixel);
        }
    }
}

// An entry that cannot be decoded is skipped; the file fails only when no entry gives an
// image, and then as an icon.
TEST(IconDecoderTest, SkipsEntriesThatDoNotDecode) {
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(40, '\0');
    // A 256 x 256 picture's signature and header, and no data.
    const std::string withPng = ReadFixture("icon_png256.ico");
    const std::string pngHead =
        withPng.substr(withPng.find("\x89PNG"), 8 + 25) + std::string(40, '\0');
    struct {
        const char* m_name;
        std::string m_bytes;
        int32_t m_result;
        int32_t m_recognised;
        int32_t m_frames;
    } const cases[] = {
        {"PNG entry beside a bitmap", MakeIcon({png, MakeCheckerDib(8, 0xFF0000FF)}), 1, 1, 1},
        {"PNG entry alone", MakeIcon({png}), 0, 1, 0},
        // The picked entry (the most bits) whose data does not decode gives way to the next.
        {"the largest does not decode", MakeIcon({MakeCheckerDib(8, 0xFF0000FF), pngHead}), 1, 1,
         1},
        {"no entries", MakeIcon({}), 0, 1, 0},
        {"cursor type", MakeIcon({MakeCheckerDib(8, 0xFF0000FF)}, 8, 2), 1, 1, 1},
        {"type 3", MakeIcon({MakeCheckerDib(8, 0xFF0000FF)}, 8, 3), 0, 0, 0},
        {"reserved word set", "\x01" + MakeIcon({MakeCheckerDib(8, 0)}).substr(1), 0, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        CFrameImage frames;
        const CDecodeOutcome outcome = DecodeBytes(EDecoder::kIcon, test.m_bytes, &frames);
        EXPECT_EQ(outcome.m_result, test.m_result);
        EXPECT_EQ(outcome.m_recognised, test.m_recognised);
        EXPECT_EQ(frames.GetFrameCount(), test.m_frames);
    }
}

TEST(IconDecoderTest, HostileDirectoriesFailCleanly) {
    // 1024 entries, each pointing past the end.
    CByteWriter far;
    far.U16(0).U16(1).U16(1024);
    for (int32_t i = 0; i < 1024; ++i)
        far.U8(16).U8(16).U8(0).U8(0).U16(1).U16(32).U32(1000).U32(0xFFFFFF00u - i);
    CFrameImage frames;
    CDecodeOutcome outcome = DecodeBytes(EDecoder::kIcon, far.Text(), &frames);
    EXPECT_EQ(outcome.m_result, 0);
    EXPECT_EQ(outcome.m_recognised, 1);

    // 1025 entries is no icon.
    CByteWriter many;
    many.U16(0).U16(1).U16(1025).Zeros(1025 * 16);
    EXPECT_EQ(DecodeBytes(EDecoder::kIcon, many.Text(), &frames).m_recognised, 0);

    // Every prefix of a 32 x 32 4-bit cursor: its colour rows end at byte 638, after them only
    // the mask is missing, and an image without its mask is still an image.
    const std::string bytes = ReadFixture("pointer.cur");
    ASSERT_EQ(bytes.size(), 766u);
    for (size_t length = 0; length < bytes.size(); ++length) {
        CFrameImage cut;
        outcome = DecodeBytes(EDecoder::kIcon, bytes.substr(0, length), &cut, 0);
        EXPECT_EQ(outcome.m_result, length >= 638 ? 1 : 0) << length;
        EXPECT_EQ(outcome.m_recognised, length >= 6 ? 1 : 0) << length;
    }
}

} // namespace
} // namespace tollaven::testing
