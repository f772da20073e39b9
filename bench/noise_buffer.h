#pragma once
// Pseudo-random bytes for the benchmarks that read or write large buffers: the same bytes in
// every run.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tollaven::bench {

constexpr size_t kNoiseSize = size_t{64} << 20;

template <typename TByte>
std::vector<TByte> MakeNoise(size_t size) {
    std::vector<TByte> bytes(size);
    uint32_t state = 12345;
    for (TByte& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<TByte>(state >> 16);
    }
    return bytes;
}

// 64 MiB, made once per process, for the checksum and digest benchmarks.
inline const std::vector<uint8_t>& GetNoiseBuffer() {
    static const std::vector<uint8_t> buffer = MakeNoise<uint8_t>(kNoiseSize);
    return buffer;
}

} // namespace tollaven::bench
