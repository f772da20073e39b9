#pragma once
// The 64 MiB of pseudo-random bytes that the checksum and digest benchmarks read: the same
// bytes in every run, made once per process.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tollaven::bench {

constexpr size_t kNoiseSize = size_t{64} << 20;

inline const std::vector<uint8_t>& GetNoiseBuffer() {
    static const std::vector<uint8_t> buffer = [] {
        std::vector<uint8_t> bytes(kNoiseSize);
        uint32_t state = 12345;
        for (auto& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(state >> 16);
        }
        return bytes;
    }();
    return buffer;
}

} // namespace tollaven::bench
