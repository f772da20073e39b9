/*
 * Computes MD4 digests of input that may arrive in pieces. The context's methods hand their count,
 * buffer and state to the shared block framing, which calls ProcessBlock back for each full
 * 64-byte block. Final pads, writes the digest and resets the context, so the same object can then
 * hash another message.
 */
#include "platform/security/md4.h"

#include "platform/security/digest_blocks.h"

namespace tollaven {
namespace {

using digest::LoadLittle32;

// n must stay between 1 and 31, as shifting a 32-bit value by 32 is undefined; the rounds use 3 to
// 19.
constexpr uint32_t Rotate(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// The three rounds of RFC 1320 §3.4.
inline void StepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s) {
    a = Rotate(a + (d ^ (b & (c ^ d))) + x, s);
}
inline void StepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s) {
    // The majority function as a sum of two parts that never share a bit, which folds into the
    // additions around it.
    a = Rotate(a + (b & c) + ((b ^ c) & d) + x + 0x5A827999, s);
}
inline void StepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s) {
    a = Rotate(a + (b ^ c ^ d) + x + 0x6ED9EBA1, s);
}

// Mixes one 64-byte block into the state; the block may lie in the caller's input, so it is only
// read.
void ProcessBlock(uint32_t (&state)[4], const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittle32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // The arguments turn by one place per step instead of the values being moved: a, d, c, b are
    // rewritten in turn, and after four steps the order is back at a, b, c, d. Each step needs the
    // result of the one before.
    StepF(a, b, c, d, x[0], 3);
    StepF(d, a, b, c, x[1], 7);
    StepF(c, d, a, b, x[2], 11);
    StepF(b, c, d, a, x[3], 19);
    StepF(a, b, c, d, x[4], 3);
    StepF(d, a, b, c, x[5], 7);
    StepF(c, d, a, b, x[6], 11);
    StepF(b, c, d, a, x[7], 19);
    StepF(a, b, c, d, x[8], 3);
    StepF(d, a, b, c, x[9], 7);
    StepF(c, d, a, b, x[10], 11);
    StepF(b, c, d, a, x[11], 19);
    StepF(a, b, c, d, x[12], 3);
    StepF(d, a, b, c, x[13], 7);
    StepF(c, d, a, b, x[14], 11);
    StepF(b, c, d, a, x[15], 19);

    // The second round takes the words by column: 0, 4, 8, 12, then 1, 5, 9, 13.
    StepG(a, b, c, d, x[0], 3);
    StepG(d, a, b, c, x[4], 5);
    StepG(c, d, a, b, x[8], 9);
    StepG(b, c, d, a, x[12], 13);
    StepG(a, b, c, d, x[1], 3);
    StepG(d, a, b, c, x[5], 5);
    StepG(c, d, a, b, x[9], 9);
    StepG(b, c, d, a, x[13], 13);
    StepG(a, b, c, d, x[2], 3);
    StepG(d, a, b, c, x[6], 5);
    StepG(c, d, a, b, x[10], 9);
    StepG(b, c, d, a, x[14], 13);
    StepG(a, b, c, d, x[3], 3);
    StepG(d, a, b, c, x[7], 5);
    StepG(c, d, a, b, x[11], 9);
    StepG(b, c, d, a, x[15], 13);

    // The third round takes the words in bit-reversed order: step 1 (0001) uses word 8 (1000),
    // step 3 (0011) word 12 (1100).
    StepH(a, b, c, d, x[0], 3);
    StepH(d, a, b, c, x[8], 9);
    StepH(c, d, a, b, x[4], 11);
    StepH(b, c, d, a, x[12], 15);
    StepH(a, b, c, d, x[2], 3);
    StepH(d, a, b, c, x[10], 9);
    StepH(c, d, a, b, x[6], 11);
    StepH(b, c, d, a, x[14], 15);
    StepH(a, b, c, d, x[1], 3);
    StepH(d, a, b, c, x[9], 9);
    StepH(c, d, a, b, x[5], 11);
    StepH(b, c, d, a, x[13], 15);
    StepH(a, b, c, d, x[3], 3);
    StepH(d, a, b, c, x[11], 9);
    StepH(c, d, a, b, x[7], 11);
    StepH(b, c, d, a, x[15], 15);

    // Adding to the old state, modulo 2^32, chains this block to those before it.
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
    // The padding blocks still change m_state through the lambda; FinishBlocks holds it by
    // reference and so writes out the final words.
    digest::FinishBlocks(m_count, m_buffer, m_state, digest,
                         [this](const uint8_t* block) { ProcessBlock(m_state, block); });
    // The buffer held key material (pass phrases, password hashes): leave none of it behind.
    Init();
}

} // namespace tollaven
