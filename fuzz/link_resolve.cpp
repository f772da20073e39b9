// Random page addresses and links resolved by the collector: nothing crashes, only fetchable
// schemes wait and every saved file stays inside the job's folders. Input: option byte, link
// kind byte, page address, zero byte, link.
#include <cstdint>
#include <string_view>

#include "fuzz/link_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    if (size < 2)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view address = fuzzing::NextField(input);
    fuzzing::CLinkFuzzPage page(address, data[0]);
    CLinkCollector collector(nullptr, page.Page(), nullptr);
    collector.ResolveLink(input, "<a>", 0, 0, data[1] % 27);
    page.CheckResults(collector);
    return 0;
}
