#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/buffer_image_sink.h"
#include "imaging/color_table.h"
#include "imaging/dib_image_sink.h"
#include "imaging/dib_section.h"
#include "tests/imaging/decoder_test_support.h"
#include "tests/imaging/gif_test_support.h"
#include "tests/imaging/imaging_test_support.h"

namespace tollaven::testing {
namespace {

// A GIF with a global table of 16 colours: entry i is red 16 i, green 255 - 16 i, blue i.
class CGifWriter {
public:
    explicit CGifWriter(int32_t width = 4, int32_t height = 4) {
        m_file.Bytes("GIF89a").U16(width).U16(height).U8(0x80 | 3).U8(0).U8(0);
        for (int32_t i = 0; i < 16; ++i)
            m_file.U8(16 * i).U8(255 - 16 * i).U8(i);
    }
    static uint32_t Color(int32_t index) {
        return 0xFF000000u | uint32_t(16 * index) << 16 | uint32_t(255 - 16 * index) << 8 |
               uint32_t(index);
    }
    CGifWriter& Control(uint8_t flags, uint16_t delay, uint8_t transparent) {
        m_file.U8(0x21).U8(0xF9).U8(4).U8(flags).U16(delay).U8(transparent).U8(0);
        return *this;
    }
    // An image of the given LZW data (minimum code size 4, then sub-blocks).
    CGifWriter& ImageData(int32_t width, int32_t height, const std::string& data) {
        m_file.U8(0x2C).U16(0).U16(0).U16(width).U16(height).U8(0).U8(4).Bytes(data);
        return *this;
    }
    CGifWriter& Image(int32_t width, int32_t height, const std::vector<uint8_t>& indices,
                      uint8_t flags = 0) {
        CLzwWriter lzw(4);
        lzw.Literals(indices);
        m_file.U8(0x2C).U16(0).U16(0).U16(width).U16(height).U8(flags).U8(4).Bytes(lzw.Finish());
        return *this;
    }
    std::string Finish() { return m_file.Text() + ";"; }
    std::string Unfinished() const { return m_file.Text(); }

private:
    CByteWriter m_file;
};

std::vector<uint8_t> Ramp(size_t count, int32_t modulo = 16) {
    std::vector<uint8_t> indices(count);
    for (size_t i = 0; i < count; ++i)
        indices[i] = static_cast<uint8_t>(i % modulo);
    return indices;
}

// What giflib makes of a file: every image expanded through its colour map to red, green, blue,
// alpha bytes (alpha 0 for the transparent index, which carries over to images without a
// control block of their own). False when giflib refuses the file.
bool ReadWithGiflib(const std::string& bytes, std::string& pixels, int32_t& frames) {
    struct CSource {
        const std::string* m_bytes;
        size_t m_at;
    } source{&bytes, 0};
    const InputFunc read = [](GifFileType* file, GifByteType* buffer, int length) {
        auto* from = static_cast<CSource*>(file->UserData);
        const size_t count =
            std::min(static_cast<size_t>(length), from->m_bytes->size() - from->m_at);
        std::memcpy(buffer, from->m_bytes->data() + from->m_at, count);
        from->m_at += count;
        return static_cast<int>(count);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read, &error);
    if (gif == nullptr)
        return false;
    const bool read_ok = DGifSlurp(gif) == GIF_OK;
    int transparent = -1;
    for (int i = 0; read_ok && i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control;
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK)
            transparent = control.TransparentColor;
        const ColorMapObject* map =
            image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        const int count = image.ImageDesc.Width * image.ImageDesc.Height;
        for (int at = 0; at < count; ++at) {
            const int index = image.RasterBits[at];
            uint8_t rgba[4] = {0, 0, 0, 255};
            if (index == transparent) {
                rgba[3] = 0;
            } else if (map == nullptr) {
                rgba[0] = rgba[1] = rgba[2] = static_cast<uint8_t>(index);
            } else if (index < map->ColorCount) {
                rgba[0] = map->Colors[index].Red;
                rgba[1] = map->Colors[index].Green;
                rgba[2] = map->Colors[index].Blue;
            }
            pixels.append(reinterpret_cast<const char*>(rgba), 4);
        }
    }
    frames = gif->ImageCount;
    DGifCloseFile(gif, &error);
    return read_ok;
}

void ExpectSameAsGiflib(const std::string& bytes) {
    std::string reference;
    int32_t frames = 0;
    ASSERT_TRUE(ReadWithGiflib(bytes, reference, frames));
    CFrameImage image;
    const CDecodeOutcome outcome = DecodeBytes(EDecoder::kGif, bytes, &image, 0);
    EXPECT_EQ(outcome.m_result, 1);
    ASSERT_EQ(image.GetFrameCount(), frames);
    ExpectFramesMatch(image, reference);
}

// Every GIF fixture frame by frame, against giflib and ImageMagick's raw frames.
TEST(GifDecoderTest, DecodesFilesAsGiflibDoes) {
    const char* const files[] = {
        "anim.gif",      "interlaced.gif",           "transparent.gif",
        "video-001.gif", "video-001.interlaced.gif", "video-001.5bpp.gif",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFixture(name);
        ASSERT_FALSE(bytes.empty());
        ExpectSameAsGiflib(bytes);
        const std::string magick = ReadFixture(std::string(name) + ".rgba");
        if (!magick.empty()) {
            CFrameImage frames;
            DecodeBytes(EDecoder::kGif, bytes, &frames);
            ExpectFramesMatch(frames, magick);
        }
    }
}

// An animation: each frame in its place on the logical screen, with its disposal and time.
TEST(GifDecoderTest, FramesCarryPositionDisposalAndTime) {
    CFrameImage frames;
    ASSERT_EQ(DecodeBytes(EDecoder::kGif, ReadFixture("anim.gif"), &frames).m_result, 1);
    ASSERT_EQ(frames.GetFrameCount(), 3);
    struct {
        CFrameGeometry m_geometry;
        int32_t m_disposal;
    } const expected[] = {
        {{16, 16, 0, 0, 20, 16}, kDisposeLeave},
        {{9, 5, 3, 2, 20, 16}, kDisposeBackground},
        {{6, 4, 11, 9, 20, 16}, kDisposePrevious},
    };
    for (int32_t i = 0; i < 3; ++i) {
        const CImageHeader& header = frames.GetFrame(i)->GetHeader();
        EXPECT_EQ(std::memcmp(&header.m_geometry, &expected[i].m_geometry, sizeof(CFrameGeometry)),
                  0)
            << i;
        EXPECT_EQ(header.m_type, kImageGif);
        EXPECT_EQ(header.m_disposal, expected[i].m_disposal) << i;
        EXPECT_EQ(header.m_displayMilliseconds, 70) << i;
    }
}

// Control values stay until the next control block: a transparent index set before the first
// image applies to the second, which has no block of its own.
TEST(GifDecoderTest, ControlValuesCarryOver) {
    struct {
        uint16_t m_delay;
        int32_t m_milliseconds;
    } const cases[] = {{0, 1000}, {7, 70}};
    for (const auto& test : cases) {
        CGifWriter gif;
        gif.Control(1 | 3 << 2, test.m_delay, 1).Image(2, 1, {1, 2}).Image(2, 1, {1, 2});
        CFrameImage frames;
        ASSERT_EQ(DecodeBytes(EDecoder::kGif, gif.Finish(), &frames).m_result, 1);
        ASSERT_EQ(frames.GetFrameCount(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            const CImageHeader& header = frames.GetFrame(i)->GetHeader();
            EXPECT_EQ(header.m_displayMilliseconds, test.m_milliseconds);
            EXPECT_EQ(header.m_disposal, kDisposePrevious);
            EXPECT_EQ(header.m_transparentKey.m_flag, 1u);
            EXPECT_EQ(GetFramePixel(frames, i, 0, 0) >> 24, 0u);
            EXPECT_EQ(GetFramePixel(frames, i, 1, 0), CGifWriter::Color(2));
        }
    }
}

TEST(GifDecoderTest, InterlacedRowsGoToTheirPasses) {
    CGifWriter gif(1, 10);
    gif.Image(1, 10, Ramp(10), 0x40);
    CFrameImage frames;
    ASSERT_EQ(DecodeBytes(EDecoder::kGif, gif.Finish(), &frames).m_result, 1);
    const int32_t rowOfStored[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int32_t stored = 0; stored < 10; ++stored)
        EXPECT_EQ(GetFramePixel(frames, 0, 0, rowOfStored[stored]), CGifWriter::Color(stored));
}

// A single-picture sink keeps the first image and refuses the second: the decode still
// succeeds.
TEST(GifDecoderTest, BitmapSinkKeepsTheFirstImage) {
    CGifWriter gif;
    gif.Image(2, 1, {3, 4}).Image(2, 1, {5, 6});
    CDibSection target;
    CDibImageSink sink(&target);
    EXPECT_EQ(DecodeBytes(EDecoder::kGif, gif.Finish(), &sink).m_result, 1);
    EXPECT_EQ(target.GetBits()[0], CGifWriter::Color(3));
}

// A full table stops growing and 12-bit codes go on until a clear code; codes beyond the
// image's pixels are dropped and the next image still decodes.
TEST(GifDecoderTest, HostileDeferredClearAndSurplusCodesDecode) {
    const std::vector<uint8_t> pixels = Ramp(80 * 60, 13);
    CLzwWriter lzw(4);
    lzw.Literals(pixels);
    CLzwWriter surplus(4);
    surplus.Literals({7, 8, 9, 10, 11, 12});
    CGifWriter gif(80, 60);
    gif.ImageData(80, 60, lzw.Finish()).ImageData(2, 1, surplus.Finish()).Image(1, 1, {5});
    const std::string bytes = gif.Finish();
    CFrameImage frames;
    ASSERT_EQ(DecodeBytes(EDecoder::kGif, bytes, &frames, 0).m_result, 1);
    ASSERT_EQ(frames.GetFrameCount(), 3);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x)
            ASSERT_EQ(GetFramePixel(frames, 0, x, y), CGifWriter::Color(pixels[y * 80 + x]));
    EXPECT_EQ(GetFramePixel(frames, 1, 1, 0), CGifWriter::Color(8));
    EXPECT_EQ(GetFramePixel(frames, 2, 0, 0), CGifWriter::Color(5));
    ExpectSameAsGiflib(bytes);
}

// A file cut inside its second image: with partial pictures accepted both images stand, the
// second keeping the frame's fill (0) where its data is missing.
TEST(GifDecoderTest, CutSecondImage) {
    CGifWriter gif(16, 16);
    gif.Image(16, 16, Ramp(256)).Image(16, 16, Ramp(256));
    const std::string whole = gif.Unfinished();
    const std::string cut = whole.substr(0, whole.size() - 100);
    CFrameImage partial;
    ASSERT_EQ(DecodeBytes(EDecoder::kGif, cut, &partial, 1).m_result, 1);
    ASSERT_EQ(partial.GetFrameCount(), 2);
    EXPECT_EQ(GetFramePixel(partial, 1, 1, 0), CGifWriter::Color(1));
    EXPECT_EQ(GetFramePixel(partial, 1, 15, 15), 0u);
    CFrameImage strict;
    EXPECT_EQ(DecodeBytes(EDecoder::kGif, cut, &strict, 0).m_result, 0);
}

TEST(GifDecoderTest, HostileImagesEndTheDecode) {
    CByteWriter bigScreen;
    bigScreen.Bytes("GIF87a").U16(65535).U16(65535).U8(0).U8(0).U8(0);
    CLzwWriter one(2);
    one.Literals({1});
    bigScreen.U8(0x2C).U16(0).U16(0).U16(1).U16(1).U8(0).U8(2).Bytes(one.Finish()).U8(';');
    CFrameImage frames;
    ASSERT_EQ(DecodeBytes(EDecoder::kGif, bigScreen.Text(), &frames, 0).m_result, 1);
    ASSERT_EQ(frames.GetFrameCount(), 1);
    EXPECT_EQ(frames.GetFrame(0)->GetHeader().m_geometry.m_canvasWidth, 0);
    EXPECT_EQ(frames.GetFrame(0)->GetHeader().m_geometry.m_canvasHeight, 0);
    EXPECT_EQ(GetFramePixel(frames, 0, 0, 0), 0xFF010101u); // no colour table: grey

    struct {
        const char* m_name;
        std::string m_bytes;
        int32_t m_result;
    } const cases[] = {
        {"width 0", CGifWriter().Image(0, 1, {1}).Finish(), 0},
        {"end code before the last pixel", CGifWriter().Image(2, 2, {1, 2}).Finish(), 0},
        {"unknown block", CGifWriter().Image(1, 1, {1}).Finish() + "!", 1},
        {"an unknown block after an image", CGifWriter().Image(1, 1, {1}).Unfinished() + "x", 0},
        {"code past the table",
         CGifWriter().ImageData(2, 1, std::string("\x02\x10\x3F\x00", 4)).Finish(), 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        CFrameImage image;
        const CDecodeOutcome outcome = DecodeBytes(EDecoder::kGif, test.m_bytes, &image, 0);
        EXPECT_EQ(outcome.m_result, test.m_result);
        EXPECT_EQ(outcome.m_recognised, 1);
    }
}

// A frame larger than the pixel budget is refused before its indices take memory.
TEST(GifDecoderTest, HostileFramePastThePixelBudget) {
    CPixelBudgetScope budget(1 << 20);
    CGifWriter gif;
    gif.Image(20000, 20000, {1});
    CFrameImage frames;
    EXPECT_EQ(DecodeBytes(EDecoder::kGif, gif.Finish(), &frames, 0).m_result, 1);
    EXPECT_EQ(frames.GetFrameCount(), 0);
}

// A frame that declares 20000 x 20000 but carries two and a quarter rows: only those rows
// reach the sink, the last in part, in the order the file stores them.
TEST(GifDecoderTest, HostileHugeFrameDeliversOnlyTheRowsItCarries) {
    const struct {
        const char* m_name;
        uint8_t m_flags;
        std::vector<int32_t> m_rows;
    } cases[] = {
        {"plain", 0, {0, 1, 2}},
        {"interlaced", 0x40, {0, 8, 16}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        CGifWriter gif(20000, 20000);
        gif.Image(20000, 20000, Ramp(45000), test.m_flags);
        CRecordingSink sink;
        EXPECT_EQ(DecodeBytes(EDecoder::kGif, gif.Finish(), &sink, 1).m_result, 1);
        ASSERT_EQ(sink.m_headers.size(), 1u);
        EXPECT_EQ(sink.m_headers[0].m_geometry.m_width, 20000);
        EXPECT_EQ(sink.m_rows, test.m_rows);
        EXPECT_EQ(sink.m_bytes, 45000);
    }
}

// The bytes of the surface's pages that are in memory: what has been written of it, since a
// new picture's pages are zero until then.
size_t CountResidentBytes(const CPixelSurface& surface) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(surface.m_bits) / page * page;
    const auto end = reinterpret_cast<uintptr_t>(surface.Row(surface.m_height));
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0)
        return SIZE_MAX;
    size_t pages = 0;
    for (unsigned char flags : resident)
        pages += flags & 1;
    return pages * page;
}

// A frame of 8000 x 8000 (256 MB of pixels) that carries two and a quarter rows brings in only
// the pages of those rows, whichever sink takes it: nothing fills or clears the rest.
TEST(GifDecoderTest, HostileHugeFrameBringsInOnlyItsRows) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator writes the memory it hands out, so every page "
                    "is resident whatever the decoder touches";
#endif
    CGifWriter gif(8000, 8000);
    gif.Image(8000, 8000, Ramp(18000));
    const std::string bytes = gif.Finish();
    CColorTable table(0, nullptr);
    CBufferImageSink tableSink(&table);
    CDibSection bitmap;
    CDibImageSink bitmapSink(&bitmap);
    CFrameImage frames;
    const struct {
        const char* m_name;
        CImageSink* m_sink;
    } sinks[] = {
        {"table", &tableSink},
        {"bitmap", &bitmapSink},
        {"frame", &frames},
    };
    for (const auto& sink : sinks) {
        SCOPED_TRACE(sink.m_name);
        EXPECT_EQ(DecodeBytes(EDecoder::kGif, bytes, sink.m_sink, 1).m_result, 1);
        const CPixelSurface surface = sink.m_sink->GetSurface();
        ASSERT_EQ(surface.m_height, 8000);
        EXPECT_EQ(surface.Row(2)[1999], CGifWriter::Color(17999 % 16));
        EXPECT_EQ(surface.Row(2)[2000], 0u);
        EXPECT_LT(CountResidentBytes(surface), size_t{16} << 20);
    }
}

TEST(GifDecoderTest, HostilePrefixesFailCleanly) {
    const std::string bytes = ReadFixture("anim.gif");
    ASSERT_FALSE(bytes.empty());
    for (size_t length = 0; length < bytes.size(); ++length) {
        CFrameImage frames;
        const CDecodeOutcome outcome =
            DecodeBytes(EDecoder::kGif, bytes.substr(0, length), &frames, 0);
        EXPECT_EQ(outcome.m_result, 0) << length;
        EXPECT_EQ(outcome.m_recognised, length >= 6 ? 1 : 0) << length;
    }
}

// Every GIF that came with the system decodes as giflib decodes it.
TEST(GifDecoderTest, SystemGifsMatchGiflib) {
    int32_t compared = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr/share", std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error || it->path().extension() != ".gif" || !it->is_regular_file(error))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::string reference;
        int32_t frames = 0;
        if (bytes.size() > (4 << 20) || !ReadWithGiflib(bytes, reference, frames))
            continue;
        SCOPED_TRACE(it->path().string());
        ExpectSameAsGiflib(bytes);
        ++compared;
    }
    if (compared == 0)
        GTEST_SKIP() << "no GIF under /usr/share";
}

} // namespace
} // namespace tollaven::testing
