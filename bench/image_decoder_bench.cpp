// Decoders: GIF pictures (2000 x 2000 of 256 colours, the same interlaced, a 50-frame 400 x 300
// animation, a 4096 x 4096 frame of random indices) beside giflib (DGifSlurp, then each image
// expanded through its colour map into blue, green, red, alpha), and a 24-bit 3000 x 2000
// bitmap beside stb_image. Both sides end with 32-bit pixels; the files are made once, in
// memory, by giflib's encoder and by a plain bitmap writer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/bmp_decoder.h"
#include "imaging/buffer_image_sink.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/color_table.h"
#include "imaging/frame_image.h"
#include "imaging/gif_decoder.h"

#ifdef TOLLAVEN_HAVE_GIFLIB
#include <gif_lib.h>
#endif
#ifdef TOLLAVEN_HAVE_STB
#include <stb_image.h>
#endif

namespace {

using namespace tollaven;

// Xorshift step that advances the caller's state in place, so a fixed seed gives the same pictures
// in each run. A state of zero would stay zero, so the seed must not be zero.
uint32_t NextNoise(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Smooth colour fields with a little dither, as a photograph reduced to 256 colours looks.
std::vector<uint8_t> MakeIndices(int32_t width, int32_t height, bool random, uint32_t seed) {
    // Widening before the multiplication computes the size in size_t rather than in 32 bits.
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
    uint32_t state = seed;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Drawn for both kinds of picture; the smooth kind uses only its low two bits, a
            // dither of 0 to 3.
            const uint32_t noise = NextNoise(state);
            // The smooth index wraps at 256: x = 80, y = 50 gives 10 + 10 + 1 = 21 plus the
            // dither.
            indices[static_cast<size_t>(y) * width + x] =
                random ? static_cast<uint8_t>(noise)
                       : static_cast<uint8_t>((x / 8 + y / 5 + (x * y) / 4000 + (noise & 3)) & 255);
        }
    return indices;
}

#ifdef TOLLAVEN_HAVE_GIFLIB

// State behind giflib's callbacks, reached through UserData: the encoder appends to m_bytes, the
// decoder reads from it.
struct CMemory {
    std::string m_bytes;
    // Next byte to read; only the reading callback moves it, and never past the end of m_bytes.
    size_t m_at = 0;
};

// A GIF of `frames` images of width x height, made by giflib's encoder.
std::string MakeGif(int32_t width, int32_t height, int32_t frames, bool interlaced, bool random) {
    CMemory memory;
    int error = 0;
    // The callback is a plain C function pointer, so the lambda captures nothing and finds its
    // buffer through UserData. The buffer must therefore outlive the open file.
    GifFileType* gif = EGifOpen(
        &memory,
        [](GifFileType* file, const GifByteType* bytes, int length) {
            static_cast<CMemory*>(file->UserData)
                ->m_bytes.append(reinterpret_cast<const char*>(bytes), length);
            // giflib takes a count other than length as a failed write.
            return length;
        },
        &error);
    GifColorType colors[256];
    // The blue product is cut to a byte: index 40 gives red 40, green 215 and blue 280 - 256 = 24.
    for (int i = 0; i < 256; ++i)
        colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                     static_cast<GifByteType>(i * 7)};
    ColorMapObject* map = GifMakeMapObject(256, colors);
    // Must come before the screen descriptor, since the version is part of the signature written
    // there.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    for (int32_t frame = 0; frame < frames; ++frame) {
        // Shifting the seed by the frame number gives each frame its own dither.
        std::vector<uint8_t> indices = MakeIndices(width, height, random, 2463534242u + frame);
        // No map of its own, so the image uses the screen's colour map.
        EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
        // Interlaced rows must be handed over in file order, as the encoder does not reorder them.
        // Ten rows would go as 0 8, then 4, then 2 6, then 1 3 5 7 9.
        static constexpr int32_t kStarts[4] = {0, 4, 2, 1};
        static constexpr int32_t kSteps[4] = {8, 8, 4, 2};
        for (int32_t pass = 0; pass < (interlaced ? 4 : 1); ++pass)
            for (int32_t y = interlaced ? kStarts[pass] : 0; y < height;
                 y += interlaced ? kSteps[pass] : 1)
                EGifPutLine(gif, &indices[static_cast<size_t>(y) * width], width);
    }
    // Closing still writes the trailer through the callback, so the bytes are taken only
    // afterwards.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return memory.m_bytes;
}

