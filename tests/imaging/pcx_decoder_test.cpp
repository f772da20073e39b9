/*
 * Checks DecodePcx on fixture files, on small images built byte by byte, on cut-off input and on a
 * header that asks for too much. The tests reach the decoder through Decode, which reports the
 * result apart from whether the format was recognised, since a file can be known as PCX and still
 * be refused. Hand-made cases join MakeHeader, encoded rows and, for 256 colours, GreyPalette,
 * where each grey level equals its index, so a pixel shows which byte was decoded. One test
 * changes the pixel budget and has to put it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/pcx_decoder.h"
#include "imaging/pixel_budget.h"
#include "tests/imaging/decoder_test_support.h"

namespace tollaven::testing {
namespace {

CDecodeOutcome Decode(const std::string& bytes, CFrameImage& frames) {
    CBufferReadStream stream(bytes.data(), bytes.size());
    CDecodeOutcome outcome;
    outcome.m_result = DecodePcx(&stream, &frames, 1, &outcome.m_recognised);
    return outcome;
}

// A 128-byte header; the header palette's entry 1 is red, the rest black.
std::string MakeHeader(int32_t bitsPerPixel, int32_t planes, int32_t xmax, int32_t ymax,
                       int32_t bytesPerLine) {
    CByteWriter header;
    header.U8(10).U8(5).U8(1).U8(static_cast<uint32_t>(bitsPerPixel));
    // The minimum x and y are 0, so the size is one more than the maximum: an xmax of 2 gives
    // three pixels a row.
    header.U16(0).U16(0).U16(static_cast<uint32_t>(xmax)).U16(static_cast<uint32_t>(ymax));
    // The palette starts at offset 16: three zeros for entry 0, then 255 as the red byte of entry
    // 1. With the 44 zeros that makes 48 bytes, 16 entries of three.
    header.U16(72).U16(72).Zeros(3).U8(255).Zeros(44);
    header.U8(0).U8(static_cast<uint32_t>(planes)).U16(static_cast<uint32_t>(bytesPerLine));
    // The fields so far take 68 bytes, so 60 more fill the header. The image data must start at
    // exactly 128.
    header.Zeros(60);
    return header.Text();
}

// 256 grey levels after the marker byte.
std::string GreyPalette(uint8_t marker = 12) {
    // A whole palette is 1 + 256 * 3 = 769 bytes. Another marker value lets a case spoil only this
    // byte.
    std::string palette(1, static_cast<char>(marker));
    for (int32_t i = 0; i < 256; ++i)
        palette.append(3, static_cast<char>(i));
    return palette;
}

TEST(PcxDecoderTest, DecodesFilesOfStandardWriters) {
    struct {
        const char* m_name;
        int32_t m_result;
    } const cases[] = {
        {"pcx_palette8.pcx", 1},    // 256 colours, palette after the image
        {"pcx_rgb24.pcx", 1},       // three byte planes
        {"pcx_rgba32.pcx", 1},      // four byte planes, the fourth alpha
        {"pcx_ppm_mono.pcx", 1},    // 1 bit, black and white whatever the header palette says
        {"pcx_ppm_planes4.pcx", 1}, // four bit planes with the header palette
        {"pcx_ppm_8bit.pcx", 1},    {"pcx_ppm_24bit.pcx", 1},
        {"pcx_ppm_planes2.pcx", 0}, // two bit planes: no layout of this program
        {"pcx_ppm_packed.pcx", 0},  // two bits a pixel in one plane
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        const std::string bytes = ReadFixture(test.m_name);
        // Stops on an empty fixture, whose failed decode could otherwise pass for an expected
        // refusal.
        ASSERT_FALSE(bytes.empty());
        CFrameImage frames;
        const CDecodeOutcome outcome = Decode(bytes, frames);
        // Holds for the refused layouts too: they are recognised as PCX although their result is
        // 0.
        EXPECT_EQ(outcome.m_recognised, 1);
        ASSERT_EQ(outcome.m_result, test.m_result);
        if (test.m_result == 0)
            continue;
        ASSERT_EQ(frames.GetFrameCount(), 1);
        EXPECT_EQ(frames.GetFrame(0)->GetHeader().m_type, kImagePcx);
        ExpectFramesMatch(frames, ReadFixture(std::string(test.m_name) + ".rgba"));
    }
}

// Hand-made files: the result, and where it decodes, the pixels of row 0 then row 1.
TEST(PcxDecoderTest, HandMadeFiles) {
    constexpr uint32_t kGrey5 = 0xFF050505u;
    constexpr uint32_t kGrey7 = 0xFF070707u;
    // A data byte with its two high bits set is a run: the low six bits count how often the next
    // byte repeats. So 0xC3 0x05 gives 5, 5, 5, while 0xC0 0x09 uses up two bytes and gives
    // nothing. Planes follow each other within a row: 10 11, 20 21, 30 31 give the pixels 102030
    // and 112131. In the bit planes 0x40 sets pixel 1 in plane 0 only, hence index 1, the red
    // entry.
    struct {
        const char* m_name;
        std::string m_bytes;
        int32_t m_result;
        int32_t m_recognised;
        // Left empty where the decode fails. It may list fewer pixels than the image has: the
        // monochrome case names two of its ten.
        std::vector<uint32_t> m_pixels;
    } const cases[] = {
        {"run 0xC3 0x05 gives three fives",
         MakeHeader(8, 1, 2, 0, 3) + "\xC3\x05" + GreyPalette(),
         1,
         1,
         {kGrey5, kGrey5, kGrey5}},
        {"run 0xC0 gives nothing",
         MakeHeader(8, 1, 1, 0, 2) + std::string("\xC0\x09\x05\x07", 4) + GreyPalette(),
         1,
         1,
         {kGrey5, kGrey7}},
        {"a run across the line end",
         MakeHeader(8, 1, 1, 1, 2) + "\xC3\x05\x07" + GreyPalette(),
         1,
         1,
         {kGrey5, kGrey5, kGrey5, kGrey7}},
        {"no 12 marker", MakeHeader(8, 1, 1, 0, 2) + "\x05\x07" + GreyPalette(11), 0, 1, {}},
        {"short palette",
         MakeHeader(8, 1, 1, 0, 2) + "\x05\x07" + GreyPalette().substr(0, 700),
         0,
         1,
         {}},
        {"three byte planes",
         MakeHeader(8, 3, 1, 0, 2) + std::string("\x10\x11\x20\x21\x30\x31", 6),
         1,
         1,
         {0xFF102030u, 0xFF112131u}},
        {"four bit planes: plane 0 is the lowest bit",
         MakeHeader(1, 4, 1, 0, 1) + std::string("\x40\x00\x00\x00", 4),
         1,
         1,
         {kOpaqueBlack, 0xFFFF0000u}},
        {"monochrome",
         MakeHeader(1, 1, 9, 0, 2) + std::string("\x80\x40", 2),
         1,
         1,
         {0xFFFFFFFFu, kOpaqueBlack}},
        {"width 20000", MakeHeader(8, 1, 19999, 0, 20000) + "\xC0\x00", 0, 1, {}},
        {"width 20001", MakeHeader(8, 1, 20000, 0, 20001), 0, 1, {}},
        {"bytes per line below the width",
         MakeHeader(8, 3, 9, 0, 9) + std::string(30, '\0'),
         0,
         1,
         {}},
        {"1-bit bytes per line below the width",
         MakeHeader(1, 4, 8, 0, 1) + std::string(8, '\0'),
         0,
         1,
         {}},
        {"data ends inside a line", MakeHeader(8, 3, 1, 1, 2) + "\x01\x02\x03", 0, 1, {}},
        {"encoding 0",
         [] {
             std::string bytes = MakeHeader(8, 1, 1, 0, 2) + "\x05\x07" + GreyPalette();
             // Byte 2 is the encoding, which MakeHeader sets to 1. With 0 the file is not even
             // recognised, unlike a bad palette or width.
             bytes[2] = 0;
             return bytes;
         }(),
         0,
         0,
         {}},
        {"five planes", MakeHeader(8, 5, 1, 0, 2), 0, 0, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        CFrameImage frames;
        const CDecodeOutcome outcome = Decode(test.m_bytes, frames);
        EXPECT_EQ(outcome.m_recognised, test.m_recognised);
        ASSERT_EQ(outcome.m_result, test.m_result);
        if (test.m_result == 0)
            continue;
        const CPixelSurface surface = frames.GetFrame(0)->GetSurface();
        for (size_t i = 0; i < test.m_pixels.size(); ++i) {
            // The list runs row by row: in the 2 x 2 case, entry 2 is x 0, y 1.
            const auto x = static_cast<int32_t>(i % static_cast<size_t>(surface.m_width));
            const auto y = static_cast<int32_t>(i / static_cast<size_t>(surface.m_width));
            EXPECT_EQ(surface.Row(y)[x], test.m_pixels[i]) << x << "," << y;
        }
    }
}

// Every prefix of a small file of each layout fails cleanly.
TEST(PcxDecoderTest, HostileEveryPrefixFails) {
    for (const char* name : {"pcx_palette8.pcx", "pcx_rgb24.pcx", "pcx_ppm_planes4.pcx"}) {
        const std::string bytes = ReadFixture(name);
        ASSERT_FALSE(bytes.empty());
        // Stops one short of the full size, so the longest prefix lacks just the last byte and
        // must still fail.
        for (size_t length = 0; length < bytes.size(); ++length) {
            CFrameImage frames;
            ASSERT_EQ(Decode(bytes.substr(0, length), frames).m_result, 0) << name << length;
        }
    }
}

// A 20000 x 20000 256-colour header asks for a 400 MB buffer: with a small pixel budget it is
// refused before anything is allocated.
TEST(PcxDecoderTest, HostileHugeIndexedImageIsRefused) {
    const int64_t budget = GetPixelBudget();
    // About a million pixels, against the 400 million that the header below declares.
    SetPixelBudget(int64_t{1} << 20);
    CFrameImage frames;
    const CDecodeOutcome outcome =
        Decode(MakeHeader(8, 1, 19999, 19999, 20000) + "\xFF\x00", frames);
    // Restored before the checks, so that later tests in this process get the former budget
    // whatever these report.
    SetPixelBudget(budget);
    EXPECT_EQ(outcome.m_result, 0);
    EXPECT_EQ(outcome.m_recognised, 1);
}

} // namespace
} // namespace tollaven::testing
