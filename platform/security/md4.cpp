#include "platform/security/md4.h"

#include "platform/security/digest_blocks.h"

namespace tollaven {
namespace {

using digest::LoadLittle32;

constexpr uint32_t Rotate(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// The three rounds of RFC 1320 §3.4.
inline void StepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s) {
    a = Rotate(a + (d ^ (b & (c ^ d))) + x, s);
}
inline void StepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s) {
    a = Rotate(a + ((b & c) | (d & (b | c))) + x + 0x5A827999, s);
}
inline void StepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s) {
    a = Rotate(a + (b ^ c ^ d) + x + 0x6ED9EBA1, s);
}

void ProcessBlock(uint32_t (&state)[4], const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittle32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    for (int i = 0; i < 16; i += 4) {
        StepF(a, b, c, d, x[i], 3);
        StepF(d, a, b, c, x[i + 1], 7);
        StepF(c, d, a, b, x[i + 2], 11);
        StepF(b, c, d, a, x[i + 3], 19);
    }
    for (int i = 0; i < 4; ++i) {
        StepG(a, b, c, d, x[i], 3);
        StepG(d, a, b, c, x[i + 4], 5);
        StepG(c, d, a, b, x[i + 8], 9);
        StepG(b, c, d, a, x[i + 12], 13);
    }
    static constexpr int kOrder[4] = {0, 2, 1, 3};
    for (int i : kOrder) {
        StepH(a, b, c, d, x[i], 3);
        StepH(d, a, b, c, x[i + 8], 9);
        StepH(c, d, a, b, x[i + 4], 11);
        StepH(b, c, d, a, x[i + 12], 15);
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void CMd4::Init() {
    digest::ResetDigest(m_count, m_state, m_buffer);
}

void CMd4::Update(const void* data, size_t length) {
    digest::UpdateBlocks(m_count, m_buffer, static_cast<const uint8_t*>(data), length,
                         [this](const uint8_t* block) { ProcessBlock(m_state, block); });
}

void CMd4::Final(std::span<uint8_t, kDigestSize> digest) {
    digest::FinishBlocks(m_count, m_buffer, m_state, digest,
                         [this](const uint8_t* block) { ProcessBlock(m_state, block); });
    // The buffer held key material (pass phrases, password hashes): leave none of it behind.
    Init();
}

} // namespace tollaven
