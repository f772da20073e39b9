// Pixels: ConvertPixels per format family on 4096-pixel rows, in MPixel/s beside a memcpy of the
// 32-bit pixels it writes; and a 4000 x 3000 picture scaled to a 160 x 120 thumbnail
// (CFitScaler, automatic quality) and to 1280 x 960 (CZoomScaler, quality 0, as the content pane
// asks) beside stb_image_resize's box filter on the same pixels (all four channels plain, as our
// scalers average them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/buffer_image_sink.h"
#include "imaging/color_table.h"
#include "imaging/image_scaler.h"
#include "imaging/pixel_format.h"

#ifdef TOLLAVEN_HAVE_STB
#include <stb_image_resize.h>
#endif

namespace {

using namespace tollaven;

// One pass covers 4096 x 64 = 262,144 pixels, or 1 MiB of 32-bit output.
constexpr int32_t kRowPixels = 4096;
constexpr int32_t kRows = 64;

// Low bytes of a xorshift sequence with a fixed nonzero seed, so each call yields the same bytes
// for the same count.
std::vector<uint8_t> NoiseBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    uint32_t state = 2463534242u;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state);
    }
    return bytes;
}

// Takes the pixels of one iteration; the counter flag multiplies them by the iterations and
// divides by the time. 262,144 pixels in 0.1 ms show as about 2621 MPixel per second.
void SetPixelRate(benchmark::State& state, double pixels) {
    state.counters["MPixel"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// args: format, with a palette, blending
void BM_ConvertPixels(benchmark::State& state) {
    const auto format = static_cast<int32_t>(state.range(0));
    const bool withPalette = state.range(1) != 0;
    const bool blend = state.range(2) != 0;
    // Grey-and-alpha formats state the bits of their grey sample alone.
    const bool withAlphaSample = format >= kPixelGrayAlpha8 && format <= kPixelGrayAlpha16Little;
    // Multiplied out before the division by 8, so formats below one byte come out right: at 1 bit
    // per pixel, 4096 pixels take 512 bytes.
    const int64_t rowBytes =
        int64_t{kRowPixels} * GetBitsPerPixel(format) * (withAlphaSample ? 2 : 1) / 8;
    const std::vector<uint8_t> row = NoiseBytes(static_cast<size_t>(rowBytes));
    CColorTable palette;
    palette.SetColors(256, nullptr);
    CColorTable target(0, nullptr);
    CBufferImageSink sink(&target, 0, blend);
    CImageHeader header;
    header.m_geometry.m_width = kRowPixels;
    header.m_geometry.m_height = kRows;
    header.m_format = format;
    header.m_bitsPerPixel = GetBitsPerPixel(format);
    // The header has to be accepted before rows are converted. On refusal the benchmark reports an
    // error and returns without entering the timed loop.
    if (!sink.BeginImage(header)) {
        state.SkipWithError("the sink refused the image");
        return;
    }
    for (auto _ : state) {
        // The same source row feeds all 64 target rows, which keeps the cost of reading the source
        // small beside that of converting and writing.
        for (int32_t y = 0; y < kRows; ++y)
            sink.ConvertPixels(0, y, row.data(), static_cast<int32_t>(row.size()),
                               withPalette ? &palette : nullptr, nullptr, 0);
        // Makes the target's address visible to the optimiser, so the writes are not taken for
        // dead.
        benchmark::DoNotOptimize(target.GetData());
    }
    SetPixelRate(state, double{kRowPixels} * kRows);
}

// The yardstick for BM_ConvertPixels: it moves 4096 x 4 x 64 = 1,048,576 bytes and reports the
// same pixel count, so the two rates compare directly.
void BM_MemcpyOfTheTargetPixels(benchmark::State& state) {
    const std::vector<uint8_t> from = NoiseBytes(size_t{kRowPixels} * 4 * kRows);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // Forces the copied bytes to count as observed; otherwise the compiler could drop repeated
        // copies of unchanged data.
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, double{kRowPixels} * kRows);
}

// The picture's proportions matter to the zoom benchmark, whose output height has to follow from
// its width.
constexpr int32_t kPictureWidth = 4000;
constexpr int32_t kPictureHeight = 3000;

// A smooth opaque picture with some noise, so that averages are not all equal.
const std::vector<uint32_t>& Picture() {
    // Built once, on the first call, and shared by the scaling benchmarks, so they work on
    // identical pixels.
    static const std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> picture(size_t{kPictureWidth} * kPictureHeight);
        const std::vector<uint8_t> noise = NoiseBytes(picture.size());
        for (int32_t y = 0; y < kPictureHeight; ++y)
            for (int32_t x = 0; x < kPictureWidth; ++x) {
                const size_t at = static_cast<size_t>(y) * kPictureWidth + x;
                // Both ramps run from 0 to 254, as 3999 * 255 / 4000 rounds down. The products
                // stay far below the limit of 32 bits.
                const uint32_t red = static_cast<uint32_t>(x * 255 / kPictureWidth);
                const uint32_t green = static_cast<uint32_t>(y * 255 / kPictureHeight);
                // Opaque, with noise of 0 to 63 in blue alone: x = 2000, y = 1500 gives 0xFF7F7F00
                // plus the noise.
                picture[at] = 0xFF000000u | red << 16 | green << 8 | (noise[at] & 0x3F);
            }
        return picture;
    }();
    return pixels;
}

