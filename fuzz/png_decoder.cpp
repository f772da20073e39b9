// PNG files, interlaced ones included. Each input is decoded as it is and once more with every
// chunk's CRC set right, so that mutations reach the image data past the CRC check.
#include "imaging/png_decoder.h"

#include <cstring>
#include <vector>

#include "core/codec/crc32.h"
#include "fuzz/image_fuzz_support.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tollaven::fuzzing::CheckImageDecoder(data, size, tollaven::DecodePng);
    const std::vector<uint8_t> repaired = WithCrcsSet(data, size);
    tollaven::fuzzing::CheckImageDecoder(repaired.data(), repaired.size(), tollaven::DecodePng);
    return 0;
}
