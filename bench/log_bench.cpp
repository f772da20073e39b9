// Log appends: entries of 80 characters at the status level, per second, on a log that keeps
// its default size cap (so the cuts of the cap are part of the figure); and the transfer
// pattern of 100 000 entries with CutLines(1000) every 10 000. The reference appends the same
// finished lines to a plain string: what an append could cost without prefixes, line counts
// and the lock.
#include <benchmark/benchmark.h>

#include <string>

#include "core/log/log.h"

namespace {

using tollaven::CLog;

const std::string& Entry() {
    static const std::string entry(80, 'x');
    return entry;
}

void LogAddLine(benchmark::State& state) {
    CLog* log = CLog::Create();
    for (auto _ : state)
        log->AddLine(tollaven::kLogStatus, Entry());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    log->Release();
}

void LogTransferPattern(benchmark::State& state) {
    for (auto _ : state) {
        CLog* log = CLog::Create();
        for (int i = 1; i <= 100000; ++i) {
            log->AddLine(tollaven::kLogReceived, Entry());
            if (i % 10000 == 0)
                log->CutLines(1000, nullptr);
        }
        benchmark::DoNotOptimize(log->GetLineCount());
        log->Release();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}

void LogReferenceStringAppend(benchmark::State& state) {
    const std::string line = "S:\t" + Entry() + "\r\n";
    std::string text;
    for (auto _ : state) {
        text += line;
        if (text.size() > CLog::kDefaultMaxTextSize)
            text.erase(0, text.size() / 4);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace

BENCHMARK(LogAddLine);
BENCHMARK(LogTransferPattern)->Unit(benchmark::kMillisecond);
BENCHMARK(LogReferenceStringAppend);
