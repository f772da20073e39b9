// 10000 short jobs through CThreadPool::Submit with at most 1, 10 or 200 of them in flight:
// jobs per second and the latency from Submit to the job's first instruction. The reference
// is what the pool saves: a new thread for every job (at the same lowest priority as the pool's
// workers, as a task started without a pool gets), with the same limit on jobs in flight.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/tasks/thread_pool.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"

namespace {

using tollaven::CThread;
using tollaven::CThreadPool;
using tollaven::GetMicrosecondsSinceStart;

constexpr int kJobs = 10000;

// Limits the jobs in flight and collects their start latencies.
class CFlight {
public:
    explicit CFlight(int limit) : m_limit(limit) { m_latenciesUs.reserve(kJobs); }

    void WaitForRoom() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_inFlight < m_limit; });
        ++m_inFlight;
    }
    void WaitForAll() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_inFlight == 0; });
    }
    void JobEnded(int64_t latencyUs) {
        std::lock_guard lock(m_mutex);
        m_latenciesUs.push_back(latencyUs);
        --m_inFlight;
        m_changed.notify_all();
    }
    std::vector<int64_t>& Latencies() { return m_latenciesUs; }

private:
    const int m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_inFlight = 0;
    std::vector<int64_t> m_latenciesUs;
};

struct SJob {
    CFlight* flight = nullptr;
    int64_t submittedUs = 0;
};

// A short job: a little arithmetic, then it reports.
void RunJob(SJob& job) {
    const int64_t latency = GetMicrosecondsSinceStart() - job.submittedUs;
    uint32_t state = static_cast<uint32_t>(latency);
    for (int i = 0; i < 200; ++i) {
        state = state * 1103515245u + 12345u;
    }
    benchmark::DoNotOptimize(state);
    job.flight->JobEnded(latency);
}

void PoolJob(void* parameter) {
    RunJob(*static_cast<SJob*>(parameter));
}

void ReportLatencies(benchmark::State& state, std::vector<int64_t>& latencies) {
    std::sort(latencies.begin(), latencies.end());
    int64_t sum = 0;
    for (int64_t value : latencies) {
        sum += value;
    }
    const size_t count = latencies.size();
    state.counters["jobs/s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
    state.counters["mean_start_us"] = static_cast<double>(sum) / static_cast<double>(count);
    state.counters["p50_start_us"] = static_cast<double>(latencies[count / 2]);
    state.counters["p99_start_us"] = static_cast<double>(latencies[count * 99 / 100]);
}

void BM_PoolSubmit(benchmark::State& state) {
    const int limit = static_cast<int>(state.range(0));
    CThreadPool pool;
    pool.Start();
    std::vector<SJob> jobs(kJobs);
    std::vector<int64_t> all;
    for (auto _ : state) {
        CFlight flight(limit);
        for (SJob& job : jobs) {
            flight.WaitForRoom();
            job.flight = &flight;
            job.submittedUs = GetMicrosecondsSinceStart();
            if (pool.Submit(&PoolJob, &job) == 0) {
                state.SkipWithError("the pool refused a job");
                return;
            }
        }
        flight.WaitForAll();
        all.insert(all.end(), flight.Latencies().begin(), flight.Latencies().end());
    }
    state.counters["threads"] = pool.GetWorkerCount();
    pool.Shutdown();
    ReportLatencies(state, all);
}

void BM_ThreadPerJob(benchmark::State& state) {
    const int limit = static_cast<int>(state.range(0));
    std::vector<SJob> jobs(kJobs);
    std::vector<int64_t> all;
    for (auto _ : state) {
        CFlight flight(limit);
        // The oldest thread is joined before its slot is reused, so at most `limit` exist.
        std::vector<std::unique_ptr<CThread>> slots(static_cast<size_t>(limit));
        size_t next = 0;
        for (SJob& job : jobs) {
            flight.WaitForRoom();
            job.flight = &flight;
            slots[next].reset(); // joins
            job.submittedUs = GetMicrosecondsSinceStart();
            slots[next] = std::make_unique<CThread>([&job] { RunJob(job); });
            if (!slots[next]->Start(tollaven::kPriorityLowest)) {
                state.SkipWithError("no thread could be had");
                return;
            }
            next = (next + 1) % slots.size();
        }
        flight.WaitForAll();
        slots.clear();
        all.insert(all.end(), flight.Latencies().begin(), flight.Latencies().end());
    }
    ReportLatencies(state, all);
}

} // namespace

BENCHMARK(BM_PoolSubmit)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThreadPerJob)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
