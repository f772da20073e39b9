// Building and releasing a tree of 1 M data items (1000 pages of 999 links under one root, each
// page's links added in one AddChildren call as the walker does), beside a plain tree of the
// same shape (parent pointer, child vector, two sizes) as the floor. Reports the time of each
// phase and the heap the tree holds at its peak. The first build of each benchmark also pays for
// the fresh pages it touches (first_build_ms); freed memory is then kept for later rounds, so
// build_ms is the cost of the tree itself.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "core/items/data_item.h"

namespace {

constexpr int kPages = 1000;
constexpr int kLinksPerPage = 999; // with the pages and the root: 1,000,001 items
constexpr double kItems = kPages * (kLinksPerPage + 1) + 1;

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the build and release of one tree per round; `build` returns the root and `release`
// takes it down.
template <typename Build, typename Release>
void MeasureTree(benchmark::State& state, Build build, Release release) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30); // keep freed memory: only the first round faults pages in
    double first = -1, built = 0, released = 0;
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto start = std::chrono::steady_clock::now();
        auto* root = build();
        const double seconds = SecondsSince(start);
        built += seconds;
        if (first < 0)
            first = seconds;
        peak = std::max(peak, HeapInUse() - before);
        start = std::chrono::steady_clock::now();
        release(root);
        released += SecondsSince(start);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["first_build_ms"] = first * 1000;
    state.counters["build_ms"] = runs > 1 ? (built - first) * 1000 / (runs - 1) : built * 1000;
    state.counters["release_ms"] = released * 1000 / runs;
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["bytes_per_item"] = static_cast<double>(peak) / kItems;
}

tollaven::CBaseDataItem* BuildItemTree() {
    using tollaven::CBaseDataItem;
    auto* root = new CBaseDataItem();
    std::vector<CBaseDataItem*> links(kLinksPerPage);
    for (int page = 0; page < kPages; ++page) {
        auto* node = new CBaseDataItem();
        root->AddChildren(&node, 1);
        node->Release();
        for (int i = 0; i < kLinksPerPage; ++i) {
            links[i] = new CBaseDataItem();
            links[i]->SetSize(1000 + i, 0);
            links[i]->SetChecked(i % 2 == 0);
        }
        node->AddChildren(links);
        for (CBaseDataItem* link : links)
            link->Release();
    }
    return root;
}

void BM_DataItemTree(benchmark::State& state) {
    MeasureTree(state, BuildItemTree, [](tollaven::CBaseDataItem* root) {
        benchmark::DoNotOptimize(root->GetCheckedDescendantsTotal(0));
        root->Release();
    });
}

struct CPlainNode {
    CPlainNode* parent = nullptr;
    std::vector<CPlainNode*> children;
    int64_t size[2] = {-1, -1};
};

CPlainNode* BuildPlainTree() {
    auto* root = new CPlainNode();
    for (int page = 0; page < kPages; ++page) {
        auto* node = new CPlainNode();
        node->parent = root;
        root->children.push_back(node);
        node->children.reserve(kLinksPerPage);
        for (int i = 0; i < kLinksPerPage; ++i) {
            auto* link = new CPlainNode();
            link->parent = node;
            link->size[0] = 1000 + i;
            node->children.push_back(link);
        }
    }
    return root;
}

void DeletePlainTree(CPlainNode* root) {
    std::vector<CPlainNode*> pending{root};
    while (!pending.empty()) {
        CPlainNode* node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->children.begin(), node->children.end());
        delete node;
    }
}

void BM_PlainTree(benchmark::State& state) {
    MeasureTree(state, BuildPlainTree, DeletePlainTree);
}

} // namespace

BENCHMARK(BM_DataItemTree)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_PlainTree)->Unit(benchmark::kMillisecond)->Iterations(6);
