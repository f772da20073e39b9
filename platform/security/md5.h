#pragma once
// MD5 (RFC 1321): the NTLMv2 responses (through HMAC-MD5) and one-time passwords use it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tollaven {

class CMd5 {
public:
    static constexpr size_t kDigestSize = 16;

    CMd5() { Init(); }
    void Init();
    void Update(const void* data, size_t length);
    // Writes the digest and starts over, so the context holds nothing of the input.
    void Final(std::span<uint8_t, kDigestSize> digest);

private:
    uint32_t m_count[2];
    uint32_t m_state[4];
    uint8_t m_buffer[64];
};

} // namespace tollaven
