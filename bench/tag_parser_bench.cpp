// Parse throughput and peak heap of the tag parser in HTML mode, side by side with libxml2's HTML
// parser (htmlReadMemory) on the same pages, each page parsed on its own and its tree freed, as
// the site walker does.
//
// The pages come from the folder named by TOLLAVEN_HTML_CORPUS (every *.html and *.htm below it;
// bench/tag_parser_corpus.sh installs a Debian documentation package for this and runs the
// benchmark). Without it, generated pages are used.
//
// Figures: bytes_per_second is the throughput; peak_per_MB is the largest heap in use while a
// page is parsed (its tree included), in MB per MB of HTML, summed over the pages and divided by
// their size; nodes_per_second counts the tag tree's nodes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bench/html_corpus.h"
#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "core/text/string_read_stream.h"

#ifdef TOLLAVEN_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#endif

namespace {

// Heap accounting, switched on only while a peak is measured, so the other benchmarks of this
// binary pay one untaken branch per allocation.
std::atomic<bool> g_tracking{false};
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void NoteAllocated(void* block) {
    if (block == nullptr || !g_tracking.load(std::memory_order_relaxed))
        return;
    int64_t live = g_live.fetch_add(static_cast<int64_t>(malloc_usable_size(block)),
                                    std::memory_order_relaxed) +
                   static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void NoteFreed(void* block) {
    if (block != nullptr && g_tracking.load(std::memory_order_relaxed))
        g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)),
                         std::memory_order_relaxed);
}

void* TrackedMalloc(size_t size) {
    void* block = std::malloc(size);
    NoteAllocated(block);
    return block;
}

// Kept out of line: seen through, a free() of memory from operator new looks mismatched to the
// compiler, though here both ends are malloc and free.
__attribute__((noinline)) void TrackedFree(void* block) {
    NoteFreed(block);
    std::free(block);
}

// Runs `parse` with the heap accounting on and gives the peak above the heap in use before it.
// The tag nodes this thread keeps from earlier parses go back to the heap first, so that every
// node of the parse is counted.
template <typename Parse>
int64_t MeasurePeak(Parse parse) {
    tollaven::CTagNode::ReleaseKeptMemory();
    g_live = 0;
    g_peak = 0;
    g_tracking = true;
    parse();
    g_tracking = false;
    return g_peak.load();
}

} // namespace

void* operator new(size_t size) {
    void* block = TrackedMalloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* operator new[](size_t size) {
    return ::operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return TrackedMalloc(size == 0 ? 1 : size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return TrackedMalloc(size == 0 ? 1 : size);
}

void operator delete(void* block) noexcept {
    TrackedFree(block);
}

void operator delete[](void* block) noexcept {
    TrackedFree(block);
}

void operator delete(void* block, size_t) noexcept {
    TrackedFree(block);
}

void operator delete[](void* block, size_t) noexcept {
    TrackedFree(block);
}

namespace {

using tollaven::CStringReadStream;
using tollaven::CTagNode;
using tollaven::CTagParser;
using tollaven::ETagParseMode;
using tollaven::bench::CCorpus;
using tollaven::bench::Corpus;

size_t CountNodes(const CTagNode& root) {
    size_t count = 0;
    for (const CTagNode* node = root.GetNextNode(); node != nullptr; node = node->GetNextNode())
        ++count;
    return count;
}

void SetCorpusCounters(benchmark::State& state, int64_t peakSum, size_t nodes) {
    const CCorpus& corpus = Corpus();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
    state.counters["peak_per_MB"] =
        static_cast<double>(peakSum) / static_cast<double>(corpus.bytes);
    state.counters["pages"] = static_cast<double>(corpus.pages.size());
    state.counters["corpus_MB"] = static_cast<double>(corpus.bytes) / (1024.0 * 1024.0);
    if (nodes > 0)
        state.counters["nodes_per_second"] = benchmark::Counter(
            static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(corpus.source);
}

template <typename ParseOne>
void RunTagParser(benchmark::State& state, ParseOne parseOne) {
    const CCorpus& corpus = Corpus(); // loaded before the clock runs
    for (auto _ : state) {
        for (const std::string& page : corpus.pages) {
            CTagNode root;
            parseOne(root, page);
            benchmark::DoNotOptimize(root.GetChildCount());
        }
    }
    size_t nodes = 0;
    int64_t peakSum = 0;
    for (const std::string& page : corpus.pages) {
        peakSum += MeasurePeak([&] {
            CTagNode root;
            parseOne(root, page);
            nodes += CountNodes(root);
        });
    }
    SetCorpusCounters(state, peakSum, nodes);
}

void TagParserHtmlText(benchmark::State& state) {
    CTagParser parser(ETagParseMode::kHtml);
    RunTagParser(state, [&](CTagNode& root, const std::string& page) {
        parser.ParseText(root, page, nullptr);
    });
}

void TagParserHtmlStream(benchmark::State& state) {
    CTagParser parser(ETagParseMode::kHtml);
    RunTagParser(state, [&](CTagNode& root, const std::string& page) {
        CStringReadStream stream(page);
        parser.Parse(root, stream, nullptr);
    });
}

BENCHMARK(TagParserHtmlText)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(TagParserHtmlStream)->Unit(benchmark::kMillisecond)->MinTime(3.0);

#ifdef TOLLAVEN_HAVE_LIBXML2

void* TrackedRealloc(void* block, size_t size) {
    NoteFreed(block);
    void* moved = std::realloc(block, size);
    NoteAllocated(moved == nullptr ? block : moved);
    return moved;
}

char* TrackedStrdup(const char* text) {
    size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(TrackedMalloc(length));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

void StartLibxml2() {
    static const bool started = [] {
        xmlMemSetup(TrackedFree, TrackedMalloc, TrackedRealloc, TrackedStrdup);
        xmlInitParser();
        return true;
    }();
    (void)started;
}

void RunLibxml2(benchmark::State& state, int options) {
    StartLibxml2();
    const CCorpus& corpus = Corpus();
    auto parseOne = [options](const std::string& page) {
        htmlDocPtr document =
            htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8", options);
        benchmark::DoNotOptimize(document);
        xmlFreeDoc(document);
    };
    for (auto _ : state) {
        for (const std::string& page : corpus.pages)
            parseOne(page);
    }
    int64_t peakSum = 0;
    for (const std::string& page : corpus.pages)
        peakSum += MeasurePeak([&] { parseOne(page); });
    SetCorpusCounters(state, peakSum, 0);
}

constexpr int kLibxml2Options =
    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

void Libxml2HtmlReadMemory(benchmark::State& state) {
    RunLibxml2(state, kLibxml2Options);
}

// libxml2's own memory saving: short texts stored inside their nodes.
void Libxml2HtmlReadMemoryCompact(benchmark::State& state) {
    RunLibxml2(state, kLibxml2Options | HTML_PARSE_COMPACT);
}

BENCHMARK(Libxml2HtmlReadMemory)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Libxml2HtmlReadMemoryCompact)->Unit(benchmark::kMillisecond)->MinTime(3.0);

#endif

} // namespace
