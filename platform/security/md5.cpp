/*
 * Computes MD5 digests of input that may arrive in pieces. Update and Final leave the buffering,
 * bit count and padding to the shared block framing and supply ProcessBlock as the function that
 * mixes a 64-byte block into the state. Final resets the context after writing the digest, so a
 * new message can follow without a call to Init.
 */
#include "platform/security/md5.h"

#include "platform/security/digest_blocks.h"

namespace tollaven {
namespace {

using digest::LoadLittle32;

// n must stay between 1 and 31, as shifting a 32-bit value by 32 is undefined; the rounds use 4 to
// 23.
constexpr uint32_t Rotate(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// The four rounds of RFC 1321 §3.4, one step each; F and G are written in the forms that need
// one operation fewer than the RFC's and give the same bits.
inline void StepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    // Each bit of b picks c where set and d where clear: b = 1100, c = 1010, d = 0101 gives 1001.
    // Unlike MD4's steps, b is added after the rotation.
    a = b + Rotate(a + (d ^ (b & (c ^ d))) + x + t, s);
}
inline void StepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    // Here d does the picking, b where set and c where clear: b = 1100, c = 1010, d = 0011 gives
    // 1000.
    a = b + Rotate(a + (c ^ (d & (b ^ c))) + x + t, s);
}
inline void StepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    a = b + Rotate(a + (b ^ c ^ d) + x + t, s);
}
inline void StepI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    a = b + Rotate(a + (c ^ (b | ~d)) + x + t, s);
}

// Mixes one block into the state in 64 steps, each with its own additive constant, so no two steps
// can be swapped.
void ProcessBlock(uint32_t (&state)[4], const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittle32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // The arguments turn by one place per step, which saves moving the values: four steps rewrite
    // a, d, c and b once each, and the order is then back at a, b, c, d.
    StepF(a, b, c, d, x[0], 0xd76aa478, 7);
    StepF(d, a, b, c, x[1], 0xe8c7b756, 12);
    StepF(c, d, a, b, x[2], 0x242070db, 17);
    StepF(b, c, d, a, x[3], 0xc1bdceee, 22);
    StepF(a, b, c, d, x[4], 0xf57c0faf, 7);
    StepF(d, a, b, c, x[5], 0x4787c62a, 12);
    StepF(c, d, a, b, x[6], 0xa8304613, 17);
    StepF(b, c, d, a, x[7], 0xfd469501, 22);
    StepF(a, b, c, d, x[8], 0x698098d8, 7);
    StepF(d, a, b, c, x[9], 0x8b44f7af, 12);
    StepF(c, d, a, b, x[10], 0xffff5bb1, 17);
    StepF(b, c, d, a, x[11], 0x895cd7be, 22);
    StepF(a, b, c, d, x[12], 0x6b901122, 7);
    StepF(d, a, b, c, x[13], 0xfd987193, 12);
    StepF(c, d, a, b, x[14], 0xa679438e, 17);
    StepF(b, c, d, a, x[15], 0x49b40821, 22);

    // Step i of this round, counted from 0, uses word (5i + 1) mod 16: step 3 uses word 0.
    StepG(a, b, c, d, x[1], 0xf61e2562, 5);
    StepG(d, a, b, c, x[6], 0xc040b340, 9);
    StepG(c, d, a, b, x[11], 0x265e5a51, 14);
    StepG(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    StepG(a, b, c, d, x[5], 0xd62f105d, 5);
    StepG(d, a, b, c, x[10], 0x02441453, 9);
    StepG(c, d, a, b, x[15], 0xd8a1e681, 14);
    StepG(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    StepG(a, b, c, d, x[9], 0x21e1cde6, 5);
    StepG(d, a, b, c, x[14], 0xc33707d6, 9);
    StepG(c, d, a, b, x[3], 0xf4d50d87, 14);
    StepG(b, c, d, a, x[8], 0x455a14ed, 20);
    StepG(a, b, c, d, x[13], 0xa9e3e905, 5);
    StepG(d, a, b, c, x[2], 0xfcefa3f8, 9);
    StepG(c, d, a, b, x[7], 0x676f02d9, 14);
    StepG(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Step i uses word (3i + 5) mod 16: step 4 uses word 17 mod 16 = 1.
    StepH(a, b, c, d, x[5], 0xfffa3942, 4);
    StepH(d, a, b, c, x[8], 0x8771f681, 11);
    StepH(c, d, a, b, x[11], 0x6d9d6122, 16);
    StepH(b, c, d, a, x[14], 0xfde5380c, 23);
    StepH(a, b, c, d, x[1], 0xa4beea44, 4);
    StepH(d, a, b, c, x[4], 0x4bdecfa9, 11);
    StepH(c, d, a, b, x[7], 0xf6bb4b60, 16);
    StepH(b, c, d, a, x[10], 0xbebfbc70, 23);
    StepH(a, b, c, d, x[13], 0x289b7ec6, 4);
    StepH(d, a, b, c, x[0], 0xeaa127fa, 11);
    StepH(c, d, a, b, x[3], 0xd4ef3085, 16);
    StepH(b, c, d, a, x[6], 0x04881d05, 23);
    StepH(a, b, c, d, x[9], 0xd9d4d039, 4);
    StepH(d, a, b, c, x[12], 0xe6db99e5, 11);
    StepH(c, d, a, b, x[15], 0x1fa27cf8, 16);
    StepH(b, c, d, a, x[2], 0xc4ac5665, 23);

    // Step i uses word 7i mod 16: step 3 uses word 21 mod 16 = 5.
    StepI(a, b, c, d, x[0], 0xf4292244, 6);
    StepI(d, a, b, c, x[7], 0x432aff97, 10);
    StepI(c, d, a, b, x[14], 0xab9423a7, 15);
    StepI(b, c, d, a, x[5], 0xfc93a039, 21);
    StepI(a, b, c, d, x[12], 0x655b59c3, 6);
    StepI(d, a, b, c, x[3], 0x8f0ccc92, 10);
    StepI(c, d, a, b, x[10], 0xffeff47d, 15);
    StepI(b, c, d, a, x[1], 0x85845dd1, 21);
    StepI(a, b, c, d, x[8], 0x6fa87e4f, 6);
    StepI(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    StepI(c, d, a, b, x[6], 0xa3014314, 15);
    StepI(b, c, d, a, x[13], 0x4e0811a1, 21);
    StepI(a, b, c, d, x[4], 0xf7537e82, 6);
    StepI(d, a, b, c, x[11], 0xbd3af235, 10);
    StepI(c, d, a, b, x[2], 0x2ad7d2bb, 15);
    StepI(b, c, d, a, x[9], 0xeb86d391, 21);

    // The sums wrap modulo 2^32 and carry the earlier blocks into the result.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void CMd5::Init() {
    digest::ResetDigest(m_count, m_state, m_buffer);
}

void CMd5::Update(const void* data, size_t length) {
    digest::UpdateBlocks(m_count, m_buffer, static_cast<const uint8_t*>(data), length,
                         [this](const uint8_t* block) { ProcessBlock(m_state, block); });
}

void CMd5::Final(std::span<uint8_t, kDigestSize> digest) {
    // A 55-byte message ends in one block (55 + 1 padding byte + 8 length bytes = 64); a 56-byte
    // one needs 64 bytes of padding and fills two.
    digest::FinishBlocks(m_count, m_buffer, m_state, digest,
                         [this](const uint8_t* block) { ProcessBlock(m_state, block); });
    // The buffer held key material (pass phrases, password hashes): leave none of it behind.
    Init();
}

} // namespace tollaven
