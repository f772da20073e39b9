// The main view's once-a-second rate graph: filling the 1000 x 36 canvas from a full history,
// with a quiet line (every second the same) and a busy one (bars of every height).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imaging/dib_section.h"
#include "ui/main/main_view.h"
#include "ui/main/rate_graph.h"

namespace {

void PaintHistory(benchmark::State& state, const std::vector<int64_t>& values, int64_t peak) {
    tollaven::CDibSection canvas;
    canvas.Create(static_cast<int32_t>(values.size()), tollaven::kRateGraphHeight);
    for (auto _ : state) {
        tollaven::PaintRateGraph(canvas, values, peak);
        benchmark::DoNotOptimize(canvas.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

void BM_RateGraphQuiet(benchmark::State& state) {
    PaintHistory(state, std::vector<int64_t>(1000, 1000), 1000);
}
BENCHMARK(BM_RateGraphQuiet);

void BM_RateGraphBusy(benchmark::State& state) {
    std::vector<int64_t> values(1000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int64_t>((i * 7919) % 1000) * 1000000;
    PaintHistory(state, values, 999000000);
}
BENCHMARK(BM_RateGraphBusy);

} // namespace
