// The PNG decoder beside libpng's classic reader (memory source, blue, green, red, alpha out) on
// 3000 x 2000 photo-like pictures: RGB and RGBA at 8 bits, RGB at 16, 256-colour palette, 1-bit
// grey and Adam7 RGB, and one 256 x 256 RGB for the cost of a call. The files are made once, in
// memory, by libpng's writer. Each case also reports the peak memory of one decode run alone in
// a child process (libpng streams its rows; this decoder holds the inflated image), beside the
// 32-bit frame's own size.
#ifdef TOLLAVEN_HAVE_LIBPNG

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "imaging/buffer_image_sink.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/color_table.h"
#include "imaging/png_decoder.h"

namespace {

using namespace tollaven;
using bench::MeasurePeakMiB;

// Each row of kCases describes one picture, and the benchmark argument is the index into that
// table. GetPng has MakePng encode the picture on first use and keeps the bytes, so both decoders
// read the same file and its making stays outside the timed loops. DecodeWithUs and
// DecodeWithLibpng each do one full decode; the benchmarks time them in a loop and then run them
// once more through MeasurePeakMiB for the memory figure.
struct CCase {
    const char* m_name;
    int32_t m_width;
    int32_t m_height;
    int m_colorType;
    int m_depth;
    int m_interlace;
};

// The order matters: the benchmarks pick a row by its index, and their DenseRange bounds must
// cover the table.
const CCase kCases[] = {
    {"RGB8", 3000, 2000, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE},
    {"RGBA8", 3000, 2000, PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE},
    {"RGB16", 3000, 2000, PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE},
    {"palette8", 3000, 2000, PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE},
    {"grey1", 3000, 2000, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE},
    {"Adam7 RGB8", 3000, 2000, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7},
    {"RGB8 256x256", 256, 256, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE},
};

// A xorshift step kept in the caller's state. The state must not start at zero, since zero only
// ever yields zero; from a fixed start the pictures are the same in every run.
uint32_t NextNoise(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Smooth colour fields with a little noise, as a photograph's samples run.
std::string MakePng(const CCase& c) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The writer gets the string as its io pointer, because a lambda passed as a C callback cannot
    // capture it.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(c.m_width),
                 static_cast<png_uint_32>(c.m_height), c.m_depth, c.m_colorType, c.m_interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i),
                      static_cast<png_byte>(i * 7)};
    if (c.m_colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    const int channels = c.m_colorType == PNG_COLOR_TYPE_RGB    ? 3
                         : c.m_colorType == PNG_COLOR_TYPE_RGBA ? 4
                                                                : 1;
    // Rounded up to whole bytes: 3000 one-bit pixels take 375 bytes, 3000 RGB pixels at 16 bits
    // take 18000.
    const size_t rowBytes = (static_cast<size_t>(c.m_width) * channels * c.m_depth + 7) / 8;
    std::vector<png_byte> image(rowBytes * c.m_height);
    uint32_t state = 2463534242u;
    for (int32_t y = 0; y < c.m_height; ++y)
        for (size_t i = 0; i < rowBytes; ++i) {
            const uint32_t noise = NextNoise(state) & 7;
            const size_t x = i / channels;
            // At 1 bit a byte holds eight pixels, so x / 4 changes every 32 pixels and gives a
            // checker of two bit patterns, without noise. Otherwise slow ramps along x and y, an
            // offset of 40 per channel and noise of 0 to 7 add up, wrapping at 256. At 16 bits the
            // two bytes of a sample are filled as separate values, so x runs to 5999.
            image[y * rowBytes + i] =
                c.m_depth == 1 ? static_cast<png_byte>(((x / 4 + y / 16) & 1) != 0 ? 0xF0 : 0x0F)
                               : static_cast<png_byte>(x / 12 + y / 9 + (i % channels) * 40 +
                                                       (x * y) / 50000 + noise);
        }
    std::vector<png_bytep> rows(c.m_height);
    for (int32_t y = 0; y < c.m_height; ++y)
        rows[y] = &image[y * rowBytes];
    // Writes every pass itself, so the Adam7 case needs no loop of its own.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

const std::string& GetPng(int64_t which) {
    // Sized once and never grown, so the references handed out stay valid while other slots are
    // filled.
    static std::vector<std::string> files(std::size(kCases));
    if (files[which].empty())
        files[which] = MakePng(kCases[which]);
    return files[which];
}

void DecodeWithUs(const std::string& bytes, CColorTable& target) {
    CBufferReadStream stream(bytes.data(), bytes.size());
    CBufferImageSink sink(&target);
    int32_t recognised = 0;
    benchmark::DoNotOptimize(DecodePng(&stream, &sink, 0, &recognised));
}

// libpng's side: into a preallocated 32-bit buffer.
void DecodeWithLibpng(const std::string& bytes, std::vector<uint32_t>& pixels) {
    // The read position lives here for one decode; the callback reaches it through the io pointer
    // and moves it on by the length of each read.
    struct CSource {
        const std::string* m_bytes;
        size_t m_at;
    } source{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t length) {
        auto* from = static_cast<CSource*>(png_get_io_ptr(p));
        std::memcpy(out, from->m_bytes->data() + from->m_at, length);
        from->m_at += length;
    });
    png_read_info(png, info);
    // From here to the alpha step the transformations bring every case to four bytes a pixel in
    // the order blue, green, red, alpha: palette and 1-bit grey widen to 8 bits, grey becomes RGB,
    // 16 bits are cut to 8, and pictures without alpha get 0xFF. The row pointers below rely on
    // that size.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Must come before png_read_update_info, so that png_read_image can merge the Adam7 passes
    // into full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Sized before the row pointers are taken, as growing would move the pixels. Later passes over
    // the same picture find the size already right and allocate nothing.
    pixels.resize(static_cast<size_t>(width) * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(&pixels[static_cast<size_t>(y) * width]);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
}

void BM_PngDecoder(benchmark::State& state) {
    const std::string& bytes = GetPng(state.range(0));
    CColorTable target(0, nullptr);
    for (auto _ : state)
        DecodeWithUs(bytes, target);
    // The file already exists when the child starts, so encoding it does not count towards the
    // peak. The child decodes into a target of its own rather than the one the timed loop has
    // used.
    state.counters["peak MiB"] = MeasurePeakMiB([&bytes] {
        CColorTable fresh(0, nullptr);
        DecodeWithUs(bytes, fresh);
    });
    const CCase& c = kCases[state.range(0)];
    // Four bytes a pixel: 3000 x 2000 gives about 22.9 MiB, 256 x 256 gives 0.25.
    state.counters["frame MiB"] = 4.0 * c.m_width * c.m_height / (1024 * 1024);
    state.SetLabel(kCases[state.range(0)].m_name);
}
BENCHMARK(BM_PngDecoder)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_PngLibpng(benchmark::State& state) {
    const std::string& bytes = GetPng(state.range(0));
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        DecodeWithLibpng(bytes, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    // An empty vector makes the frame's allocation part of the peak; the loop's vector already has
    // its full size.
    state.counters["peak MiB"] = MeasurePeakMiB([&bytes] {
        std::vector<uint32_t> fresh;
        DecodeWithLibpng(bytes, fresh);
    });
    state.SetLabel(kCases[state.range(0)].m_name);
}
BENCHMARK(BM_PngLibpng)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace

#endif
