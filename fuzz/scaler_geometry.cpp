// Draws small surfaces through every scaler and the alpha blit with hostile geometry words,
// factors, qualities and boxes: negative offsets, canvases below 1 or far past the surfaces,
// factors that are tiny, huge, infinite or not numbers. The surfaces are allocated to their
// exact size, so any read or write outside them stops the run. The blit is also compared with
// a plainly written per-pixel reference.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "imaging/alpha_blit.h"
#include "imaging/image_scaler.h"
#include "imaging/resample.h"
#include "imaging/rgba_color.h"

using tollaven::fuzzing::Require;

namespace {

// Reads the input front to back; past its end every value is 0.
class CInput {
public:
    // Keeps only the pointer, so the fuzzer's buffer must outlive this reader.
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Copies raw bytes into a T, so every bit pattern can occur, including doubles that are
    // infinite or not numbers.
    template <typename T>
    T Next() {
        T value{};
        // m_position never passes m_size, so the subtraction cannot wrap. With 2 bytes left, a
        // 4-byte read takes those 2, leaves the rest of the value 0 and ends exactly at m_size.
        const size_t count = std::min(sizeof(T), m_size - m_position);
        std::memcpy(&value, m_data + m_position, count);
        m_position += count;
        return value;
    }
    // Gives 0 to `most` inclusive from one byte: with `most` 16, byte 40 gives 40 % 17 = 6. A side
    // of 0 is possible, so bitmaps may be empty.
    int32_t Side(int32_t most) { return Next<uint8_t>() % (most + 1); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// A pixel buffer of exactly width * height words with no padding, so that a step past either end
// leaves the allocation.
struct CBitmap {
    CBitmap(int32_t width, int32_t height, CInput& input)
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height) {
        // Four input bytes fill the whole bitmap, whatever its size. Seed 256 gives 256 ^ 2 = 258,
        // then 512 ^ 2 = 514; seed 0, as after the input's end, gives all zeros.
        const uint32_t seed = input.Next<uint32_t>();
        for (size_t i = 0; i < m_pixels.size(); ++i)
            m_pixels[i] = seed * static_cast<uint32_t>(i + 1) ^ (seed >> 7);
    }
    // The surface points into m_pixels, so it is good only while this bitmap lives. An empty
    // bitmap gives a null pointer.
    tollaven::CPixelSurface Surface() {
        return {m_pixels.empty() ? nullptr : m_pixels.data(), m_width, m_height};
    }

    int32_t m_width;
    int32_t m_height;
    std::vector<uint32_t> m_pixels;
};

// Takes six words unfiltered; limiting them here would keep the extreme geometry from the scalers.
tollaven::CFrameGeometry ReadGeometry(CInput& input) {
    tollaven::CFrameGeometry geometry;
    geometry.m_width = input.Next<int32_t>();
    geometry.m_height = input.Next<int32_t>();
    geometry.m_left = input.Next<int32_t>();
    geometry.m_top = input.Next<int32_t>();
    geometry.m_canvasWidth = input.Next<int32_t>();
    geometry.m_canvasHeight = input.Next<int32_t>();
    return geometry;
}

// Blits onto a target of its own, then works out for each target pixel whether the rectangle
// reaches it and from which source pixel.
void CheckBlit(CInput& input, CBitmap& source) {
    const int32_t dx = input.Next<int32_t>(), dy = input.Next<int32_t>();
    const int32_t sx = input.Next<int32_t>(), sy = input.Next<int32_t>();
    const int32_t width = input.Next<int32_t>(), height = input.Next<int32_t>();
    CBitmap target(input.Side(16), input.Side(16), input);
    // The blend needs the old target pixel, and pixels outside the rectangle must still equal it,
    // so the copy is taken before the blit.
    const std::vector<uint32_t> before = target.m_pixels;
    tollaven::AlphaBlit(target.Surface(), source.Surface(), dx, dy, sx, sy, width, height);
    for (int32_t y = 0; y < target.m_height; ++y) {
        for (int32_t x = 0; x < target.m_width; ++x) {
            const size_t at = static_cast<size_t>(y) * target.m_width + x;
            // 64 bits keep this from overflowing: x = 0 with dx = -2147483648 gives column
            // 2147483648. For dx = -2 and sx = 1, x = 0 is column 2 and reads source column 3.
            const int64_t column = int64_t{x} - dx, row = int64_t{y} - dy;
            const int64_t fromX = column + sx, fromY = row + sy;
            // A zero or negative width or height makes this false everywhere, so such a blit must
            // leave the target untouched.
            const bool copied = column >= 0 && column < width && row >= 0 && row < height &&
                                fromX >= 0 && fromX < source.m_width && fromY >= 0 &&
                                fromY < source.m_height;
            // The source is indexed only when `copied` holds, which is what proves fromX and fromY
            // to be inside it.
            const uint32_t expected =
                copied
                    ? tollaven::BlendColorAlpha(
                          before[at], source.m_pixels[static_cast<size_t>(fromY) * source.m_width +
                                                      static_cast<size_t>(fromX)])
                    : before[at];
            Require(target.m_pixels[at] == expected);
        }
    }
}

// A destination of the scaler's output size when that is small, else a small one of its own.
CBitmap MakeTarget(tollaven::CImageScaler& scaler, const tollaven::CFrameGeometry& geometry,
                   CInput& input) {
    tollaven::CFrameGeometry output;
    scaler.GetOutputRect(output, geometry);
    const int32_t width = tollaven::GetCanvasWidth(output);
    const int32_t height = tollaven::GetCanvasHeight(output);
    // The cap keeps a huge output size from being allocated. This branch reads only a seed, while
    // the other reads two side bytes as well, so the scaler's answer shifts where later values
    // come from.
    if (width >= 1 && width <= 64 && height >= 1 && height <= 64)
        return CBitmap(width, height, input);
    // This size need not match the output, so the scaler must also cope with a target smaller than
    // it expects, or empty.
    return CBitmap(input.Side(16), input.Side(16), input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CInput input(data, size);
    CBitmap source(input.Side(16), input.Side(16), input);
    const tollaven::CFrameGeometry geometry = ReadGeometry(input);
    // The order of these reads decides what each input byte means; moving one changes what saved
    // corpus files test.
    const double factor = input.Next<double>();
    const int32_t numerator = input.Next<int32_t>(), denominator = input.Next<int32_t>();
    const int32_t quality = input.Next<int32_t>();
    const int32_t maxWidth = input.Next<int32_t>(), maxHeight = input.Next<int32_t>();

    CheckBlit(input, source);

    tollaven::CZoomScaler byFactor(factor, quality);
    CBitmap zoomed = MakeTarget(byFactor, geometry, input);
    // Nothing compares the scaled pixels; the scalers are checked only for staying within their
    // surfaces.
    byFactor.Scale(source.Surface(), zoomed.Surface(), geometry);

    tollaven::CZoomScaler byRatio(numerator, denominator, quality);
    CBitmap ratioed = MakeTarget(byRatio, geometry, input);
    byRatio.Scale(source.Surface(), ratioed.Surface(), geometry);

    tollaven::CFitScaler fit(maxWidth, maxHeight, quality);
    CBitmap fitted = MakeTarget(fit, geometry, input);
    fit.Scale(source.Surface(), fitted.Surface(), geometry);

    CBitmap reduced(input.Side(16), input.Side(16), input);
    // Takes the same factor, quality and maximum sides as the scalers above, with a target whose
    // size is unrelated to them.
    tollaven::ReduceByAveraging(source.Surface(), reduced.Surface(), factor, quality, maxWidth,
                                maxHeight, geometry);
    const bool enlarges = tollaven::EnlargeBilinear(source.Surface(), reduced.Surface(), factor);
    // The result depends on the factor alone, even for empty surfaces. Infinity must give true; a
    // factor that is not a number compares false and so must give false.
    Require(enlarges == (factor > 1));
    return 0;
}
