#include <gtest/gtest.h>
#include <malloc.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/codec/crc32.h"
#include "imaging/image_sink.h"
#include "imaging/png_decoder.h"
#include "tests/imaging/decoder_test_support.h"

namespace tollaven::testing {
namespace {

// PNG files chunk by chunk, big-endian, each chunk with its CRC.
class CPngWriter {
public:
    CPngWriter() { m_bytes.append("\x89PNG\r\n\x1a\n", 8); }
    CPngWriter& Chunk(std::string_view type, std::string_view data) {
        const std::string body = std::string(type) + std::string(data);
        return Raw(Be32(static_cast<uint32_t>(data.size())) + body +
                   Be32(~UpdateCrc32(body.data(), static_cast<int64_t>(body.size()), ~0u)));
    }
    CPngWriter& Header(uint32_t width, uint32_t height, int32_t depth, int32_t colorType,
                       int32_t interlace = 0) {
        std::string data = Be32(width) + Be32(height);
        data += {static_cast<char>(depth), static_cast<char>(colorType), 0, 0,
                 static_cast<char>(interlace)};
        return Chunk("IHDR", data);
    }
    // The filtered rows (each with its filter byte), compressed into one IDAT.
    CPngWriter& Data(std::string_view rows) { return Chunk("IDAT", Compress(rows)); }
    CPngWriter& Raw(std::string_view bytes) {
        m_bytes.append(bytes);
        return *this;
    }
    std::string Finish() { return Chunk("IEND", "").m_bytes; }
    const std::string& Text() const { return m_bytes; }

    static std::string Be32(uint32_t value) {
        return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                static_cast<char>(value >> 8), static_cast<char>(value)};
    }
    static std::string Compress(std::string_view rows) {
        uLongf size = compressBound(static_cast<uLong>(rows.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 9);
        out.resize(size);
        return out;
    }

private:
    std::string m_bytes;
};

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values)
        out += static_cast<char>(value);
    return out;
}

// The pixels libpng's classic reader gives, as this program stores them (alpha, red, green,
// blue from the high byte down): every type expanded to 8-bit blue, green, red, alpha, 16-bit
// samples cut to their high byte, and tRNS made alpha for grey and palette images only. Empty
// when libpng refuses the file.
std::vector<uint32_t> ReadWithLibpng(const std::string& bytes, int32_t& width, int32_t& height) {
    struct CSource {
        const std::string* m_bytes;
        size_t m_at;
    } source{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint32_t> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t length) {
        auto* from = static_cast<CSource*>(png_get_io_ptr(p));
        if (from->m_bytes->size() - from->m_at < length)
            png_error(p, "short");
        std::memcpy(out, from->m_bytes->data() + from->m_at, length);
        from->m_at += length;
    });
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_bgr(png);
    if ((colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_PALETTE) &&
        png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    else if (colorType == PNG_COLOR_TYPE_RGB && png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_strip_alpha(png); // no transparency from an RGB key, as this program reads it
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = static_cast<int32_t>(png_get_image_width(png, info));
    height = static_cast<int32_t>(png_get_image_height(png, info));
    pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int32_t y = 0; y < height; ++y)
        rows.push_back(reinterpret_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * width));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels; // little-endian: blue, green, red, alpha bytes make one stored pixel
}

// Decodes with both readers and compares; a pixel libpng makes transparent compares by alpha.
void ExpectSameAsLibpng(const std::string& bytes) {
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> expected = ReadWithLibpng(bytes, width, height);
    ASSERT_FALSE(expected.empty()) << "libpng refuses the file";
    CFrameImage frames;
    CBufferReadStream stream(bytes.data(), bytes.size());
    int32_t recognised = 0;
    ASSERT_EQ(DecodePng(&stream, &frames, 0, &recognised), 1);
    ASSERT_EQ(frames.GetFrameCount(), 1);
    const CPixelSurface surface = frames.GetFrame(0)->GetSurface();
    ASSERT_EQ(surface.m_width, width);
    ASSERT_EQ(surface.m_height, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t want = expected[static_cast<size_t>(y) * width + x];
            const uint32_t got = surface.Row(y)[x];
            if (want >> 24 == 0)
                ASSERT_EQ(got >> 24, 0u) << x << "," << y;
            else
                ASSERT_EQ(got, want) << std::hex << x << "," << std::dec << y;
        }
}

