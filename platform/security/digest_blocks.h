#pragma once
// The block framing that MD4 (RFC 1320) and MD5 (RFC 1321) share: input is cut into 64-byte
// blocks, a partial block waits in the context's buffer, and the end is padded with 0x80,
// zeros and the 64-bit little-endian bit count. Only the block function differs.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tollaven::digest {

constexpr size_t kBlockSize = 64;
constexpr size_t kDigestSize = 16;

inline uint32_t LoadLittle32(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap32(value);
    return value;
}

inline void StoreLittle32(uint8_t* bytes, uint32_t value) {
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap32(value);
    std::memcpy(bytes, &value, sizeof(value));
}

// Both digests start from the same four words and an empty count.
inline void ResetDigest(uint32_t (&count)[2], uint32_t (&state)[4], uint8_t (&buffer)[kBlockSize]) {
    count[0] = count[1] = 0;
    state[0] = 0x67452301;
    state[1] = 0xEFCDAB89;
    state[2] = 0x98BADCFE;
    state[3] = 0x10325476;
    std::memset(buffer, 0, kBlockSize);
}

// `count` is the bit count, low word first. Whole blocks go straight from the input to the
// block function; only a partial block is copied.
template <typename TBlockFunction>
void UpdateBlocks(uint32_t (&count)[2], uint8_t (&buffer)[kBlockSize], const uint8_t* data,
                  size_t length, TBlockFunction processBlock) {
    size_t used = (count[0] >> 3) & (kBlockSize - 1);
    uint64_t bits = (uint64_t{count[1]} << 32 | count[0]) + (uint64_t{length} << 3);
    count[0] = static_cast<uint32_t>(bits);
    count[1] = static_cast<uint32_t>(bits >> 32);
    if (used != 0) {
        size_t take = kBlockSize - used;
        if (length < take) {
            std::memcpy(buffer + used, data, length);
            return;
        }
        std::memcpy(buffer + used, data, take);
        processBlock(buffer);
        data += take;
        length -= take;
    }
    for (; length >= kBlockSize; data += kBlockSize, length -= kBlockSize)
        processBlock(data);
    if (length != 0)
        std::memcpy(buffer, data, length);
}

template <typename TBlockFunction>
void FinishBlocks(uint32_t (&count)[2], uint8_t (&buffer)[kBlockSize], const uint32_t (&state)[4],
                  std::span<uint8_t, kDigestSize> digest, TBlockFunction processBlock) {
    uint8_t lengthBytes[8];
    StoreLittle32(lengthBytes, count[0]);
    StoreLittle32(lengthBytes + 4, count[1]);
    static constexpr uint8_t kPadding[kBlockSize] = {0x80};
    size_t used = (count[0] >> 3) & (kBlockSize - 1);
    size_t padding = used < 56 ? 56 - used : 120 - used;
    UpdateBlocks(count, buffer, kPadding, padding, processBlock);
    UpdateBlocks(count, buffer, lengthBytes, sizeof(lengthBytes), processBlock);
    for (size_t i = 0; i < 4; ++i)
        StoreLittle32(digest.data() + 4 * i, state[i]);
}

} // namespace tollaven::digest
