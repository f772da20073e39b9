#pragma once
// MD4 (RFC 1320): the NT password hash and the S/KEY one-time passwords use it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tollaven {

class CMd4 {
public:
    static constexpr size_t kDigestSize = 16;

    CMd4() { Init(); }
    void Init();
    void Update(const void* data, size_t length);
    // Writes the digest and starts over, so the context holds nothing of the input.
    void Final(std::span<uint8_t, kDigestSize> digest);

private:
    uint32_t m_state[4];
    uint32_t m_count[2];
    uint8_t m_buffer[64];
};

} // namespace tollaven
