// The address of a refresh META's content: when one is found it is a part of the content with
// no blank at either end.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "links/extract/html_links.h"
#include "platform/kernel/ascii.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const auto url = FindRefreshUrl(content);
    if (!url || url->empty())
        return 0;
    fuzzing::Require(url->data() >= content.data() &&
                     url->data() + url->size() <= content.data() + content.size());
    fuzzing::Require(!IsAsciiSpace(url->front()) && !IsAsciiSpace(url->back()));
    return 0;
}
