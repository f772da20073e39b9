// Text of arbitrary bytes as Base64: refused with nothing decoded, or decoded to bytes that
// encode back to the same value when decoded again.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/codec/base64.h"
#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> bytes;
    if (!tollaven::Base64Decode(text, bytes)) {
        Require(bytes.empty());
        return 0;
    }
    Require(bytes.size() <= size * 3 / 4);
    std::vector<uint8_t> again;
    Require(tollaven::Base64Decode(tollaven::Base64Encode(bytes), again));
    Require(again == bytes);
    return 0;
}
