/*
 * Encrypts and decrypts buffers in place with Blowfish, each block on its own. SetKey mixes the
 * key into a copy of the initial table and then runs the cipher over that table to replace it, so
 * a key must be set before any block is processed. Process walks the whole blocks, and the block
 * methods split each into two halves for the rounds.
 */
#include "core/codec/blowfish.h"

#include <algorithm>

namespace tollaven {
namespace {

// The hexadecimal digits of pi after the point, made by scripts/make_blowfish_tables.py.
constexpr std::array<uint32_t, CBlowfish::kScheduleWords> kInitialSchedule = {
#include "core/codec/blowfish_tables.inc"
};

constexpr size_t kRounds = 16;
constexpr size_t kPWords = kRounds + 2;

// The low byte comes first, while the usual Blowfish convention is high byte first, so published
// test vectors match only after swapping the bytes of each half.
uint32_t ReadHalf(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteHalf(uint32_t half, uint8_t* bytes) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(half >> (8 * i));
}

} // namespace

CBlowfish::CBlowfish(const void* key, size_t length) {
    SetKey(key, length);
}

CBlowfish::~CBlowfish() = default;

// A null or empty key returns false and leaves an earlier schedule in force.
bool CBlowfish::SetKey(const void* key, size_t length) {
    if (key == nullptr || length < 1)
        return false;
    if (m_schedule == nullptr)
        m_schedule = std::make_unique<Schedule>();
    Schedule& schedule = *m_schedule;
    // Starting from the initial table again keeps a former key out of the new schedule.
    schedule = kInitialSchedule;
    const uint8_t* bytes = static_cast<const uint8_t*>(key);
    const size_t used = std::min(length, kMaxKeyLength);
    size_t position = 0;
    for (size_t i = 0; i < kPWords; ++i) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            // The key repeats as needed: bytes 1 2 3 give the words 1 2 3 1, then 2 3 1 2.
            word = word << 8 | bytes[position];
            position = (position + 1) % used;
        }
        schedule[i] ^= word;
    }
    uint32_t left = 0;
    uint32_t right = 0;
    for (size_t i = 0; i < kScheduleWords; i += 2) {
        // Each pass encrypts the previous result with the words already replaced, so the order is
        // fixed.
        EncryptHalves(left, right);
        schedule[i] = left;
        schedule[i + 1] = right;
    }
    return true;
}

int32_t CBlowfish::Encrypt(void* buffer, int32_t length) const {
    return Process<true>(buffer, length);
}

int32_t CBlowfish::Decrypt(void* buffer, int32_t length) const {
    return Process<false>(buffer, length);
}

void CBlowfish::EncryptBlock(uint8_t* block) const {
    if (m_schedule == nullptr)
        return;
    uint32_t left = ReadHalf(block);
    uint32_t right = ReadHalf(block + 4);
    EncryptHalves(left, right);
    WriteHalf(left, block);
    WriteHalf(right, block + 4);
}

void CBlowfish::DecryptBlock(uint8_t* block) const {
    if (m_schedule == nullptr)
        return;
    uint32_t left = ReadHalf(block);
    uint32_t right = ReadHalf(block + 4);
    DecryptHalves(left, right);
    WriteHalf(left, block);
    WriteHalf(right, block + 4);
}

uint32_t CBlowfish::Round(uint32_t half) const {
    // The four 256-word tables follow the 18 round words.
    const uint32_t* s = m_schedule->data() + kPWords;
    const uint32_t a = s[half >> 24];
    const uint32_t b = s[256 + (half >> 16 & 0xFF)];
    const uint32_t c = s[512 + (half >> 8 & 0xFF)];
    const uint32_t d = s[768 + (half & 0xFF)];
    return ((a + b) ^ c) + d;
}

void CBlowfish::EncryptHalves(uint32_t& left, uint32_t& right) const {
    const Schedule& p = *m_schedule;
    for (size_t i = 0; i < kRounds; ++i) {
        left ^= p[i];
        right ^= Round(left);
        std::swap(left, right);
    }
    // Undoes the last swap of the loop before the final two words are applied.
    std::swap(left, right);
    right ^= p[kRounds];
    left ^= p[kRounds + 1];
}

// The same steps with the round words taken from last to first.
void CBlowfish::DecryptHalves(uint32_t& left, uint32_t& right) const {
    const Schedule& p = *m_schedule;
    for (size_t i = kRounds + 1; i > 1; --i) {
        left ^= p[i];
        right ^= Round(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= p[1];
    left ^= p[0];
}

// Returns 0 for whole blocks, -1 without a key or buffer, and otherwise the bytes missing from the
// last block. With 8-byte blocks, a length of 13 processes 8 bytes, leaves 5 untouched and returns
// 3.
template <bool kEncrypt>
int32_t CBlowfish::Process(void* buffer, int32_t length) const {
    if (length < 1)
        return 0;
    if (m_schedule == nullptr || buffer == nullptr)
        return -1;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    const int32_t whole = length - length % static_cast<int32_t>(kBlockSize);
    for (int32_t offset = 0; offset < whole; offset += kBlockSize) {
        if constexpr (kEncrypt)
            EncryptBlock(bytes + offset);
        else
            DecryptBlock(bytes + offset);
    }
    const int32_t tail = length - whole;
    return tail == 0 ? 0 : static_cast<int32_t>(kBlockSize) - tail;
}

} // namespace tollaven
