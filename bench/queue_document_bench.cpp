// The queue file with 100 000 and 1 000 000 nodes, through the document: saving (the file built
// in memory, then replaced atomically) beside building it alone and writing the same bytes
// atomically, and opening (reading the file, building the trees and registering every node
// again) beside reading the same bytes and making as many bare nodes, all in the same run.
// Counters give the file's size and the peak resident memory that a load adds.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/downloader_doc.h"
#include "bench/bench_queue.h"
#include "links/queue/walk_project_file.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "platform/kernel/archive.h"
#include "platform/kernel/atomic_file.h"

namespace {

using tollaven::CArchiveReader;
using tollaven::CArchiveWriter;
using tollaven::CDataItemArray;
using tollaven::CDownloaderDoc;
using tollaven::CLinkItem;
using tollaven::CRemoteLinkItem;
using tollaven::CSiteItem;
using tollaven::CWalkProject;

// The program always runs other threads (the walker's, the transfers', the windows'), and the
// C library's allocator takes its locks only once a process has started one: a thread is
// started first, so that every figure is that of a running program whichever runs first.
const bool kStartedAsThreadedProgram = [] {
    std::thread([] {}).join();
    return true;
}();

// The files of one run: the folder named by TOLLAVEN_QUEUE_BENCH_DIR, or a new one of this
// process under /tmp (removed with its files at exit), so that runs side by side never share one.
const std::string& BenchFolder() {
    static const std::string folder = [] {
        if (const char* chosen = std::getenv("TOLLAVEN_QUEUE_BENCH_DIR"); chosen && *chosen) {
            ::mkdir(chosen, 0700);
            return std::string(chosen);
        }
        std::string made = "/tmp/tollaven-queue-bench.XXXXXX";
        if (::mkdtemp(made.data()) == nullptr)
            std::abort();
        static std::string removed;
        removed = made;
        std::atexit([] { std::filesystem::remove_all(removed); });
        return made;
    }();
    return folder;
}

// The resident memory the kernel saw at its highest since the last reset, in bytes.
int64_t PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The saved queue of `nodes` nodes, made once per size.
const std::string& QueueFile(int nodes) {
    static std::map<int, std::string> files;
    auto found = files.find(nodes);
    if (found != files.end())
        return found->second;
    CWalkProject* project = tollaven::bench::BuildProject(nodes);
    std::string bytes;
    CArchiveWriter writer(bytes);
    project->Serialize(writer);
    project->Release();
    const std::string path = BenchFolder() + "/queue-" + std::to_string(nodes) + ".tvn";
    tollaven::WriteFileAtomically(path, bytes, 0600);
    return files.emplace(nodes, path).first->second;
}

// A document per size with the queue loaded, for the saves.
CDownloaderDoc* LoadedDocument(int nodes) {
    static std::map<int, CDownloaderDoc*> documents;
    CDownloaderDoc*& document = documents[nodes];
    if (document == nullptr) {
        document = new CDownloaderDoc();
        document->GetProject()->HoldWake(true);
        document->OnOpenDocument(QueueFile(nodes));
        document->SetPathName({});
    }
    return document;
}

void SetFileCounters(benchmark::State& state, int64_t bytes) {
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

// The first two writes of a file of this size cost more than the next ones: the file before
// gives its pages back only when the new one replaces it, so the first two take all of theirs
// afresh. Both saves and writes run twice before they are timed.
constexpr int kUntimedWrites = 2;

// The time of each round of a save or a write. On a virtual machine whose host takes freed
// memory back, one write of a large file takes from a tenth of a second to several, so the
// median and the fastest round are counters beside the mean.
class CRoundTimes {
public:
    template <typename Round>
    bool Time(Round round) {
        const auto start = std::chrono::steady_clock::now();
        const bool done = round();
        m_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        return done;
    }
    void Report(benchmark::State& state) {
        if (m_ms.empty())
            return;
        std::sort(m_ms.begin(), m_ms.end());
        state.counters["median_ms"] = m_ms[m_ms.size() / 2];
        state.counters["fastest_ms"] = m_ms.front();
    }

private:
    std::vector<double> m_ms;
};

void BM_SaveQueue(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    CDownloaderDoc* document = LoadedDocument(nodes);
    const std::string path = BenchFolder() + "/saved.tvn";
    for (int i = 0; i < kUntimedWrites; ++i)
        document->OnSaveDocument(path);
    CRoundTimes rounds;
    for (auto _ : state) {
        if (!rounds.Time([&] { return document->OnSaveDocument(path); })) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    rounds.Report(state);
    SetFileCounters(state, static_cast<int64_t>(ReadAll(path).size()));
}

// The save's first step alone: the file built in memory, in pieces kept between rounds as the
// document keeps its own.
void BM_BuildQueueFile(benchmark::State& state) {
    CDownloaderDoc* document = LoadedDocument(static_cast<int>(state.range(0)));
    std::vector<std::string> pieces;
    auto build = [&] {
        CArchiveWriter writer(pieces);
        document->Serialize(writer);
    };
    build();
    for (auto _ : state) {
        build();
        benchmark::DoNotOptimize(pieces.data());
    }
    int64_t bytes = 0;
    for (const std::string& piece : pieces)
        bytes += static_cast<int64_t>(piece.size());
    SetFileCounters(state, bytes);
}

void BM_WriteSameBytes(benchmark::State& state) {
    const std::string bytes = ReadAll(QueueFile(static_cast<int>(state.range(0))));
    const std::string path = BenchFolder() + "/written.tvn";
    for (int i = 0; i < kUntimedWrites; ++i)
        tollaven::WriteFileAtomically(path, bytes, 0600);
    CRoundTimes rounds;
    for (auto _ : state) {
        if (!rounds.Time([&] { return tollaven::WriteFileAtomically(path, bytes, 0600); })) {
            state.SkipWithError("the write failed");
            break;
        }
    }
    rounds.Report(state);
    SetFileCounters(state, static_cast<int64_t>(bytes.size()));
}

void BM_LoadQueue(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const std::string& path = QueueFile(nodes);
    CDownloaderDoc document;
    document.GetProject()->HoldWake(true);
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Nothing to save before the open: the last one's queue goes without a path.
        document.GetProject()->Clear();
        document.SetPathName({});
        ResetPeakResident();
        const int64_t before = PeakResidentBytes();
        state.ResumeTiming();
        const bool opened = document.OnOpenDocument(path);
        state.PauseTiming();
        peak = PeakResidentBytes() - before;
        if (!opened || document.GetLoadResult() != tollaven::EQueueFileLoad::kLoaded ||
            document.GetProject()->GetItems(nullptr, nullptr) != nodes) {
            state.SkipWithError("the load failed");
            break;
        }
        state.ResumeTiming();
    }
    SetFileCounters(state, static_cast<int64_t>(ReadAll(path).size()));
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}

// Reading the same bytes and making as many bare nodes, without fields, tree or registration.
void BM_ReadAndMakeBareNodes(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const std::string& path = QueueFile(nodes);
    auto* site = new CSiteItem();
    std::vector<CLinkItem*> items;
    items.reserve(static_cast<size_t>(nodes));
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakResident();
        const int64_t before = PeakResidentBytes();
        state.ResumeTiming();
        const std::string bytes = ReadAll(path);
        for (int i = 0; i < nodes; ++i)
            items.push_back(new CLinkItem(site, false));
        benchmark::DoNotOptimize(items.data());
        state.PauseTiming();
        peak = PeakResidentBytes() - before;
        for (CLinkItem* item : items)
            item->Release();
        items.clear();
        // As a cleared project does, so that the next round's memory counts again.
        malloc_trim(0);
        state.ResumeTiming();
    }
    site->Release();
    SetFileCounters(state, static_cast<int64_t>(ReadAll(path).size()));
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}

BENCHMARK(BM_SaveQueue)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildQueueFile)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_WriteSameBytes)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_LoadQueue)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndMakeBareNodes)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
