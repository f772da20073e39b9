#pragma once
// The Blowfish block cipher (16 rounds, 64-bit blocks, keys of 1 to 72 bytes) in ECB mode, as the
// stored-password file uses it.
//
// Byte order: each 8-byte block is read as two 32-bit halves in little-endian order (bytes 0-3
// the left half, 4-7 the right) and written back the same way. The cipher on the halves is the
// standard one and matches the published test vectors; the vectors' big-endian blocks show up
// here with the bytes of each half reversed. Existing password files depend on this order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tollaven {

class CBlowfish {
public:
    // The 18 words of the P array, then the four S boxes of 256 words.
    static constexpr size_t kScheduleWords = 18 + 4 * 256;
    static constexpr size_t kMaxKeyLength = 72;
    static constexpr size_t kBlockSize = 8;

    CBlowfish() = default;
    // SetKey.
    CBlowfish(const void* key, size_t length);
    virtual ~CBlowfish();
    CBlowfish(const CBlowfish&) = delete;
    CBlowfish& operator=(const CBlowfish&) = delete;

    // The standard key schedule over the first min(length, 72) key bytes. A key of no bytes is
    // refused (false) and leaves the schedule as it was.
    bool SetKey(const void* key, size_t length);
    bool HasKey() const { return m_schedule != nullptr; }

    // In place, whole blocks from the start, each on its own; a tail shorter than a block is
    // left as it is. The result is the number of bytes missing to a whole block (0 when the
    // length is a multiple of 8, and for a length below 1); -1, with nothing changed, without
    // a key.
    int32_t Encrypt(void* buffer, int32_t length) const;
    int32_t Decrypt(void* buffer, int32_t length) const;
    // One 8-byte block in place; nothing without a key.
    void EncryptBlock(uint8_t* block) const;
    void DecryptBlock(uint8_t* block) const;

private:
    using Schedule = std::array<uint32_t, kScheduleWords>;

    uint32_t Round(uint32_t half) const;
    void EncryptHalves(uint32_t& left, uint32_t& right) const;
    void DecryptHalves(uint32_t& left, uint32_t& right) const;
    template <bool kEncrypt>
    int32_t Process(void* buffer, int32_t length) const;

    std::unique_ptr<Schedule> m_schedule;
};

} // namespace tollaven
