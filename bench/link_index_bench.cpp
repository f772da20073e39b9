// The duplicate index: registering 100 000 distinct addresses with their local files beside
// inserting the same keys (each address and its file) into a std::unordered_map in the same
// run; 1 000 and 10 000 links whose file names collide in one folder (the cost per link must
// not grow with the run); and the heap a registered node holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"

namespace {

using tollaven::CLinkIndex;
using tollaven::CLinkItem;
using tollaven::CSiteItem;

// Also the divisor of the per-link and per-node counters, so they follow when it changes.
constexpr int kDistinct = 100000;

// Uses the steady clock, which adjustments of the system time do not disturb. It runs
// independently of the library's paused and resumed timer.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A site walk into a folder that does not exist, so no registration finds a file.
CSiteItem* NewSite(bool preservePath) {
    // The caller owns the reference and releases it after the nodes made from the site.
    auto* site = new CSiteItem();
    site->SetInt(tollaven::kSiteDownloadKind, tollaven::kDownloadKindSite);
    site->SetText(tollaven::kSiteDestination, "/nonexistent-tollaven-bench/dl");
    site->SetInt(tollaven::kSitePreservePath, preservePath ? 1 : 0);
    site->SetInt(tollaven::kSitePreserveHost, 1);
    return site;
}

std::vector<CLinkItem*> NewNodes(CSiteItem* site, int count, bool colliding) {
    std::vector<CLinkItem*> nodes;
    nodes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto* node = new CLinkItem(site, false);
        const std::string n = std::to_string(i);
        node->SetUrl(colliding ? "http://www.example.com/d" + n + "/index.html"
                               : "http://host" + std::to_string(i % 50) + ".example.com/dir" +
                                     std::to_string(i % 100) + "/page" + n + ".html");
        // The starting status, which BM_CollidingFileNames expects to find unchanged after
        // registration.
        node->SetStatus(tollaven::kLinkStatusWaiting);
        nodes.push_back(node);
    }
    return nodes;
}

// Lets the nodes go first and the index last, so the index is still there while registered nodes
// are released. The caller's index pointer must not be used afterwards.
void ReleaseAll(std::vector<CLinkItem*>& nodes, CLinkIndex* index) {
    for (CLinkItem* node : nodes)
        node->Release();
    nodes.clear();
    index->Release();
}

// Seconds to register every node into a new index; the index is returned for the caller.
double Register(const std::vector<CLinkItem*>& nodes, CLinkIndex*& index) {
    // Created before the clock starts, so the time covers the registrations alone.
    index = CLinkIndex::Create();
    const auto start = std::chrono::steady_clock::now();
    for (CLinkItem* node : nodes)
        node->RegisterInIndex(index);
    return SecondsSince(start);
}

// Times both sides with its own clock and adds up over the passes; the library's timer is paused
// while nodes and keys are prepared or released.
void BM_RegisterDistinctAddresses(benchmark::State& state) {
    CSiteItem* site = NewSite(true);
    double registered = 0, mapped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CLinkItem*> nodes = NewNodes(site, kDistinct, false);
        state.ResumeTiming();
        CLinkIndex* index = nullptr;
        registered += Register(nodes, index);
        state.PauseTiming();
        // Two keys per link, 200,000 in all, copied while the nodes still live because the map is
        // filled after their release.
        std::vector<std::string> keys;
        keys.reserve(2 * nodes.size());
        for (CLinkItem* node : nodes) {
            keys.push_back(node->GetIndexKey());
            keys.push_back(node->GetLocalPath());
        }
        ReleaseAll(nodes, index);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // Starts empty and without a reserve, so the time includes its rehashing as it grows.
        std::unordered_map<std::string, void*> map;
        for (const std::string& key : keys)
            map.emplace(key, nullptr);
        benchmark::DoNotOptimize(map.size());
        // Taken before the map leaves its scope, so its destruction is not counted.
        mapped += SecondsSince(start);
    }
    site->Release();
    const double runs = static_cast<double>(state.iterations());
    // Total seconds to nanoseconds per link: 0.3 s over 3 passes of 100,000 links is 1000 ns.
    state.counters["index_ns_per_link"] = registered * 1e9 / runs / kDistinct;
    // The cost of two insertions, address and file, since each link has two keys.
    state.counters["map_ns_per_link"] = mapped * 1e9 / runs / kDistinct;
    // Above 1, the index is slower than the map.
    state.counters["ratio"] = registered / mapped;
}

void BM_CollidingFileNames(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // The path is not preserved, so the equal file names meet in one folder despite their
    // different directories.
    CSiteItem* site = NewSite(false);
    double registered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CLinkItem*> nodes = NewNodes(site, count, true);
        state.ResumeTiming();
        CLinkIndex* index = nullptr;
        registered += Register(nodes, index);
        state.PauseTiming();
        // The last node has the most earlier names to get past, so it is the one checked; any
        // other status turns the run into an error.
        if (nodes.back()->GetStatus() != tollaven::kLinkStatusWaiting)
            state.SkipWithError("a colliding name found no free number");
        ReleaseAll(nodes, index);
        state.ResumeTiming();
    }
    site->Release();
    // Divided by the run's own count, so the figures for 1,000 and 10,000 links can be compared
    // directly.
    state.counters["ns_per_link"] =
        registered * 1e9 / static_cast<double>(state.iterations()) / count;
}

void BM_BytesPerRegisteredNode(benchmark::State& state) {
    CSiteItem* site = NewSite(true);
    for (auto _ : state) {
        // Bytes in use according to malloc, read before the nodes exist and again after
        // registration. The difference therefore includes their strings, the index and the vector
        // of pointers, which adds 8 bytes per node on a 64-bit machine.
        const size_t before = mallinfo2().uordblks;
        std::vector<CLinkItem*> nodes = NewNodes(site, kDistinct, false);
        CLinkIndex* index = nullptr;
        Register(nodes, index);
        const size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_node"] = static_cast<double>(after - before) / kDistinct;
        // The bare object, for comparison: what it holds elsewhere on the heap appears only in
        // bytes_per_node.
        state.counters["node_object_bytes"] = sizeof(CLinkItem);
        ReleaseAll(nodes, index);
    }
    site->Release();
}

} // namespace

// The pass count is fixed because the library would choose it from timed work alone, repeating the
// paused setup of 100,000 nodes just as often.
BENCHMARK(BM_RegisterDistinctAddresses)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollidingFileNames)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// One pass is enough, as the counters hold a size and not a time, and each pass would overwrite
// them.
BENCHMARK(BM_BytesPerRegisteredNode)->Unit(benchmark::kMillisecond)->Iterations(1);
