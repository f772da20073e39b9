// Links of real pages: parsing, extraction and resolution into a link collector, as the walker
// reads a fetched page, side by side with libxml2's HTML parser collecting the same elements'
// attributes from its tree. Both report links_per_second and the links found per pass
// (links_found: the link attributes both read, which should agree on well-formed pages); ours
// also reports the nodes its collector made of them (nodes_made).
//
// The pages are those of bench/html_corpus.h (TOLLAVEN_HTML_CORPUS, see
// bench/tag_parser_corpus.sh, which also runs these entries).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/html_corpus.h"
#include "core/settings/settings_store.h"
#include "core/tags/tag_parser.h"
#include "links/extract/html_links.h"
#include "links/extract/link_collector.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"

#ifdef TOLLAVEN_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace {

using tollaven::bench::Corpus;

void SetLinkCounters(benchmark::State& state, size_t links) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Corpus().bytes));
    state.counters["links_per_second"] =
        benchmark::Counter(static_cast<double>(links) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["links_found"] = static_cast<double>(links);
}

// The links that libxml2's side collects too (an element's link attribute, not empty) are
// counted on their way to the collector; the nodes the collector makes are counted apart, since
// it drops links that lead nowhere new (a fragment of the page itself).
class CCountingSink : public tollaven::ILinkSink {
public:
    explicit CCountingSink(tollaven::ILinkSink& next) : m_next(next) {}
    intptr_t OnLink(int32_t kind, std::string_view value, const tollaven::CTagNode& element,
                    intptr_t context) override {
        using namespace tollaven;
        constexpr uint32_t kCompared =
            1u << kLinkKindAHref | 1u << kLinkKindImgSrc | 1u << kLinkKindLinkHref |
            1u << kLinkKindAreaHref | 1u << kLinkKindFormAction | 1u << kLinkKindInputSrc |
            1u << kLinkKindFrameSrc | 1u << kLinkKindIframeSrc | 1u << kLinkKindScriptSrc |
            1u << kLinkKindEmbedSrc | 1u << kLinkKindObjectSrc | 1u << kLinkKindBodyBackground |
            1u << kLinkKindTableBackground | 1u << kLinkKindTdBackground |
            1u << kLinkKindThBackground | 1u << kLinkKindBgsoundSrc;
        if (!value.empty() && kind >= 0 && kind < 32 && (kCompared >> kind & 1u) != 0)
            ++links;
        return m_next.OnLink(kind, value, element, context);
    }
    size_t links = 0;

private:
    tollaven::ILinkSink& m_next;
};

// Every page parsed, its links extracted and resolved into new nodes of a site download.
void LinkExtraction(benchmark::State& state) {
    using namespace tollaven;
    auto* site = new CSiteItem("http://docs.example.test/library/index.html");
    site->SetInt(kSiteDownloadKind, kDownloadKindSite);
    site->SetInt(kSiteRecursion, 5);
    CRemoteLinkItem* page = CRemoteLinkItem::Create(site, false, nullptr);
    page->SetUrl("http://docs.example.test/library/index.html");
    page->SetCategory(kLinkCategorySameSite);
    page->SetType(kLinkTypeHtml);
    size_t links = 0;
    size_t nodes = 0;
    for (auto _ : state) {
        links = 0;
        nodes = 0;
        for (const std::string& text : Corpus().pages) {
            CTagNode root;
            // As the walker parses a page it reads for links.
            CTagParser parser(ETagParseMode::kHtml);
            parser.SetTextInFormsOnly(true);
            parser.SetLinkElementsOnly(true);
            parser.ParseText(root, text, nullptr);
            CLinkCollector collector(nullptr, page, nullptr);
            CCountingSink counter(collector);
            ExtractLinks(root, counter, -1, kAllLinkKinds, nullptr);
            links += counter.links;
            for (CBaseDataItem* item : collector.TakeResults()) {
                ++nodes;
                item->Release();
            }
        }
    }
    state.counters["nodes_made"] = static_cast<double>(nodes);
    SetLinkCounters(state, links);
    page->Release();
    site->Release();
}
BENCHMARK(LinkExtraction)->Unit(benchmark::kMillisecond)->MinTime(3.0);

#ifdef TOLLAVEN_HAVE_LIBXML2

// The attributes the walker reads links from, by element.
const char* LinkAttribute(const xmlChar* name) {
    static const struct {
        const char* element;
        const char* attribute;
    } kRows[] = {
        {"a", "href"},           {"img", "src"},       {"link", "href"},     {"area", "href"},
        {"form", "action"},      {"input", "src"},     {"frame", "src"},     {"iframe", "src"},
        {"script", "src"},       {"embed", "src"},     {"object", "src"},    {"body", "background"},
        {"table", "background"}, {"td", "background"}, {"th", "background"}, {"bgsound", "src"}};
    for (const auto& row : kRows) {
        if (xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(row.element)) == 0)
            return row.attribute;
    }
    return nullptr;
}

size_t CollectLinks(xmlNode* node) {
    size_t links = 0;
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            if (const char* attribute = LinkAttribute(node->name)) {
                xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attribute));
                if (value != nullptr && value[0] != 0)
                    ++links;
                xmlFree(value);
            }
        }
        links += CollectLinks(node->children);
    }
    return links;
}

void Libxml2LinkAttributes(benchmark::State& state) {
    xmlInitParser();
    size_t links = 0;
    for (auto _ : state) {
        links = 0;
        for (const std::string& text : Corpus().pages) {
            htmlDocPtr document = htmlReadMemory(
                text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
            links += CollectLinks(xmlDocGetRootElement(document));
            xmlFreeDoc(document);
        }
    }
    SetLinkCounters(state, links);
}
BENCHMARK(Libxml2LinkAttributes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

#endif

} // namespace
