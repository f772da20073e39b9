// PNG files, interlaced ones included. Each input is decoded as it is and once more with every
// chunk's CRC set right, so that mutations reach the image data past the CRC check; each also
// into a sink that takes the rows as they are inflated, which must come to the same result and
// the same pixels as the decode of the whole file.
#include "imaging/png_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/codec/crc32.h"
#include "fuzz/image_fuzz_support.h"
#include "imaging/buffer_image_sink.h"
#include "imaging/color_table.h"

namespace {

std::vector<uint8_t> WithCrcsSet(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
                                uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12)
            break;
        const uint32_t crc = ~tollaven::UpdateCrc32(&bytes[at + 4], int64_t{length} + 4, ~0u);
        uint8_t* stored = &bytes[at + 8 + length];
        for (int i = 0; i < 4; ++i)
            stored[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += size_t{length} + 12;
    }
    return bytes;
}

class CRowsAsDecodedSink : public tollaven::CBufferImageSink {
public:
    using CBufferImageSink::CBufferImageSink;
    bool TakesRowsAsDecoded() const override { return true; }
};

// The rows as they are inflated give the result and the pixels the decode of the whole file
// gives.
void CheckRowsAsDecoded(const uint8_t* data, size_t size) {
    using namespace tollaven;
    fuzzing::CheckImageDecoder(data, size, DecodePng);
    CColorTable wholePixels(0, nullptr);
    CBufferImageSink whole(&wholePixels);
    const int32_t wholeResult = fuzzing::DecodeChecked(data, size, &whole, 1, DecodePng);
    CColorTable rowPixels(0, nullptr);
    CRowsAsDecodedSink rows(&rowPixels);
    fuzzing::Require(fuzzing::DecodeChecked(data, size, &rows, 1, DecodePng) == wholeResult);
    if (wholeResult == 0)
        return;
    fuzzing::Require(rowPixels.GetWidth() == wholePixels.GetWidth() &&
                     rowPixels.GetHeight() == wholePixels.GetHeight() &&
                     rowPixels.GetCount() == wholePixels.GetCount());
    fuzzing::Require(std::equal(rowPixels.GetData(), rowPixels.GetData() + rowPixels.GetCount(),
                                wholePixels.GetData()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckRowsAsDecoded(data, size);
    const std::vector<uint8_t> repaired = WithCrcsSet(data, size);
    CheckRowsAsDecoded(repaired.data(), repaired.size());
    return 0;
}
