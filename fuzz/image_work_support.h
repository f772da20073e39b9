#pragma once
// Shared by the image fuzz targets that decode at the program's own pixel budget: any size the
// budget allows is taken by a sink that allocates nothing, so that a declared size costs the
// run nothing by itself and what is checked is the work the decoder does for the bytes it got.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/image_fuzz_support.h"
#include "imaging/image_sink.h"
#include "imaging/pixel_budget.h"

namespace tollaven::fuzzing {

// Counts the images begun and the row bytes handed over, and keeps nothing.
class CWorkCountingSink : public IImageSink {
public:
    bool BeginImage(const CImageHeader&) override {
        ++m_images;
        return true;
    }
    bool ConvertPixels(int32_t, int32_t, const uint8_t*, int32_t byteCount, const CColorTable*,
                       const uint8_t*, int32_t) override {
        m_rowBytes += byteCount;
        return true;
    }

    int32_t m_images = 0;
    int64_t m_rowBytes = 0;
};

// Partial pictures are accepted, as the program's views accept them.
template <typename Decode>
CWorkCountingSink CountDecodeWork(const uint8_t* data, size_t size, Decode decode) {
    SetPixelBudget(kDefaultPixelBudget);
    CWorkCountingSink sink;
    DecodeChecked(data, size, &sink, 1, decode);
    return sink;
}

} // namespace tollaven::fuzzing