CDecodeOutcome Decode(const std::string& bytes, CFrameImage& frames, int32_t acceptPartial = 0) {
    CBufferReadStream stream(bytes.data(), bytes.size());
    CDecodeOutcome outcome;
    outcome.m_result = DecodePng(&stream, &frames, acceptPartial, &outcome.m_recognised);
    return outcome;
}

// The files of ImageMagick and of the public conformance suite: every valid one decodes equal
// to libpng, and each broken one (named invalid-*) fails with the format recognised.
// The PNG fixtures, by their names under tests/imaging/data.
std::vector<std::string> FixtureNames() {
    const char* root = std::getenv("TOLLAVEN_SOURCE_DIR");
    const std::filesystem::path data =
        std::filesystem::path(root != nullptr ? root : ".") / "tests/imaging/data";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data))
        if (entry.path().extension() == ".png")
            names.push_back(entry.path().filename().string());
    for (const auto& entry : std::filesystem::directory_iterator(data / "pngsuite"))
        if (entry.path().extension() == ".png")
            names.push_back("pngsuite/" + entry.path().filename().string());
    return names;
}

TEST(PngDecoderTest, FixturesDecodeAsLibpngReadsThem) {
    const std::vector<std::string> names = FixtureNames();
    ASSERT_GE(names.size(), 60u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFixture(name);
        // Where this program reads a broken file differently from libpng: it checks no Adler-32
        // (the zlib data is whole otherwise), and an index beyond the palette is black.
        if (name == "pngsuite/invalid-zlib.png" || name == "pngsuite/invalid-palette.png") {
            CFrameImage frames;
            EXPECT_EQ(Decode(bytes, frames).m_result, 1);
            continue;
        }
        if (name.find("invalid-") != std::string::npos) {
            CFrameImage frames;
            const CDecodeOutcome outcome = Decode(bytes, frames);
            EXPECT_EQ(outcome.m_result, 0);
            EXPECT_EQ(outcome.m_recognised, 1);
            continue;
        }
        ExpectSameAsLibpng(bytes);
    }
}

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// Files made chunk by chunk: the result, and where it decodes, the first pixels of row 0.
TEST(PngDecoderTest, HandMadeChunks) {
    const std::string grey2x1 = Bytes({0, 255, 128});
    const std::string palette2 = Bytes({255, 0, 0, 0, 0, 255});
    struct {
        const char* m_name;
        std::string m_bytes;
        int32_t m_result;
        std::vector<uint32_t> m_pixels;
    } const cases[] = {
        {"plain grey",
         CPngWriter().Header(2, 1, 8, 0).Data(grey2x1).Finish(),
         1,
         {kWhite, 0xFF808080u}},
        {"wrong CRC on an ancillary chunk",
         CPngWriter()
             .Header(2, 1, 8, 0)
             .Raw(CPngWriter::Be32(1) + "tEXta" + CPngWriter::Be32(0))
             .Data(grey2x1)
             .Finish(),
         0,
         {}},
        {"PLTE after IDAT",
         CPngWriter().Header(2, 1, 8, 3).Data(Bytes({0, 0, 1})).Chunk("PLTE", palette2).Finish(),
         0,
         {}},
        {"IDAT tEXt IDAT",
         [] {
             const std::string data = CPngWriter::Compress(Bytes({0, 255, 128}));
             return CPngWriter()
                 .Header(2, 1, 8, 0)
                 .Chunk("IDAT", data.substr(0, 4))
                 .Chunk("tEXt", "a\0b")
                 .Chunk("IDAT", data.substr(4))
                 .Finish();
         }(),
         0,
         {}},
        {"IDAT split in two",
         [] {
             const std::string data = CPngWriter::Compress(Bytes({0, 255, 128}));
             return CPngWriter()
                 .Header(2, 1, 8, 0)
                 .Chunk("IDAT", data.substr(0, 4))
                 .Chunk("IDAT", data.substr(4))
                 .Finish();
         }(),
         1,
         {kWhite, 0xFF808080u}},
        {"PLTE of 771 bytes",
         CPngWriter()
             .Header(2, 1, 8, 3)
             .Chunk("PLTE", std::string(771, '\x10'))
             .Data(Bytes({0, 0, 1}))
             .Finish(),
         0,
         {}},
        {"PLTE of 768 bytes",
         CPngWriter()
             .Header(2, 1, 8, 3)
             .Chunk("PLTE", std::string(768, '\x10'))
             .Data(Bytes({0, 0, 255}))
             .Finish(),
         1,
         {0xFF101010u, 0xFF101010u}},
        {"palette without PLTE",
         CPngWriter().Header(2, 1, 8, 3).Data(Bytes({0, 0, 1})).Finish(),
         0,
         {}},
        // Two data bytes a row: the ninth pixel sits in the high bit of the second.
        {"1-bit grey of width 9",
         CPngWriter().Header(9, 2, 1, 0).Data(Bytes({0, 0xAA, 0x80, 0, 0x55, 0x00})).Finish(),
         1,
         {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite}},
        // Row 1, pixel 1: left, up and upper left are all 10, and 5 is added to that.
        {"Paeth with a = b = c",
         CPngWriter().Header(2, 2, 8, 0).Data(Bytes({0, 10, 10, 4, 0, 5})).Finish(),
         1,
         {0xFF0A0A0Au, 0xFF0A0A0Au}},
        {"palette with a one-byte tRNS of 0",
         CPngWriter()
             .Header(2, 1, 8, 3)
             .Chunk("PLTE", palette2)
             .Chunk("tRNS", Bytes({0}))
             .Data(Bytes({0, 0, 1}))
             .Finish(),
         1,
         {0x00000000u, 0xFF0000FFu}},
        {"grey tRNS 255",
         CPngWriter().Header(2, 1, 8, 0).Chunk("tRNS", Bytes({0, 255})).Data(grey2x1).Finish(),
         1,
         {0x00000000u, 0xFF808080u}},
        {"16-bit grey tRNS compares all 16 bits",
         CPngWriter()
             .Header(2, 1, 16, 0)
             .Chunk("tRNS", Bytes({0x12, 0x34}))
             .Data(Bytes({0, 0x12, 0x34, 0x12, 0x35}))
             .Finish(),
         1,
         {0x00000000u, 0xFF121212u}},
        {"RGB with tRNS",
         CPngWriter()
             .Header(1, 1, 8, 2)
             .Chunk("tRNS", Bytes({0, 1, 0, 2, 0, 3}))
             .Data(Bytes({0, 1, 2, 3}))
             .Finish(),
         1,
         {0xFF010203u}},
        {"bKGD only",
         CPngWriter().Header(2, 1, 8, 0).Chunk("bKGD", Bytes({0, 255})).Data(grey2x1).Finish(),
         1,
         {kWhite, 0xFF808080u}},
        {"16-bit RGB shows the high bytes",
         CPngWriter()
             .Header(1, 1, 16, 2)
             .Data(Bytes({0, 0x12, 0xFF, 0x34, 0x00, 0x56, 0x80}))
             .Finish(),
         1,
         {0xFF123456u}},
        {"a length of 0x10000000",
         CPngWriter().Header(2, 1, 8, 0).Raw(CPngWriter::Be32(0x10000000) + "tEXt").Finish(),
         0,
         {}},
        {"a non-letter type byte",
         CPngWriter().Header(2, 1, 8, 0).Chunk("tEX1", "").Data(grey2x1).Finish(),
         0,
         {}},
        {"IHDR not first",
         CPngWriter().Chunk("tEXt", "").Header(2, 1, 8, 0).Data(grey2x1).Finish(),
         0,
         {}},
        {"colour type 2 at 4 bits",
         CPngWriter().Header(1, 1, 4, 2).Data(Bytes({0, 0})).Finish(),
         0,
         {}},
        {"width 20001", CPngWriter().Header(20001, 1, 8, 0).Data(grey2x1).Finish(), 0, {}},
        {"filter type 5", CPngWriter().Header(2, 1, 8, 0).Data(Bytes({5, 1, 2})).Finish(), 0, {}},
        {"cut inside IDAT",
         [] {
             const std::string whole =
                 CPngWriter().Header(2, 1, 8, 0).Data(Bytes({0, 255, 128})).Text();
             return whole.substr(0, whole.size() - 6);
         }(),
         0,
         {}},
        {"no IEND", CPngWriter().Header(2, 1, 8, 0).Data(grey2x1).Text(), 0, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_name);
        CFrameImage frames;
        const CDecodeOutcome outcome = Decode(test.m_bytes, frames);
        EXPECT_EQ(outcome.m_recognised, 1);
        ASSERT_EQ(outcome.m_result, test.m_result);
        if (test.m_result == 0)
            continue;
        ASSERT_EQ(frames.GetFrameCount(), 1);
        EXPECT_EQ(frames.GetFrame(0)->GetHeader().m_type, kImagePng);
        // A transparent pixel compares by its alpha only.
        for (size_t x = 0; x < test.m_pixels.size(); ++x) {
            const uint32_t pixel = GetFramePixel(frames, 0, static_cast<int32_t>(x), 0);
            if (test.m_pixels[x] >> 24 == 0)
                EXPECT_EQ(pixel >> 24, 0u) << "pixel " << x;
            else
                EXPECT_EQ(pixel, test.m_pixels[x]) << "pixel " << x;
        }
    }
}