// giflib's side: the whole file read, then every image expanded into 32-bit pixels.
void DecodeWithGiflib(const std::string& bytes, std::vector<uint32_t>& pixels) {
    CMemory memory{bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(
        &memory,
        [](GifFileType* file, GifByteType* buffer, int length) {
            auto* from = static_cast<CMemory*>(file->UserData);
            // A request beyond the end is cut to what is left: with 10 bytes remaining and 255
            // asked for, 10 are copied; at the end the count is 0.
            const size_t count =
                std::min(static_cast<size_t>(length), from->m_bytes.size() - from->m_at);
            std::memcpy(buffer, from->m_bytes.data() + from->m_at, count);
            from->m_at += count;
            return static_cast<int>(count);
        },
        &error);
    // Reads all images into SavedImages and puts interlaced rows back in display order, so the
    // loop below can run straight through RasterBits.
    DGifSlurp(gif);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // An image's own map takes precedence over the screen's map.
        const ColorMapObject* map =
            image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        // Sized for any byte index; entries past the map's last colour stay 0, which is
        // transparent black.
        uint32_t lookup[256] = {};
        // Index 40 of the generated map becomes 0xFF28D718, which lies in memory as blue, green,
        // red, alpha on a little-endian machine.
        for (int c = 0; c < map->ColorCount; ++c)
            lookup[c] = 0xFF000000u | uint32_t{map->Colors[c].Red} << 16 |
                        uint32_t{map->Colors[c].Green} << 8 | map->Colors[c].Blue;
        const size_t count = static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
        // The buffer only grows, and each image overwrites the one before from the start.
        pixels.resize(std::max(pixels.size(), count));
        for (size_t at = 0; at < count; ++at)
            pixels[at] = lookup[image.RasterBits[at]];
    }
    DGifCloseFile(gif, &error);
}

// The first call encodes all four files, and the benchmarks make that call ahead of their timed
// loops. The order must match kGifNames.
const std::string& GetGif(int64_t which) {
    static const std::string files[] = {
        MakeGif(2000, 2000, 1, false, false),
        MakeGif(2000, 2000, 1, true, false),
        MakeGif(400, 300, 50, false, false),
        MakeGif(4096, 4096, 1, false, true),
    };
    return files[which];
}

const char* const kGifNames[] = {"2000x2000", "2000x2000 interlaced", "50 x 400x300",
                                 "4096x4096 random"};

// Stream, frame image and decoder are made anew in each pass, so their setup and teardown are part
// of the time.
void BM_GifDecoder(benchmark::State& state) {
    const std::string& bytes = GetGif(state.range(0));
    for (auto _ : state) {
        CBufferReadStream stream(bytes.data(), bytes.size());
        CFrameImage frames;
        int32_t recognised = 0;
        benchmark::DoNotOptimize(CGifDecoder().DecodeGif(&stream, &frames, 0, &recognised));
    }
    state.SetLabel(kGifNames[state.range(0)]);
}
// The range is inclusive: one run for each of the four files.
BENCHMARK(BM_GifDecoder)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_GifGiflib(benchmark::State& state) {
    const std::string& bytes = GetGif(state.range(0));
    // Kept across passes, so the pixel buffer is not allocated again once it has reached its size.
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        DecodeWithGiflib(bytes, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(kGifNames[state.range(0)]);
}
BENCHMARK(BM_GifGiflib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

#endif

// A 24-bit 3000 x 2000 bitmap file, bottom-up.
const std::string& GetBitmap() {
    static const std::string file = [] {
        constexpr int32_t kWidth = 3000, kHeight = 2000;
        // One generated byte per colour sample. A row is 9000 bytes, already a multiple of 4, so
        // no row padding is written; another width might need it.
        const std::vector<uint8_t> noise = MakeIndices(kWidth * 3, kHeight, false, 7);
        // A 14-byte file header and a 40-byte info header. Fields not set below stay 0, which
        // among others means no compression.
        std::string bytes(54, '\0');
        // Writes little-endian whatever the machine: 54 becomes the bytes 36 00 00 00 in
        // hexadecimal.
        const auto put32 = [&bytes](size_t at, uint32_t value) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<char>(value >> (8 * i));
        };
        bytes[0] = 'B';
        bytes[1] = 'M';
        put32(2, 54 + kWidth * 3 * kHeight);
        put32(10, 54);
        put32(14, 40);
        put32(18, kWidth);
        // A positive height is what marks the rows as stored bottom-up.
        put32(22, kHeight);
        // Two 16-bit fields in one write: 1 plane at offset 26 and 24 bits per pixel at offset 28.
        put32(26, 1 | 24 << 16);
        bytes.append(reinterpret_cast<const char*>(noise.data()), noise.size());
        return bytes;
    }();
    return file;
}

void BM_BmpDecoder(benchmark::State& state) {
    const std::string& bytes = GetBitmap();
    // Declared outside the loop because it must outlive the sinks, which are given its address.
    CColorTable target(0, nullptr);
    for (auto _ : state) {
        CBufferReadStream stream(bytes.data(), bytes.size());
        CBufferImageSink sink(&target);
        int32_t recognised = 0;
        benchmark::DoNotOptimize(CBmpDecoder().DecodeBmp(&stream, &sink, 0, &recognised));
    }
}
BENCHMARK(BM_BmpDecoder)->Unit(benchmark::kMillisecond);

#ifdef TOLLAVEN_HAVE_STB
void BM_BmpStbImage(benchmark::State& state) {
    const std::string& bytes = GetBitmap();
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        // The final 4 asks for four channels, so the 24-bit pixels are widened here too. stb
        // allocates the result, and freeing it is timed with the decoding.
        stbi_uc* pixels =
            stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                  static_cast<int>(bytes.size()), &width, &height, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}
BENCHMARK(BM_BmpStbImage)->Unit(benchmark::kMillisecond);
#endif

} // namespace
