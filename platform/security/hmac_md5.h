#pragma once
// HMAC-MD5 (RFC 2104), the keyed hash of the NTLMv2 responses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/security/md5.h"

namespace tollaven {

using CMd5Digest = std::array<uint8_t, CMd5::kDigestSize>;

class CHmacMd5 {
public:
    explicit CHmacMd5(std::span<const uint8_t> key);
    void Update(std::span<const uint8_t> data);
    CMd5Digest Final();

private:
    CMd5 m_inner;
    uint8_t m_outerPad[64];
};

CMd5Digest ComputeHmacMd5(std::span<const uint8_t> key, std::span<const uint8_t> data);

} // namespace tollaven
