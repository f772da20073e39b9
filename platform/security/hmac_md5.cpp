/*
 * Computes HMAC-MD5 over data that may come in pieces: the constructor feeds the inner pad, Update
 * adds data, and Final hashes the inner digest behind the outer pad.
 */
#include "platform/security/hmac_md5.h"

#include <cstring>

namespace tollaven {

CHmacMd5::CHmacMd5(std::span<const uint8_t> key) {
    uint8_t block[64] = {};
    // A 64-byte key is used as it is; one of 65 bytes becomes its 16-byte digest, zero-filled to
    // 64.
    if (key.size() > sizeof(block)) {
        CMd5 md5;
        md5.Update(key.data(), key.size());
        md5.Final(std::span<uint8_t, CMd5::kDigestSize>(block, CMd5::kDigestSize));
    } else if (!key.empty()) {
        std::memcpy(block, key.data(), key.size());
    }
    uint8_t innerPad[64];
    for (size_t i = 0; i < sizeof(block); ++i) {
        innerPad[i] = block[i] ^ 0x36;
        m_outerPad[i] = block[i] ^ 0x5C;
    }
    m_inner.Update(innerPad, sizeof(innerPad));
}

void CHmacMd5::Update(std::span<const uint8_t> data) {
    m_inner.Update(data.data(), data.size());
}

// Works once per object: m_inner starts over here without the inner pad.
CMd5Digest CHmacMd5::Final() {
    CMd5Digest innerDigest;
    m_inner.Final(innerDigest);
    CMd5 outer;
    outer.Update(m_outerPad, sizeof(m_outerPad));
    outer.Update(innerDigest.data(), innerDigest.size());
    CMd5Digest digest;
    outer.Final(digest);
    return digest;
}

CMd5Digest ComputeHmacMd5(std::span<const uint8_t> key, std::span<const uint8_t> data) {
    CHmacMd5 hmac(key);
    hmac.Update(data);
    return hmac.Final();
}

} // namespace tollaven
