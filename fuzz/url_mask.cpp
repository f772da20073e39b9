// Parses hostile masks and expands them whole: a mask gives exactly as many addresses as the
// product of its groups' sizes, never more than the cap, and a mask without groups gives itself
// once. A mask that would give more is refused before any address is made, so no input can
// make the expansion run long or hold much memory.
#include "core/url/url_mask.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"

using tollaven::CUrlMask;
using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each address is about as long as the mask, and there may be 100 000 of them.
    if (size > 512)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CUrlMask mask;
    const int32_t parsed = mask.Parse(text);
    Require(parsed == 1 || parsed == 0 || parsed == -1);
    const uint64_t expected = mask.GetUrlCount();
    Require(expected <= CUrlMask::kMaxUrls);
    uint64_t count = 0;
    std::string url;
    while (mask.GetNextUrl(url) == 1) {
        ++count;
        Require(count <= expected);
        if (parsed == -1)
            Require(url == text);
    }
    Require(count == expected);
    Require(parsed != -1 || count == (text.empty() ? 0u : 1u));
    return 0;
}
