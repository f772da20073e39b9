// Sorting the link views: SortLinkItems over 100 000 nodes by name, by size and by date, beside
// std::sort of the same keys held in a plain vector, in the same run. The sort reads each node's
// keys under the item lock first, so the difference between the two is the price of that and of
// the tie-breaks that make the order total.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "links/tree/link_sort.h"

namespace {

using tollaven::CDateTime;
using tollaven::CLinkItem;

constexpr int kNodes = 100000;

struct CSortData {
    std::vector<CLinkItem*> nodes; // in random order
    std::vector<std::string> names;
    std::vector<int64_t> sizes;
    std::vector<double> dates;
};

// Made once and kept to the end of the run.
const CSortData& GetSortData() {
    static const CSortData* data = [] {
        auto* out = new CSortData();
        auto* site = new tollaven::CSiteItem();
        std::mt19937 random(20261212);
        for (int i = 0; i < kNodes; ++i) {
            auto* node = new CLinkItem(site, false);
            node->SetUrl("http://www.example.com/dir" + std::to_string(i % 100) + "/page" +
                         std::to_string(i) + ".html");
            node->SetName("Page " + std::to_string(random() % 1000000) + " of the site");
            node->SetType(i % 50 == 0 ? tollaven::kLinkTypeFtpList : tollaven::kLinkTypeHtml);
            node->SetSize(static_cast<int64_t>(random() % 5000000), 0);
            if (i % 10 != 0)
                node->SetDate(CDateTime(40000.0 + (random() % 2000000) / 86400.0));
            out->nodes.push_back(node);
            out->names.push_back(node->GetDisplayText());
            out->sizes.push_back(node->GetSize(0));
            out->dates.push_back(node->GetDate().GetDays());
        }
        site->Release();
        return out;
    }();
    return *data;
}

const char* ColumnName(int column) {
    switch (column) {
    case tollaven::kLinkColumnName:
        return "name";
    case tollaven::kLinkColumnSize:
        return "size";
    default:
        return "date";
    }
}

void BM_SortLinkItems(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    const CSortData& data = GetSortData();
    std::vector<CLinkItem*> items;
    for (auto _ : state) {
        state.PauseTiming();
        items = data.nodes;
        state.ResumeTiming();
        tollaven::SortLinkItems(items, column, 0);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetLabel(ColumnName(column));
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_SortLinkItems)
    ->Arg(tollaven::kLinkColumnName)
    ->Arg(tollaven::kLinkColumnSize)
    ->Arg(tollaven::kLinkColumnDate)
    ->Unit(benchmark::kMillisecond);

template <typename T>
void SortPlainKeys(benchmark::State& state, const std::vector<T>& keys) {
    std::vector<T> copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy = keys;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

// The reference: the same keys, already taken, in a plain vector.
void BM_StdSortPlainKeys(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    const CSortData& data = GetSortData();
    if (column == tollaven::kLinkColumnName)
        SortPlainKeys(state, data.names);
    else if (column == tollaven::kLinkColumnSize)
        SortPlainKeys(state, data.sizes);
    else
        SortPlainKeys(state, data.dates);
    state.SetLabel(ColumnName(column));
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_StdSortPlainKeys)
    ->Arg(tollaven::kLinkColumnName)
    ->Arg(tollaven::kLinkColumnSize)
    ->Arg(tollaven::kLinkColumnDate)
    ->Unit(benchmark::kMillisecond);

} // namespace
