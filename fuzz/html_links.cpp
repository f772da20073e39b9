// A hostile page parsed and its links extracted into a collector, as the walker does: nothing
// crashes, only fetchable schemes wait, and every file a link would be saved in stays inside
// the job's folders. The walker's parse leaves out the text outside forms, and there the elements
// that carry no links: the links found in its tree (kinds, values, markup, positions and the text
// of forms) are exactly those of the whole tree, and leaving out the repeats of an element as well
// leaves out nothing else.
// The first byte chooses the job's options.
#include "links/extract/html_links.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/tags/tag_parser.h"
#include "core/text/string_write_stream.h"
#include "fuzz/link_fuzz_support.h"

namespace {

using namespace tollaven;

// A link found: what it says (kind, value, markup and a form's text), and where.
using SFoundLink = std::pair<std::string, std::string>;

class CLinkRecorder : public ILinkSink {
public:
    intptr_t OnLink(int32_t kind, std::string_view value, const CTagNode& element,
                    intptr_t context) override {
        std::string entry =
            std::to_string(kind) + '\n' + std::string(value) + '\n' + element.GetMarkup();
        if (kind == kLinkKindFormAction) {
            CStringWriteStream stream;
            element.Write(stream, " ", "", "\r\n", kTagMaskAll, false);
            entry += '\n' + stream.GetText();
        }
        links.emplace_back(std::move(entry), std::to_string(element.GetLine()) + ':' +
                                                 std::to_string(element.GetColumn()));
        return context;
    }
    std::vector<SFoundLink> links;
};

std::vector<SFoundLink> RecordLinks(const CTagNode& root) {
    CLinkRecorder recorder;
    ExtractLinks(root, recorder, -1, kAllLinkKinds, nullptr);
    return std::move(recorder.links);
}

// What the links say, each once.
std::set<std::string> DistinctLinks(const std::vector<SFoundLink>& links) {
    std::set<std::string> distinct;
    for (const SFoundLink& link : links)
        distinct.insert(link.first);
    return distinct;
}

bool IsInOrderWithin(const std::vector<SFoundLink>& part, const std::vector<SFoundLink>& whole) {
    size_t at = 0;
    for (const SFoundLink& link : part) {
        while (at < whole.size() && whole[at] != link)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    fuzzing::CLinkFuzzPage page("http://example.test/dir/page.html", data[0]);
    const std::string_view html(reinterpret_cast<const char*>(data + 1), size - 1);
    CTagNode whole;
    CTagParser(ETagParseMode::kHtml).ParseText(whole, html, nullptr);
    CTagNode root;
    CTagParser parser(ETagParseMode::kHtml);
    parser.SetTextInFormsOnly(true);
    parser.ParseText(root, html, nullptr);
    fuzzing::Require(RecordLinks(root) == RecordLinks(whole));
    // The walker's parse, which also leaves out the elements without links.
    parser.SetLinkElementsOnly(true);
    parser.ParseText(root, html, nullptr);
    const std::vector<SFoundLink> links = RecordLinks(root);
    fuzzing::Require(links == RecordLinks(whole));
    // With the repeats of an element left out, as the walker parses: the same links, fewer
    // times, in the same order.
    CTagNode merged;
    parser.SetLinkElementLimit(kMaxPageLinks);
    parser.ParseText(merged, html, nullptr);
    const std::vector<SFoundLink> mergedLinks = RecordLinks(merged);
    fuzzing::Require(IsInOrderWithin(mergedLinks, links));
    fuzzing::Require(DistinctLinks(mergedLinks) == DistinctLinks(links));
    CLinkCollector collector(nullptr, page.Page(), nullptr);
    ExtractLinks(merged, collector, -1, kAllLinkKinds, nullptr);
    page.CheckResults(collector);
    return 0;
}
