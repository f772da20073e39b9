// A hostile page parsed and its links extracted into a collector, as the walker does: nothing
// crashes, only fetchable schemes wait, and every file a link would be saved in stays inside
// the job's folders. The first byte chooses the job's options.
#include "links/html_links.h"

#include <cstdint>
#include <string_view>

#include "core/tags/tag_parser.h"
#include "fuzz/link_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    if (size < 1)
        return 0;
    fuzzing::CLinkFuzzPage page("http://example.test/dir/page.html", data[0]);
    const std::string_view html(reinterpret_cast<const char*>(data + 1), size - 1);
    CTagNode root;
    CTagParser(ETagParseMode::kHtml).ParseText(root, html, nullptr);
    CLinkCollector collector(nullptr, page.Page(), nullptr);
    ExtractLinks(root, collector, -1, kAllLinkKinds, nullptr);
    page.CheckResults(collector);
    return 0;
}
