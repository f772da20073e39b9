// Crafted pictures that declare far more than their data carries, each beside a real picture of
// the same format and about the same file size: a GIF frame of 20000 x 20000 with a few hundred
// bytes of LZW data, progressive JPEG files of 21.5 KB and 975 KB whose frame header claims
// 20000 x 20000 (the scans of a smaller picture), and an icon whose 64 entries all point at one
// large PNG. Each decode goes into a frame image at the program's pixel budget, as the content
// pane loads a picture, and reports beside its time the peak memory of one decode run alone in
// a child process. The files are made once, in memory.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/frame_image.h"
#include "imaging/gif_decoder.h"
#include "imaging/icon_decoder.h"
#include "imaging/jpeg_decoder.h"
#include "tests/imaging/gif_test_support.h"
#include "tests/imaging/jpeg_test_support.h"

namespace {

using namespace tollaven;
using bench::MeasurePeakMiB;

void PutLe16(std::string& out, uint32_t value) {
    out += static_cast<char>(value);
    out += static_cast<char>(value >> 8);
}

void PutLe32(std::string& out, uint32_t value) {
    PutLe16(out, value);
    PutLe16(out, value >> 16);
}

void PutBe32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift);
}

// A GIF of one width x height frame of 16 grey levels whose LZW data holds `indices`.
std::string MakeGif(int32_t width, int32_t height, const std::vector<uint8_t>& indices) {
    std::string gif = "GIF89a";
    PutLe16(gif, static_cast<uint32_t>(width));
    PutLe16(gif, static_cast<uint32_t>(height));
    gif += std::string("\x83\0\0", 3);
    for (int32_t i = 0; i < 16; ++i)
        gif += std::string(3, static_cast<char>(i * 17));
    gif += '\x2C';
    for (int32_t value : {0, 0, width, height})
        PutLe16(gif, static_cast<uint32_t>(value));
    gif += std::string("\0\4", 2);
    testing::CLzwWriter lzw(4);
    lzw.Literals(indices);
    return gif + lzw.Finish() + ";";
}

std::vector<uint8_t> MakeIndices(size_t count, bool random) {
    std::vector<uint8_t> indices(count);
    uint32_t noise = 2463534242u;
    for (size_t i = 0; i < count; ++i) {
        noise = noise * 1103515245u + 12345u;
        indices[i] = static_cast<uint8_t>(random ? noise >> 28 : i % 16);
    }
    return indices;
}

void PutPngChunk(std::string& png, const char* type, const std::string& data) {
    PutBe32(png, static_cast<uint32_t>(data.size()));
    const std::string typed = type + data;
    png += typed;
    PutBe32(png, static_cast<uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// A side x side RGBA PNG of soft gradients, compressed hard: a large picture in few bytes.
std::string MakePng(int32_t side) {
    std::string rows;
    for (int32_t y = 0; y < side; ++y) {
        rows += '\0';
        for (int32_t x = 0; x < side; ++x)
            rows += {static_cast<char>(x / 16), static_cast<char>(y / 16), '\x40', '\xFF'};
    }
    std::string packed(compressBound(rows.size()), '\0');
    uLongf packedSize = packed.size();
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 9);
    packed.resize(packedSize);
    std::string header;
    PutBe32(header, static_cast<uint32_t>(side));
    PutBe32(header, static_cast<uint32_t>(side));
    header += std::string("\x08\x06\0\0\0", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    PutPngChunk(png, "IHDR", header);
    PutPngChunk(png, "IDAT", packed);
    PutPngChunk(png, "IEND", "");
    return png;
}

// An icon of `entries` directory entries that all point at the image, padded to `size` bytes.
std::string MakeIcon(const std::string& image, int32_t entries, size_t size = 0) {
    std::string icon;
    for (int32_t value : {0, 1, entries})
        PutLe16(icon, static_cast<uint32_t>(value));
    for (int32_t i = 0; i < entries; ++i) {
        // Sides 0 (256), no palette, one plane, 32 bits, then the image's size and offset.
        icon += std::string("\0\0\0\0\1\0\x20\0", 8);
        PutLe32(icon, static_cast<uint32_t>(image.size()));
        PutLe32(icon, static_cast<uint32_t>(6 + 16 * entries));
    }
    icon += image;
    if (icon.size() < size)
        icon.resize(size, '\0');
    return icon;
}

// A real progressive JPEG of at least `size` bytes: the smallest square of grainy fields that
// reaches it.
std::string MakeJpegOfSize(size_t size) {
    int32_t side = 64;
    std::string jpeg;
    while ((jpeg = testing::EncodeJpeg({side, side, 3, 85, true, false, false})).size() < size)
        side += side / 32;
    return jpeg;
}

// A real GIF of at least `size` bytes: the smallest square of random indices that reaches it.
std::string MakeGifOfSize(size_t size) {
    int32_t side = 8;
    std::string gif;
    while ((gif = MakeGif(side, side, MakeIndices(size_t(side) * side, true))).size() < size)
        ++side;
    return gif;
}

struct CCase {
    const char* m_name;
    std::string m_bytes;
    int32_t (*m_decode)(IByteStream*, IImageSink*, int32_t, int32_t*);
};

int32_t DecodeGif(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                  int32_t* recognised) {
    return CGifDecoder().DecodeGif(stream, sink, acceptPartial, recognised);
}

const std::vector<CCase>& GetCases() {
    static const std::vector<CCase> cases = [] {
        std::vector<CCase> made;
        const std::string hugeGif = MakeGif(20000, 20000, MakeIndices(600, false));
        made.push_back({"GIF 20000x20000 claim", hugeGif, DecodeGif});
        made.push_back({"GIF real", MakeGifOfSize(hugeGif.size()), DecodeGif});
        for (size_t size : {size_t{21500}, size_t{975000}}) {
            const std::string real = MakeJpegOfSize(size);
            made.push_back({"JPEG progressive 20000x20000 claim",
                            testing::WithSides(real, 20000, 20000), DecodeJpeg});
            made.push_back({"JPEG progressive real", real, DecodeJpeg});
        }
        const std::string png = MakePng(2048);
        const std::string crafted = MakeIcon(png, 64);
        made.push_back({"icon of 64 entries at one PNG", crafted, DecodeIco});
        made.push_back({"icon of one entry", MakeIcon(png, 1, crafted.size()), DecodeIco});
        return made;
    }();
    return cases;
}

void DecodeOnce(const CCase& test) {
    CBufferReadStream stream(test.m_bytes.data(), test.m_bytes.size());
    CFrameImage frames;
    int32_t recognised = 0;
    benchmark::DoNotOptimize(test.m_decode(&stream, &frames, 1, &recognised));
}

void BM_HostileImage(benchmark::State& state) {
    const CCase& test = GetCases()[static_cast<size_t>(state.range(0))];
    for (auto _ : state)
        DecodeOnce(test);
    state.counters["peak MiB"] = MeasurePeakMiB([&test] { DecodeOnce(test); });
    state.counters["file KB"] = static_cast<double>(test.m_bytes.size()) / 1000.0;
    state.SetLabel(test.m_name);
}
BENCHMARK(BM_HostileImage)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

} // namespace
