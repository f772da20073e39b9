// Internet shortcuts, help projects, link lists and PAD files from random bytes, read into a
// collector: nothing crashes and every node passes the collector's checks. The first byte
// chooses the reader and the job's options.
#include "links/extract/link_files.h"

#include <cstdint>
#include <string_view>

#include "core/tags/tag_parser.h"
#include "fuzz/link_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tollaven;
    if (size < 1)
        return 0;
    fuzzing::CLinkFuzzPage page("http://example.test/dir/links", data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    CLinkCollector collector(nullptr, page.Page(), nullptr);
    switch (data[0] % 4) {
    case 0:
        ReadInternetShortcut(text, collector, false);
        break;
    case 1:
        ReadHelpProject(text, collector);
        break;
    case 2:
        ReadLinkList(text, collector);
        break;
    default: {
        CTagNode document;
        CTagParser(ETagParseMode::kXml).ParseText(document, text, nullptr);
        ReadPadLinks(document, collector);
        break;
    }
    }
    page.CheckResults(collector);
    return 0;
}