// Scales the picture into an output of the benchmark's two arguments, width and height.
void ScalePicture(benchmark::State& state, CImageScaler& scaler) {
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    // Copied ahead of the timed loop, so the scaler never gets a pointer into the shared const
    // picture.
    std::vector<uint32_t> source = Picture();
    std::vector<uint32_t> target(static_cast<size_t>(width) * height);
    const CFrameGeometry geometry{kPictureWidth, kPictureHeight, 0, 0, 0, 0};
    for (auto _ : state) {
        // Source and target are passed as pointer, width and height; the buffers are reused, so
        // the loop itself allocates none of them.
        scaler.Scale({source.data(), kPictureWidth, kPictureHeight}, {target.data(), width, height},
                     geometry);
        benchmark::DoNotOptimize(target.data());
    }
    // Counts the 12,000,000 source pixels, not the output, so rates for different output sizes are
    // per pixel of the picture.
    SetPixelRate(state, double{kPictureWidth} * kPictureHeight);
}

void BM_FitScalerThumbnail(benchmark::State& state) {
    // The output size goes to the scaler here and to the target buffer in ScalePicture; both read
    // the same two arguments and so agree.
    CFitScaler scaler(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                      -1);
    ScalePicture(state, scaler);
}

void BM_ZoomScalerContentPane(benchmark::State& state) {
    // Only the output width and the picture's width are passed, so the height argument must keep
    // the proportions: 3000 * 1280 / 4000 = 960.
    CZoomScaler scaler(static_cast<int32_t>(state.range(0)), kPictureWidth, 0);
    ScalePicture(state, scaler);
}

#ifdef TOLLAVEN_HAVE_STB
void BM_StbBoxResize(benchmark::State& state) {
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    // A reference is enough here, since this resizer takes its input as const.
    const std::vector<uint32_t>& source = Picture();
    std::vector<uint32_t> target(static_cast<size_t>(width) * height);
    for (auto _ : state) {
        // A stride of 0 means tightly packed rows. No channel is named as alpha, so colours are
        // not weighted by it, and the linear colour space leaves out any gamma conversion.
        stbir_resize_uint8_generic(reinterpret_cast<const unsigned char*>(source.data()),
                                   kPictureWidth, kPictureHeight, 0,
                                   reinterpret_cast<unsigned char*>(target.data()), width, height,
                                   0, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                   STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(target.data());
    }
    SetPixelRate(state, double{kPictureWidth} * kPictureHeight);
}
#endif

} // namespace

BENCHMARK(BM_MemcpyOfTheTargetPixels);
// Each triple is read back by position as range 0, 1 and 2: the format, then whether a palette is
// passed, then whether the sink blends.
BENCHMARK(BM_ConvertPixels)
    ->ArgNames({"format", "palette", "blend"})
    ->Args({kPixelIndex8, 1, 0})
    ->Args({kPixelIndex8, 0, 0})
    ->Args({kPixelIndex4, 1, 0})
    ->Args({kPixelIndex1, 1, 0})
    ->Args({kPixelGray16Big, 0, 0})
    ->Args({kPixelGrayAlpha8, 0, 1})
    ->Args({kPixelGrayAlpha16Big, 0, 0})
    ->Args({kPixelRgb24, 0, 0})
    ->Args({kPixelBgr24, 0, 0})
    ->Args({kPixelRgba32, 0, 0})
    ->Args({kPixelBgra32, 0, 0})
    ->Args({kPixelBgra32, 0, 1})
    ->Args({kPixelRgb48Big, 0, 0})
    ->Args({kPixelRgba64Little, 0, 1})
    ->Args({kPixelPacked16BlueLowLittle, 0, 0});
BENCHMARK(BM_FitScalerThumbnail)->Args({160, 120})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomScalerContentPane)->Args({1280, 960})->Unit(benchmark::kMillisecond);
#ifdef TOLLAVEN_HAVE_STB
// The same two output sizes as the scalers above, so each of them has a counterpart.
BENCHMARK(BM_StbBoxResize)->Args({160, 120})->Args({1280, 960})->Unit(benchmark::kMillisecond);
#endif
