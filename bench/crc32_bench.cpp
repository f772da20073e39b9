// CRC-32 over 64 MiB: the program's UpdateCrc32 beside zlib's crc32 and a plain byte-at-a-time
// table loop (what a simple table implementation would give), on the same buffer in one run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bench/noise_buffer.h"
#include "core/codec/crc32.h"

namespace {

const std::vector<uint8_t>& Buffer() {
    return tollaven::bench::GetNoiseBuffer();
}

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();

uint32_t ByteTableCrc(const uint8_t* data, size_t length, uint32_t crc) {
    for (size_t i = 0; i < length; ++i)
        crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void BM_UpdateCrc32(benchmark::State& state) {
    const auto& data = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tollaven::UpdateCrc32(data.data(), static_cast<int64_t>(data.size()), 0xFFFFFFFFu));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& data = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ByteTableCrc32(benchmark::State& state) {
    const auto& data = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(ByteTableCrc(data.data(), data.size(), 0xFFFFFFFFu));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

} // namespace

BENCHMARK(BM_UpdateCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteTableCrc32)->Unit(benchmark::kMillisecond);
