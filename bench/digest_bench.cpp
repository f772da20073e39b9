// MD5 and MD4 over 64 MiB: the security provider's digests beside Nettle's, on the same buffer
// in one run. Nettle's rows are left out of a build without it.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/noise_buffer.h"
#include "platform/security/md4.h"
#include "platform/security/md5.h"

#if TOLLAVEN_HAVE_NETTLE
#include <nettle/md4.h>
#include <nettle/md5.h>
#endif

namespace {

const std::vector<uint8_t>& Buffer() {
    return tollaven::bench::GetNoiseBuffer();
}

template <typename TDigest>
void BM_Ours(benchmark::State& state) {
    const auto& data = Buffer();
    std::array<uint8_t, 16> digest;
    for (auto _ : state) {
        TDigest context;
        context.Update(data.data(), data.size());
        context.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

#if TOLLAVEN_HAVE_NETTLE
template <typename TContext, void (*Init)(TContext*),
          void (*Update)(TContext*, size_t, const uint8_t*),
          void (*Digest)(TContext*, size_t, uint8_t*)>
void BM_Nettle(benchmark::State& state) {
    const auto& data = Buffer();
    std::array<uint8_t, 16> digest;
    for (auto _ : state) {
        TContext context;
        Init(&context);
        Update(&context, data.size(), data.data());
        Digest(&context, digest.size(), digest.data());
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
#endif

} // namespace

BENCHMARK(BM_Ours<tollaven::CMd5>)->Name("BM_Md5")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours<tollaven::CMd4>)->Name("BM_Md4")->Unit(benchmark::kMillisecond);
#if TOLLAVEN_HAVE_NETTLE
BENCHMARK(BM_Nettle<md5_ctx, md5_init, md5_update, md5_digest>)
    ->Name("BM_NettleMd5")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nettle<md4_ctx, md4_init, md4_update, md4_digest>)
    ->Name("BM_NettleMd4")
    ->Unit(benchmark::kMillisecond);
#endif