// Deflate data that ends after the first of two rows: the row it holds is shown when partial
// pictures are accepted, and the decode fails when they are not.
TEST(PngDecoderTest, ShortDeflateDataGivesTheRowsItHolds) {
    // Level 0 stores the rows as they are, so the stream can be cut between them.
    uLongf size = 64;
    std::string stored(size, '\0');
    const std::string rows = Bytes({0, 7, 9, 0, 1, 2});
    compress2(reinterpret_cast<Bytef*>(stored.data()), &size,
              reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 0);
    stored.resize(size);
    // 2 zlib bytes, 5 block header bytes, then the rows: keep the first row only.
    const std::string bytes =
        CPngWriter().Header(2, 2, 8, 0).Chunk("IDAT", stored.substr(0, 7 + 3)).Finish();
    CFrameImage partial;
    ASSERT_EQ(Decode(bytes, partial, 1).m_result, 1);
    EXPECT_EQ(GetFramePixel(partial, 0, 0, 0), 0xFF070707u);
    EXPECT_EQ(GetFramePixel(partial, 0, 1, 0), 0xFF090909u);
    CFrameImage whole;
    EXPECT_EQ(Decode(bytes, whole, 0).m_result, 0);
}

// Every PNG file under /usr/share that libpng reads decodes to the same pixels.
TEST(PngDecoderTest, SystemFilesDecodeAsLibpngReadsThem) {
    const std::filesystem::path root = "/usr/share";
    std::error_code error;
    int32_t compared = 0;
    for (std::filesystem::recursive_directory_iterator
             it(root, std::filesystem::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".png" || !it->is_regular_file(error))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        int32_t width = 0, height = 0;
        if (ReadWithLibpng(bytes, width, height).empty())
            continue;
        SCOPED_TRACE(it->path().string());
        ExpectSameAsLibpng(bytes);
        ++compared;
    }
    if (compared == 0)
        GTEST_SKIP() << "no PNG files under " << root;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtime answers it (sanitizer/allocator_interface.h, whose header not every
// compiler installation carries).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes of the heap in use, from the sanitizer's allocator where one replaces malloc.
size_t GetHeapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Takes the rows as they are decoded and keeps a hash of each converted row, never the image:
// the rows must come top to bottom, each once. Notes the most heap in use while rows come.
class CRowHashSink : public CImageSink {
public:
    bool TakesRowsAsDecoded() const override { return true; }
    bool Allocate(int32_t width, int32_t, int32_t) override {
        m_row.assign(static_cast<size_t>(width), 0);
        return true;
    }
    CPixelSurface GetSurface() override { return {}; }
    bool ConvertPixels(int32_t x, int32_t y, const uint8_t* data, int32_t byteCount,
                       const CColorTable* palette, const uint8_t* mask,
                       int32_t maskBytes) override {
        EXPECT_EQ(y, static_cast<int32_t>(m_hashes.size())) << "rows in order, each once";
        std::fill(m_row.begin(), m_row.end(), 0u);
        if (!ConvertIntoRow(m_row.data(), static_cast<int32_t>(m_row.size()), x, data, byteCount,
                            palette, mask, maskBytes))
            return false;
        m_hashes.push_back(HashRow(m_row.data(), m_row.size()));
        m_mostHeap = std::max(m_mostHeap, GetHeapBytesInUse());
        return true;
    }
    static uint64_t HashRow(const uint32_t* row, size_t count) {
        uint64_t hash = 14695981039346656037u;
        for (size_t i = 0; i < count; ++i)
            hash = (hash ^ row[i]) * 1099511628211u;
        return hash;
    }

    std::vector<uint32_t> m_row;
    std::vector<uint64_t> m_hashes;
    size_t m_mostHeap = 0;
};

// The row hashes of the whole decode of the same bytes.
std::vector<uint64_t> HashWholeDecode(const std::string& bytes, int32_t& result) {
    CFrameImage frames;
    result = Decode(bytes, frames, 1).m_result;
    std::vector<uint64_t> hashes;
    if (result == 0)
        return hashes;
    const CPixelSurface surface = frames.GetFrame(0)->GetSurface();
    for (int32_t y = 0; y < surface.m_height; ++y)
        hashes.push_back(
            CRowHashSink::HashRow(surface.Row(y), static_cast<size_t>(surface.m_width)));
    return hashes;
}

// A sink that takes rows as they are decoded gets the same rows as one given the image once the
// file is read, and the same result for every file, broken ones included.
TEST(PngDecoderTest, RowsAsDecodedAreTheRowsOfTheWholeDecode) {
    for (const std::string& name : FixtureNames()) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFixture(name);
        int32_t result = 0;
        const std::vector<uint64_t> whole = HashWholeDecode(bytes, result);
        CRowHashSink sink;
        CBufferReadStream stream(bytes.data(), bytes.size());
        int32_t recognised = 0;
        EXPECT_EQ(DecodePng(&stream, &sink, 1, &recognised), result);
        if (result != 0) {
            EXPECT_EQ(sink.m_hashes, whole);
        }
    }
}

// A picture's rows come with the decoder holding a few rows of it, not the inflated image: the
// heap in use while they come rises by less than a tenth of the image's bytes. Cut short, its
// data gives the rows it holds, as the whole decode does.
TEST(PngDecoderTest, RowsAsDecodedNeedNoBufferOfTheImage) {
    constexpr int32_t kWidth = 1500, kHeight = 1000;
    std::string rows;
    uint32_t state = 7;
    for (int32_t y = 0; y < kHeight; ++y) {
        rows += static_cast<char>(y % 5); // every filter type in turn
        for (int32_t i = 0; i < kWidth * 3; ++i) {
            state = state * 1103515245u + 12345u;
            rows += static_cast<char>(state >> 24);
        }
    }
    const std::string data = CPngWriter::Compress(rows);
    for (const size_t kept : {data.size(), data.size() / 2}) {
        SCOPED_TRACE(kept);
        const std::string bytes =
            CPngWriter().Header(kWidth, kHeight, 8, 2).Chunk("IDAT", data.substr(0, kept)).Finish();
        int32_t result = 0;
        const std::vector<uint64_t> whole = HashWholeDecode(bytes, result);
        ASSERT_EQ(result, 1);

        CRowHashSink sink;
        sink.m_hashes.reserve(static_cast<size_t>(kHeight));
        CBufferReadStream stream(bytes.data(), bytes.size());
        int32_t recognised = 0;
        const size_t before = GetHeapBytesInUse();
        ASSERT_EQ(DecodePng(&stream, &sink, 1, &recognised), 1);
        EXPECT_EQ(sink.m_hashes.size() == whole.size(), kept == data.size());
        EXPECT_GT(sink.m_hashes.size(), whole.size() / 3);
        EXPECT_TRUE(std::equal(sink.m_hashes.begin(), sink.m_hashes.end(), whole.begin()));
        EXPECT_LT(sink.m_mostHeap - before, rows.size() / 10);
    }
}

// A 1 x 1 image whose deflate data goes on for a gigabyte of zeros: only the two bytes the
// image needs are inflated.
TEST(PngDecoderTest, HostileDeflateBombIsCutAtTheImageSize) {
    z_stream stream{};
    ASSERT_EQ(deflateInit(&stream, 9), Z_OK);
    std::vector<uint8_t> zeros(1 << 20, 0);
    std::string compressed;
    std::vector<uint8_t> out(1 << 16);
    for (int32_t block = 0; block < 1024; ++block) {
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(zeros.size());
        const int flush = block == 1023 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    const std::string bytes = CPngWriter().Header(1, 1, 8, 0).Chunk("IDAT", compressed).Finish();
    CFrameImage frames;
    ASSERT_EQ(Decode(bytes, frames).m_result, 1);
    EXPECT_EQ(GetFramePixel(frames, 0, 0, 0), kBlack);
}

// Every prefix of a small interlaced file fails cleanly, the format recognised from 8 bytes on.
TEST(PngDecoderTest, HostileEveryPrefixFails) {
    const std::string bytes = ReadFixture("png_adam7_palette2.png");
    ASSERT_FALSE(bytes.empty());
    for (size_t length = 0; length < bytes.size(); ++length) {
        CFrameImage frames;
        const CDecodeOutcome outcome = Decode(bytes.substr(0, length), frames, 1);
        ASSERT_EQ(outcome.m_result, 0) << length;
        EXPECT_EQ(outcome.m_recognised, length >= 8 ? 1 : 0) << length;
    }
}

} // namespace
} // namespace tollaven::testing
