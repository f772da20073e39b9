#pragma once
// Shared by the image decoder fuzz targets: each input is decoded into a frame image (partial
// pictures accepted) and into a single bitmap (not accepted), under a small pixel budget, and
// what came out must be consistent with what the decoder said.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "imaging/buffer_read_stream.h"
#include "imaging/dib_image_sink.h"
#include "imaging/dib_section.h"
#include "imaging/frame_image.h"
#include "imaging/image_frame.h"
#include "imaging/pixel_budget.h"

namespace tollaven::fuzzing {

// Small enough that a hostile header is refused at once, large enough for every seed.
constexpr int64_t kFuzzPixelBudget = int64_t{1} << 16;

// Decodes the bytes into the sink; the answer must be 0 or 1, and 1 only once recognised.
// `decode(stream, sink, acceptPartial, recognised)` → the decoder's result.
template <typename Decode>
int32_t DecodeChecked(const uint8_t* data, size_t size, IImageSink* sink, int32_t acceptPartial,
                      Decode decode) {
    CBufferReadStream stream(data, size);
    int32_t recognised = 0;
    const int32_t result = decode(&stream, sink, acceptPartial, &recognised);
    Require(result == 0 || result == 1);
    Require(result == 0 || recognised == 1);
    return result;
}

template <typename Decode>
void CheckImageDecoder(const uint8_t* data, size_t size, Decode decode) {
    SetPixelBudget(kFuzzPixelBudget);
    {
        CFrameImage frames;
        DecodeChecked(data, size, &frames, 1, decode);
        int64_t pixels = 0;
        for (int32_t i = 0; i < frames.GetFrameCount(); ++i) {
            const CPixelSurface surface = frames.GetFrame(i)->GetSurface();
            Require(!surface.IsEmpty());
            pixels += int64_t{surface.m_width} * surface.m_height;
        }
        Require(pixels <= kFuzzPixelBudget);
    }
    {
        CDibSection target;
        CDibImageSink sink(&target);
        DecodeChecked(data, size, &sink, 0, decode);
    }
}

} // namespace tollaven::fuzzing
